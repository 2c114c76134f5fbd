// The headless machine: a virtual clock that moves only when the machine
// spends time (bus cycles, waits), input from a script stamped with machine
// times, and every presented frame kept.
#include "platform/headless/headless.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <limits>
#include <string>

#include <sys/resource.h>

#include "platform/headless/report.h"
#include "platform/keys.h"
#include "platform/pc/bios_data.h"
#include "platform/pc/mouse_driver_device.h"
#include "platform/pc/time_units.h"

namespace headless {
namespace {

// A program that runs on for this long with nothing left in the script (a
// polling loop, a spinner waiting for a key) has run out of script. Tests in
// process may let the clock run much longer on purpose.
constexpr std::uint64_t wholeRunPatienceNs = 30'000 * nsPerMs;
constexpr std::uint64_t inProcessPatienceNs = 300'000 * nsPerMs;

struct Scheduled {
    std::uint64_t time;
    HostInput input;
};

struct ScheduledPicture {
    std::uint64_t time;
    std::string path;
};

class HeadlessBackend final : public Backend {
  public:
    HeadlessBackend();

    std::uint64_t now() override { return clock_; }
    void spend(std::uint64_t ns) override { clock_ += ns; }
    void wait(std::uint64_t deadline) override;
    bool takeInput(HostInput& input) override;
    void present(const Frame& frame) override;
    void answerInput() override { answers_.push_back(frames_.size()); }
    bool stdoutIsConsole() override { return options_.stdoutIsConsole; }
    void writeRedirectedStdout(const char* bytes, std::size_t count) override {
        redirected_.append(bytes, count);
    }
    void bell() override { ++bells_; }
    void waitingForKey() override;
    double startTimeOfDay() override { return options_.machine.startTimeOfDay; }
    void configure(MachineConfig& config) override;
    void shutdown() override;

    void resetFor(const Options& options);
    // Pictures of the frames not yet written (ZORVAPP_PICTURES).
    void writeEveryFrame();
    void schedule(const HostInput& input) { script_.push_back({scriptClock_, input}); }
    void scriptWait(std::uint64_t ms) { scriptClock_ += ms * nsPerMs; }
    void run(std::uint64_t ms);
    void schedulePicture(std::string path) { pictures_.push_back({scriptClock_, std::move(path)}); }

    Options options_;
    std::uint64_t clock_ = 0;
    std::uint64_t scriptClock_ = 0;
    std::deque<Scheduled> script_;
    std::deque<ScheduledPicture> pictures_;
    PictureWriter pictureWriter_ = nullptr;
    std::string everyFrameDir_;      // ZORVAPP_PICTURES
    int framesWritten_ = 0;          // pictures of every frame, named in order
    std::size_t framesPictured_ = 0; // of frames_
    std::vector<Frame> frames_;
    std::vector<std::size_t> answers_;
    std::string redirected_;
    int bells_ = 0;
    std::uint64_t idleWithoutInput_ = 0;
    bool exhausted_ = false;
    // Where the script's hand holds the mouse and which buttons it holds.
    std::int32_t handX_ = 320, handY_ = 96;
    std::uint8_t handButtons_ = 0;
    // Whole runs: the report's path and what the machine held at start.
    std::string reportPath_;
    InterruptRoutine timerVectorAtStart_ = biosDummyInterrupt;
    std::uint8_t residentMask_ = 0;

  private:
    [[noreturn]] void exhausted();
    void takePicturesDue();
    bool writePicture(const Frame& frame, const std::string& path);
    void noteTimeWithoutInput(std::uint64_t from, std::uint64_t to);
};

HeadlessBackend& theBackend() {
    static HeadlessBackend* const instance = new HeadlessBackend();
    return *instance;
}

std::string readFile(const char* path) {
    std::string out;
    std::FILE* f = std::fopen(path, "rb");
    if (!f) {
        return out;
    }
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
        out.append(buf, n);
    }
    std::fclose(f);
    return out;
}

HeadlessBackend::HeadlessBackend() {
    // A whole run: the script and the report come from the environment of
    // the zorvapp-headless process.
    if (const char* dir = std::getenv("ZORVAPP_PICTURES")) {
        everyFrameDir_ = dir;
    }
    const char* script = std::getenv("ZORVAPP_SCRIPT");
    if (!script) {
        return;
    }
    options_.throwWhenExhausted = false;
    if (const char* out = std::getenv("ZORVAPP_HEADLESS_STDOUT")) {
        options_.stdoutIsConsole = std::string(out) != "redirected";
    }
    if (const char* clock = std::getenv("ZORVAPP_HEADLESS_CLOCK")) {
        options_.machine.startTimeOfDay = std::strtod(clock, nullptr);
    }
    if (const char* mask = std::getenv("ZORVAPP_HEADLESS_RESIDENT_MASK")) {
        residentMask_ = static_cast<std::uint8_t>(std::strtoul(mask, nullptr, 0));
    }
    if (const char* report = std::getenv("ZORVAPP_REPORT")) {
        reportPath_ = report;
    }
}

void HeadlessBackend::configure(MachineConfig& config) {
    config.startTimeOfDay = options_.machine.startTimeOfDay;
    config.preinstalledRoutineMask = residentMask_;
    // The script is read once the machine exists to take it.
    if (const char* script = std::getenv("ZORVAPP_SCRIPT")) {
        const std::string error = loadScript(readFile(script));
        if (!error.empty()) {
            std::fprintf(stderr, "zorvapp-headless: %s\n", error.c_str());
            std::_Exit(4);
        }
    }
}

void HeadlessBackend::resetFor(const Options& options) {
    options_ = options;
    script_.clear();
    pictures_.clear();
    frames_.clear();
    framesPictured_ = 0;
    answers_.clear();
    redirected_.clear();
    bells_ = 0;
    idleWithoutInput_ = 0;
    exhausted_ = false;
    handX_ = 320;
    handY_ = 96;
    handButtons_ = 0;
    scriptClock_ = clock_;
}

void HeadlessBackend::exhausted() {
    exhausted_ = true;
    if (options_.throwWhenExhausted) {
        throw ScriptExhausted{};
    }
    machine().requestExit(3);
}

void HeadlessBackend::noteTimeWithoutInput(std::uint64_t from, std::uint64_t to) {
    if (!script_.empty() || !pictures_.empty()) {
        idleWithoutInput_ = 0;
        return;
    }
    idleWithoutInput_ += to > from ? to - from : 0;
    const std::uint64_t patience =
        options_.throwWhenExhausted ? inProcessPatienceNs : wholeRunPatienceNs;
    if (idleWithoutInput_ > patience) {
        exhausted();
    }
}

// Only input still to come ends a wait early: input already due that the
// machine has not taken (its keyboard buffer and queue are full) waits for
// the program to read keys.
void HeadlessBackend::wait(std::uint64_t deadline) {
    std::uint64_t until = deadline;
    if (!script_.empty() && script_.front().time > clock_ && script_.front().time < until) {
        until = script_.front().time;
    }
    if (!pictures_.empty() && pictures_.front().time < until) {
        until = std::max(clock_, pictures_.front().time);
    }
    if (until == std::numeric_limits<std::uint64_t>::max()) {
        exhausted();
    }
    if (until > clock_) {
        noteTimeWithoutInput(clock_, until);
        clock_ = until;
    }
}

void HeadlessBackend::waitingForKey() {
    if (script_.empty() && pictures_.empty()) {
        exhausted();
    }
}

void HeadlessBackend::present(const Frame& frame) {
    frames_.push_back(frame);
    writeEveryFrame();
}

// The writer is registered while static objects are built, in an order no
// one sets: frames the program's own static objects presented before it are
// written once it comes.
void HeadlessBackend::writeEveryFrame() {
    if (everyFrameDir_.empty() || pictureWriter_ == nullptr) {
        return;
    }
    for (; framesPictured_ < frames_.size(); ++framesPictured_) {
        char name[32];
        std::snprintf(name, sizeof name, "/frame-%05d.png", ++framesWritten_);
        writePicture(frames_[framesPictured_], everyFrameDir_ + name);
    }
}

bool HeadlessBackend::writePicture(const Frame& frame, const std::string& path) {
    if (pictureWriter_ == nullptr) {
        std::fprintf(stderr, "zorvapp-headless: %s not written: this build has no pictures\n",
                     path.c_str());
        return false;
    }
    return pictureWriter_(frame, path);
}

// Pictures are taken at safe points, where the inputs are taken: the
// picture shows what a frame presented there would show.
void HeadlessBackend::takePicturesDue() {
    while (!pictures_.empty() && pictures_.front().time <= clock_) {
        writePicture(machine().compose(), pictures_.front().path);
        pictures_.pop_front();
    }
}

bool HeadlessBackend::takeInput(HostInput& input) {
    takePicturesDue();
    if (script_.empty() || script_.front().time > clock_) {
        return false;
    }
    input = script_.front().input;
    script_.pop_front();
    idleWithoutInput_ = 0;
    return true;
}

void HeadlessBackend::run(std::uint64_t ms) {
    machine().delay(ms * nsPerMs);
}

void HeadlessBackend::shutdown() {
    // Pictures due after the end show the screen as the program left it.
    for (const ScheduledPicture& p : pictures_) {
        writePicture(machine().compose(), p.path);
    }
    pictures_.clear();
    if (reportPath_.empty()) {
        return;
    }
    Machine& m = machine();
    RunReport r;
    r.scriptExhausted = exhausted_;
    r.frames = frames_;
    r.finalFrame = m.compose();
    r.redirectedStdout = redirected_;
    r.timerVectorAsFound = m.bios.vectors[UserTimerTick] == timerVectorAtStart_;
    const MouseEventRoutine routineAtStart = residentMask_ ? residentMouseRoutine : nullptr;
    r.driverRoutineAsFound =
        m.mouse.routine == routineAtStart && m.mouse.eventMask == residentMask_;
    r.driverMaskAtExit = m.mouse.eventMask;
    r.driverHasRoutineAtExit = m.mouse.routine != nullptr;
    r.bellCount = bells_;
    r.endTimeNs = clock_;
    // A run under a file-size limit (a test of the program's own file) still
    // reports in full: the limit is the program's, not the report's.
    rlimit size{};
    if (getrlimit(RLIMIT_FSIZE, &size) == 0 && size.rlim_cur != size.rlim_max) {
        size.rlim_cur = size.rlim_max;
        setrlimit(RLIMIT_FSIZE, &size);
    }
    if (!writeRunReport(reportPath_, r)) {
        std::fprintf(stderr, "zorvapp-headless: cannot write %s\n", reportPath_.c_str());
    }
}

HostInput mouseInput(HostInput::Kind kind, std::int32_t x, std::int32_t y, std::uint8_t buttons) {
    HostInput in;
    in.kind = kind;
    in.x = x;
    in.y = y;
    in.value = buttons;
    return in;
}

} // namespace

void reset(const Options& options) {
    HeadlessBackend& b = theBackend();
    b.resetFor(options);
    machine().reset(options.machine);
    b.scriptClock_ = b.clock_;
}

void wait(std::uint64_t ms) {
    theBackend().scriptWait(ms);
}

void key(std::uint8_t ascii, std::uint8_t scan) {
    HostInput in;
    in.kind = HostInput::Kind::Key;
    in.ascii = ascii;
    in.scan = scan;
    theBackend().schedule(in);
}

void extendedKey(std::uint8_t scan) {
    key(0, scan);
}

void text(std::string_view bytes) {
    for (char c : bytes) {
        key(static_cast<std::uint8_t>(c));
    }
}

void enter() {
    key(KeyEnter, ScanEnter);
}

void shiftFlags(std::uint8_t flags) {
    HostInput in;
    in.kind = HostInput::Kind::ShiftFlags;
    in.value = flags;
    theBackend().schedule(in);
}

void mouseTo(std::int32_t x, std::int32_t y) {
    HeadlessBackend& b = theBackend();
    b.handX_ = x;
    b.handY_ = y;
    b.schedule(mouseInput(HostInput::Kind::MouseMove, x, y, b.handButtons_));
}

void mouseToCell(int column, int row) {
    mouseTo(8 * (column - 1), 8 * (row - 1));
}

void mouseButtons(std::uint8_t buttons) {
    HeadlessBackend& b = theBackend();
    b.handButtons_ = buttons;
    b.schedule(mouseInput(HostInput::Kind::MouseButtons, b.handX_, b.handY_, buttons));
}

void press(std::uint8_t button) {
    mouseButtons(static_cast<std::uint8_t>(theBackend().handButtons_ | button));
}

void release(std::uint8_t button) {
    mouseButtons(static_cast<std::uint8_t>(theBackend().handButtons_ & ~button));
}

void breakKey() {
    HostInput in;
    in.kind = HostInput::Kind::Break;
    theBackend().schedule(in);
}

void picture(std::string_view path) {
    theBackend().schedulePicture(std::string(path));
}

void setPictureWriter(PictureWriter writer) {
    theBackend().pictureWriter_ = writer;
    theBackend().writeEveryFrame();
}

std::size_t pendingInputs() {
    return theBackend().script_.size();
}

void run(std::uint64_t ms) {
    theBackend().run(ms);
}

Machine& pc() {
    return machine();
}
std::uint64_t nowNs() {
    return theBackend().clock_;
}
const std::vector<Frame>& frames() {
    return theBackend().frames_;
}
void clearFrames() {
    theBackend().frames_.clear();
    theBackend().framesPictured_ = 0;
    theBackend().answers_.clear();
}
const std::vector<std::size_t>& answers() {
    return theBackend().answers_;
}
std::string redirectedStdout() {
    return theBackend().redirected_;
}
int bellCount() {
    return theBackend().bells_;
}

std::string screenRow(int row) {
    std::string out;
    for (int column = 1; column <= TextScreen::columns; ++column) {
        out += static_cast<char>(machine().text.character(column, row));
    }
    return out;
}

std::string composedRow(int row) {
    const Frame f = machine().compose();
    std::string out;
    for (int column = 1; column <= TextScreen::columns; ++column) {
        out += static_cast<char>(f.cells[TextScreen::index(column, row)]);
    }
    return out;
}

} // namespace headless

Backend& backend() {
    return headless::theBackend();
}
