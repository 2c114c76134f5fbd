#include "platform/pc/machine.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

#include "platform/video.h"

namespace {

constexpr double secondsPerDay = 86400.0;
// After a long stop (a suspended process) the machine does not replay every
// missed tick: it jumps to the present beyond this many.
constexpr std::uint64_t maxTicksReplayed = 64;
// A polling loop after input: this many passes, each this long.
constexpr int passesAfterInput = 8;
constexpr std::uint64_t passRestNs = nsPerMs;

bool exitRequested = false;
// Set once exit() has begun (static destructors run): a noted signal then
// changes nothing, the run is ending anyway.
bool exitBegun = false;

void machineAtExit() {
    Machine& m = machine();
    m.presentIfChanged();
    backend().shutdown();
}

} // namespace

MachineConfig machineConfigFromEnvironment() {
    MachineConfig config;
    config.startTimeOfDay = backend().startTimeOfDay();
    const char* value = std::getenv("ZORVAPP_MOUSE");
    if (value && *value && !parseMouseSetting(value, config)) {
        // Like a driver that will not load: said before the back end has
        // touched the terminal, and the machine does not start.
        std::fprintf(stderr, "zorvapp: ZORVAPP_MOUSE=%s is not a mouse setting; use %s\n", value,
                     mouseSettingValues);
        std::fflush(nullptr);
        _exit(2);
    }
    backend().configure(config);
    return config;
}

bool parseMouseSetting(const char* value, MachineConfig& config) {
    const std::string v = value;
    struct Named {
        const char* name;
        std::uint8_t type;
    };
    static constexpr Named names[] = {
        {"bus", BusMouse}, {"serial", SerialMouse}, {"inport", InPortMouse},
        {"ps2", Ps2Mouse}, {"hp", HpMouse},
    };
    if (v == "none") {
        config.mouseDriverLoaded = false;
        return true;
    }
    for (const Named& n : names) {
        if (v == n.name) {
            config.mouseType = n.type;
            return true;
        }
    }
    char* end = nullptr;
    const long number = std::strtol(v.c_str(), &end, 0);
    if (end != v.c_str() && *end == '\0' && number >= 0 && number <= 255) {
        config.mouseType = static_cast<std::uint8_t>(number);
        return true;
    }
    return false;
}

Machine::Machine(const MachineConfig& config) {
    reset(config);
}

void Machine::reset(const MachineConfig& config) {
    config_ = config;
    text.reset();
    text.cursorColumn = std::clamp(config.startCursorColumn, 1, TextScreen::columns);
    text.cursorRow = std::clamp(config.startCursorRow, 1, TextScreen::rows);
    vga.reset();
    bios.reset();
    keyboard.reset();
    mouse.configure(config.mouseDriverLoaded, config.mouseType, config.mouseButtons);
    if (config.preinstalledRoutineMask != 0) {
        mouse.eventMask = config.preinstalledRoutineMask;
        mouse.routine = residentMouseRoutine;
    }
    originNs_ = backend().now();
    ticksDelivered_ = ticksAt(originNs_);
    nextTickNs_ = tickTimeAfter(ticksDelivered_);
    bios.tickCount = static_cast<std::uint32_t>(ticksDelivered_ % ticksPerDay);
    lastPresent_ = 0;
    lastLook_ = 0;
    presentedOnce_ = false;
    lastFrame_ = Frame{};
    composedCursorRow_ = 0;
    dacComposed_.reset();
    ++displayWrites_;
    polledSinceWait_ = false;
    inputsSeen_ = inputsDelivered_;
    inputsAnswered_ = inputsWhenPresented_ = inputsDelivered_;
    passesSinceInput_ = 0;
    inInterrupt_ = false;
    maskDepth_ = 0;
    maskedAtTick_ = heldFromTick_ = heldUntilTick_ = 0;
    breakPending_ = false;
    waitingInput_.clear();
}

std::uint64_t Machine::ticksAt(std::uint64_t time) const {
    const double seconds = config_.startTimeOfDay + static_cast<double>(time - originNs_) * 1e-9;
    return static_cast<std::uint64_t>(std::floor(seconds * ticksPerDay / secondsPerDay));
}

std::uint64_t Machine::tickTimeAfter(std::uint64_t ticks) const {
    const double seconds =
        static_cast<double>(ticks + 1) * secondsPerDay / ticksPerDay - config_.startTimeOfDay;
    std::uint64_t t = originNs_ + static_cast<std::uint64_t>(std::ceil(seconds * 1e9));
    // The rounding of the two conversions must not leave a tick time at
    // which the tick is not yet due: a wait for it would never end.
    while (ticksAt(t) <= ticks) {
        t += 1000;
    }
    return t;
}

// The BIOS's own INT 1Ch handler only returns: with nothing else on the
// vector a tick needs no wait to end for it, as the count is brought up to
// date at the next safe point before anything can read it.
std::uint64_t Machine::nextTimerEvent() const {
    const InterruptRoutine routine = bios.vectors[UserTimerTick];
    if (routine == nullptr || routine == biosDummyInterrupt) {
        return UINT64_MAX;
    }
    return nextTickTime();
}

// Every safe point asks; all but about 18 a second find no tick due, which
// the next tick's time, kept, tells without converting the time.
void Machine::deliverTicksUntil(std::uint64_t time) {
    if (time < nextTickNs_) {
        return;
    }
    const std::uint64_t target = ticksAt(time);
    if (target > ticksDelivered_ + maxTicksReplayed) {
        const std::uint64_t skipped = target - maxTicksReplayed - ticksDelivered_;
        ticksDelivered_ += skipped;
        const std::uint64_t count = bios.tickCount + skipped;
        if (count >= ticksPerDay) {
            bios.midnightFlag = 1;
        }
        bios.tickCount = static_cast<std::uint32_t>(count % ticksPerDay);
    }
    while (ticksDelivered_ < target) {
        if (ticksDelivered_ >= heldFromTick_ && ticksDelivered_ < heldUntilTick_) {
            // Every tick that came while interrupts were masked set the same
            // request bit in the interrupt controller: one interrupt for all
            // of them, and the BIOS counts one tick.
            ticksDelivered_ = std::min(heldUntilTick_, target);
        } else {
            ++ticksDelivered_;
        }
        if (ticksDelivered_ >= heldUntilTick_) {
            heldFromTick_ = heldUntilTick_ = 0;
        }
        // Set before the routine runs: a safe point inside it finds the
        // tick delivered.
        nextTickNs_ = tickTimeAfter(ticksDelivered_);
        runTimerInterrupt();
    }
}

// The BIOS timer interrupt (INT 08h): count the tick, wrap at midnight, then
// run the user tick vector.
void Machine::runTimerInterrupt() {
    if (++bios.tickCount >= ticksPerDay) {
        bios.tickCount = 0;
        bios.midnightFlag = 1;
    }
    InterruptRoutine routine = bios.vectors[UserTimerTick];
    if (!routine) {
        return;
    }
    inInterrupt_ = true;
    routine();
    inInterrupt_ = false;
}

void Machine::raiseMouseEvent(std::uint8_t bits) {
    if (!mouse.wantsEvent(bits)) {
        return;
    }
    const MouseRegisters regs = mouse.eventRegisters(bits);
    inInterrupt_ = true;
    mouse.routine(regs);
    inInterrupt_ = false;
}

void Machine::deliver(const HostInput& input) {
    ++inputsDelivered_;
    switch (input.kind) {
    case HostInput::Kind::Key:
        keyboard.push(input.ascii, input.scan);
        break;
    case HostInput::Kind::ShiftFlags:
        bios.shiftFlags = input.value;
        break;
    case HostInput::Kind::MouseMove:
        noteDisplayWrite();
        raiseMouseEvent(mouse.hostMove(input.x, input.y));
        break;
    case HostInput::Kind::MouseButtons: {
        noteDisplayWrite();
        const std::uint8_t moved = mouse.hostMove(input.x, input.y);
        raiseMouseEvent(static_cast<std::uint8_t>(moved | mouse.hostButtons(input.value)));
        break;
    }
    case HostInput::Kind::MouseReport:
        raiseMouseEvent(mouse.hostReport(input.x, input.y, input.value, backend().now()));
        break;
    case HostInput::Kind::Break:
        breakPending_ = true;
        break;
    }
}

// The program is running once it makes its first port access or its first
// wait: the static objects built before main make neither. From then on a
// noted signal or Ctrl+Break ends the run at any safe point; the exit
// handler registered here runs before the destructors of those objects.
void Machine::noteProgramRunning() {
    if (!programRunning_) {
        programRunning_ = true;
        std::atexit([] { exitBegun = true; });
    }
}

bool Machine::mayEndRun() const {
    return programRunning_ && !exitBegun && !exitRequested;
}

void Machine::service(bool waiting) {
    if (waiting) {
        noteProgramRunning();
    }
    if (mayEndRun()) {
        backend().atSafePoint();
        if (breakPending_) {
            requestExit(130);
        }
    }
    // Input is delivered in the order it came, each after the ticks due
    // before it. Ctrl+Break acts when it is struck, as INT 1Bh does, ahead
    // of keys still waiting for room in the buffer.
    if (!waitingInput_.empty()) {
        deliverWaitingInput();
    }
    HostInput input;
    while (acceptsInput() && backend().takeInput(input)) {
        deliverTicksUntil(backend().now());
        if (input.kind == HostInput::Kind::Break) {
            breakPending_ = true;
            continue;
        }
        waitingInput_.push_back(input);
        deliverWaitingInput();
    }
    deliverTicksUntil(backend().now());
    // A Ctrl+Break taken just now ends the run here, not after the wait
    // that follows (which may be for the next key).
    if (breakPending_ && mayEndRun()) {
        requestExit(130);
    }
}

void Machine::deliverWaitingInput() {
    while (!waitingInput_.empty()) {
        const HostInput& next = waitingInput_.front();
        if (next.kind == HostInput::Kind::Key && keyboard.full()) {
            return;
        }
        deliver(next);
        waitingInput_.pop_front();
    }
}

// At most one frame a display interval; after a quiet spell the first change
// goes out at once. An unchanged picture is looked at again a millisecond
// later at the soonest, so a loop of port writes does not compose a frame
// at every one.
void Machine::presentIfDue() {
    const std::uint64_t now = backend().now();
    if (presentedOnce_ &&
        (now - lastPresent_ < displayIntervalNs || now - lastLook_ < lookIntervalNs)) {
        return;
    }
    presentIfChanged();
}

void Machine::presentIfChanged() {
    // Nothing written since the last look: as good as a look that found the
    // same picture, without composing it.
    if (presentedOnce_ && displayWrites_ == displayWritesComposed_) {
        lastLook_ = backend().now();
        return;
    }
    displayWritesComposed_ = displayWrites_;
    const std::uint64_t now = backend().now();
    lastLook_ = now;
    // The last frame is brought up to date where the picture changed.
    if (!composeChanges(lastFrame_) && presentedOnce_) {
        return;
    }
    if (!presentedOnce_) {
        lastFrame_.rowsChanged = TextScreen::allRows;
    }
    lastFrame_.timeNs = now;
    backend().present(lastFrame_);
    inputsWhenPresented_ = inputsDelivered_;
    lastPresent_ = now;
    presentedOnce_ = true;
}

void Machine::safePoint() {
    if (deliveryHeld()) {
        return;
    }
    service(false);
    presentIfDue();
}

void Machine::waitingSafePoint() {
    if (deliveryHeld()) {
        return;
    }
    service(true);
    presentIfDue();
}

void Machine::beforeWait() {
    if (deliveryHeld()) {
        return;
    }
    service(true);
    presentIfChanged();
    answerInputIfTaken();
}

// About to wait with every key that came taken (none in the buffer, none
// waiting for room): what the program drew since the input is its answer,
// and goes out at once. A flood of keys (a paste) keeps the buffer full, so
// its frames keep the display's pace until the last key is taken.
void Machine::answerInputIfTaken() {
    if (inputsAnswered_ == inputsDelivered_ || keyboard.ready() || !waitingInput_.empty()) {
        return;
    }
    const bool drawn = inputsWhenPresented_ > inputsAnswered_;
    inputsAnswered_ = inputsDelivered_;
    if (drawn) {
        backend().answerInput();
    }
}

void Machine::delay(std::uint64_t ns) {
    const std::uint64_t deadline = backend().now() + ns;
    polledSinceWait_ = false;
    if (deliveryHeld()) {
        // Nothing can be delivered: the time simply passes.
        while (backend().now() < deadline) {
            backend().wait(deadline);
        }
        return;
    }
    beforeWait();
    while (backend().now() < deadline) {
        backend().wait(std::min(deadline, nextTimerEvent()));
        service(true);
        presentIfDue();
    }
}

void Machine::waitForKey() {
    polledSinceWait_ = false;
    beforeWait();
    while (!keyboard.ready()) {
        backend().waitingForKey();
        backend().waitIdle(nextTimerEvent());
        service(true);
        presentIfDue();
    }
}

// Twice in a row with no wait between, a loop found no key: it is polling
// (the mouse menu). After input it goes on at a pass a millisecond for a
// few passes, long enough to take up what came (the mouse's events are
// taken one a pass); from then on nothing it tests can change before the
// next tick or the next input, so it waits for them, showing first what it
// drew.
void Machine::pollFoundNothing() {
    if (!polledSinceWait_) {
        polledSinceWait_ = true;
        return;
    }
    if (deliveryHeld()) {
        // Nothing can be delivered: rest a little and let the loop go on.
        backend().wait(backend().now() + passRestNs);
        return;
    }
    if (inputsDelivered_ != inputsSeen_) {
        inputsSeen_ = inputsDelivered_;
        passesSinceInput_ = 0;
    }
    beforeWait();
    if (passesSinceInput_ < passesAfterInput) {
        ++passesSinceInput_;
        backend().wait(backend().now() + passRestNs);
    } else {
        backend().waitIdle(nextTimerEvent());
    }
    service(true);
    presentIfDue();
}

void Machine::chargePortAccess() {
    noteProgramRunning();
    backend().spend(portAccessNs);
}

void Machine::maskInterrupts() {
    if (maskDepth_++ == 0) {
        maskedAtTick_ = ticksAt(backend().now());
    }
}

// The ticks that came due while masked are held as one pending interrupt,
// delivered at the next safe point.
void Machine::unmaskInterrupts() {
    if (maskDepth_ == 0 || --maskDepth_ > 0) {
        return;
    }
    const std::uint64_t now = ticksAt(backend().now());
    if (now <= maskedAtTick_) {
        return;
    }
    if (heldUntilTick_ == 0) {
        heldFromTick_ = maskedAtTick_;
    }
    heldUntilTick_ = now;
}

void Machine::requestExit(int status) {
    if (!exitRequested) {
        exitRequested = true;
        std::exit(status);
    }
    std::_Exit(status);
}

Machine& machine() {
    static Machine* const instance = [] {
        auto* m = new Machine(machineConfigFromEnvironment());
        std::atexit(machineAtExit);
        return m;
    }();
    return *instance;
}
