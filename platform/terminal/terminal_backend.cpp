#include "platform/terminal/terminal_backend.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include "platform/pc/machine.h"
#include "platform/terminal/command_line.h"
#include "platform/terminal/cursor_style.h"
#include "platform/terminal/size_check.h"
#include "platform/terminal/start_up.h"
#include "platform/terminal/terminal_colours.h"
#include "platform/terminal/terminal_query.h"
#include "platform/terminal/tty.h"

namespace {

constexpr int exitStatusBase = 128;
constexpr int breakStatus = 130;
constexpr int textCellPixels = 8; // the driver's rows in text mode

} // namespace

TerminalBackend::TerminalBackend() {
    command_line::handle();
    start_up::refuseTerminalWithoutCursorAddressing();
}

TerminalBackend& TerminalBackend::terminal() {
    // Never destroyed: static destructors that run after ours still reach
    // the machine, and through it this back end.
    static TerminalBackend* const instance = new TerminalBackend();
    return *instance;
}

void TerminalBackend::spend(std::uint64_t ns) {
    if (clock_.owe(ns) >= RealTimeClock::spendChunkNs) {
        // A frame held meanwhile goes out on time, not at the end of the
        // sleep.
        if (pacer_.heldFrameDue() < clock_.payUntilNs()) {
            real_time::sleepUntil(pacer_.heldFrameDue());
            clock_.letGoOfReal();
            pacer_.writeHeldFrame();
        }
        clock_.pay();
    }
}

// One ppoll a wakeup: the terminal is read only when it has input (the input
// already waiting makes the ppoll return at once). The clock is read once a
// wakeup: as the wait ends, and then held. The short waits the machine runs
// ahead through (a spinner's key tests) see that time, as does what the
// machine does after them, until it blocks again, writes a frame or looks
// at the clock every few safe points.
void TerminalBackend::wait(std::uint64_t deadline) {
    InputDecoder& decoder = reader_.decoder();
    for (;;) {
        reader_.advance();
        signals_.handleNotedSignals();
        if (!clock_.holdingReal())
            lookAtClock();
        pacer_.writeHeldFrameWhenDue();
        // An exit is acted on by the machine at its next safe point. Input
        // the machine has no room for does not end the wait.
        if ((!decoder.empty() && machine().acceptsInput()) || tty::pendingTermination() != 0) {
            inputArrived_ = true;
            return;
        }
        const std::uint64_t real = clock_.realNow();
        if (deadline != UINT64_MAX && clock_.nowAt(real) >= deadline)
            return;
        if (runAheadTo(deadline, real))
            return;
        // The machine's clock may be ahead of real time (port time owed, a
        // run ahead): the deadline comes when real time reaches it.
        std::uint64_t timeout = UINT64_MAX;
        if (deadline != UINT64_MAX) {
            const std::uint64_t until = clock_.realAt(deadline);
            timeout = until > real ? until - real : 0;
        }
        // The decoder's time runs only while the terminal is read to the end.
        for (const std::uint64_t until : {reader_.decoderDue(), pacer_.heldFrameDue()}) {
            if (until != UINT64_MAX)
                timeout = std::min(timeout, until > real ? until - real : 0);
        }
        clock_.letGoOfReal();
        if (reader_.poll(timeout)) {
            signals_.readTerminal();
        } else {
            reader_.noteNothingCame(lookAtClock());
        }
    }
}

std::uint64_t TerminalBackend::lookAtClock() {
    const std::uint64_t real = real_time::monotonicNs();
    clock_.holdReal(real);
    safePointsUnlooked_ = 0;
    return real;
}

void TerminalBackend::waitIdle(std::uint64_t tick) {
    wait(machine().idleWaitEnd(tick));
}

// The clock is looked at every few safe points only: a look costs more than
// the rest of a safe point, and between waits the terminal is read at most
// every half millisecond anyway. A machine that runs on without waiting sees
// its time move on at each look.
bool TerminalBackend::takeInput(HostInput& input) {
    if (++safePointsUnlooked_ >= safePointsPerLook && reader_.readDue(lookAtClock()))
        signals_.readTerminal();
    reader_.advance();
    DecodedInput decoded;
    while (reader_.decoder().take(decoded)) {
        if (decoded.kind == DecodedInput::Kind::Suspend) {
            signals_.suspend();
            clock_.letGoOfReal();
            continue;
        }
        if (decoded.kind == DecodedInput::Kind::Redraw) {
            pacer_.renderer().invalidate();
            pacer_.redraw();
            continue;
        }
        if (decoded.host.kind == HostInput::Kind::Break)
            interrupted_ = true;
        input = decoded.host;
        // The terminal's rows are the view's (a terminal of fewer than 25 rows).
        if (input.kind == HostInput::Kind::MouseMove || input.kind == HostInput::Kind::MouseButtons)
            input.y = std::min(input.y + textCellPixels * pacer_.renderer().viewTop(),
                               textCellPixels * (TextScreen::rows - 1));
        return true;
    }
    return false;
}

void TerminalBackend::present(const Frame& frame) {
    pacer_.take(frame);
    tty::setLeavePosition(frame.cursorColumn, frame.cursorRow);
    // The size check (first frame, resize) and a resume draw this frame in
    // full; what follows then finds nothing left to write.
    signals_.handleNotedSignals();
    if (link_.tooSmall || link_.gone)
        return;
    pacer_.hold();
    // After the exit sequence has run (a frame presented by a later
    // destructor) nothing waits any more: it goes out at once.
    if (link_.finished)
        pacer_.writeHeldFrame();
    else
        pacer_.writeHeldFrameWhenDue();
}

// The answer goes out in the wakeup that read the input, as the machine
// has it: its lead over real time (a run ahead) is not waited for.
void TerminalBackend::answerInput() {
    if (!link_.finished)
        pacer_.writeHeldFrame(FramePacer::Lead::Shown);
}

void TerminalBackend::writeRedirectedStdout(const char* bytes, std::size_t count) {
    tty::writeAll(STDOUT_FILENO, bytes, count);
}

void TerminalBackend::atSafePoint() {
    // Read on while the machine has no room: a Ctrl+C may be behind.
    if (!machine().acceptsInput() && reader_.readDue(clock_.realNow()))
        signals_.readTerminal();
    if (const int sig = tty::pendingTermination(); sig != 0) {
        interrupted_ = true;
        machine().requestExit(sig == SIGINT ? breakStatus : exitStatusBase + sig);
    }
    // Ctrl+C typed behind keys the machine has no room for yet still ends
    // the run now, as Ctrl+Break does on a PC with a full buffer.
    if ((!machine().acceptsInput() && reader_.breakQueued()) || reader_.breakHeld()) {
        interrupted_ = true;
        machine().requestExit(breakStatus);
    }
    signals_.handleNotedSignals();
}

// Mouse reports only when the machine has a mouse driver: without one the
// terminal keeps its own use of the mouse (selecting text).
void TerminalBackend::configure(MachineConfig& config) {
    if (!started_)
        start();
    config.startCursorColumn = startColumn_;
    config.startCursorRow = startRow_;
    if (config.mouseDriverLoaded && !link_.mouse) {
        link_.mouse = true;
        link_.write(tty::enterSequence(true));
    }
}

void TerminalBackend::finish() {
    if (link_.finished)
        return;
    pacer_.writeHeldFrame();
    link_.finished = true;
    // A run that ended by itself leaves the shell where the program put the
    // cursor; any other end, below the picture.
    if (!interrupted_)
        tty::setLeaveBelow(0);
    if (!link_.gone) {
        pacer_.drawClosingColours();
        tty::giveBack();
    }
}

// What the machine does before the next frame goes out cannot be seen: a
// short wait (the field editors' key test between spinner steps) is taken as
// machine time owed, like port time, and the machine goes on at once, no
// more than a display interval ahead of real time. It sleeps until a frame
// is due, once an interval instead of once a wait, and the frame then shows
// the machine as far as it has run. Input that arrives ends that sleep; the
// wait it came in is then let run ahead one interval further, so the program
// takes the input at once and its echo goes out in the same wakeup.
bool TerminalBackend::runAheadTo(std::uint64_t deadline, std::uint64_t real) {
    if (deadline == UINT64_MAX || !reader_.decoder().empty())
        return false;
    const std::uint64_t ahead = (inputArrived_ ? 2 : 1) * Machine::displayIntervalNs;
    if (clock_.realAt(deadline) > real + ahead)
        return false;
    inputArrived_ = false;
    clock_.oweUntil(deadline);
    return true;
}

// Takes the terminal: raw mode, the checks that need the terminal's own
// answers, then the machine's modes.
void TerminalBackend::start() {
    started_ = true;
    link_.fd = tty::open();
    if (link_.fd < 0)
        start_up::refuseNoTerminal();
    const int input = tty::openInput();
    reader_.setInput(input < 0 ? link_.fd : input);
    stdoutIsConsole_ = start_up::stdoutIsTheTerminal(link_.fd);
    tty::installSignalHandlers(link_.fd);
    // Any end but the program's own leaves the shell below the picture.
    tty::setLeaveBelow(TextScreen::rows);
    tty::enterRaw(link_.fd);
    terminal_query::Asker asker(link_.fd);
    const start_up::Answers answers = start_up::askUtf8(asker, link_);
    if (!answers.utf8)
        start_up::refuseNotUtf8();
    reader_.feedTypeahead(asker.takeTypeahead());
    start_up::askToGrow(link_, reader_);
    // A terminal that did not answer is asked nothing more.
    TerminalColours& colours = pacer_.colours();
    AlsoAsked cursorStyle{cursor_style::query, std::nullopt};
    colours = askTerminalColours(asker, answers.cursor ? answers.answerTimeoutMs : 0, &cursorStyle);
    if (answers.cursor)
        start_up::takeOffUnansweredStrings(link_, *answers.cursor, cursorStyle.answers);
    if (cursorStyle.answers)
        if (const auto style = cursor_style::giveBackFrom(*cursorStyle.answers))
            tty::setGiveBackCursorStyle(*style);
    pacer_.renderer().tieDefaultColours(colours.defaultColours);
    pacer_.renderer().usePaletteSequence(colours.paletteSequence);
    reader_.feedTypeahead(asker.takeTypeahead());
    for (int n = 0; n < asker.unansweredCursorQuestions; ++n)
        reader_.decoder().expectLateCursorReport();
    std::optional<terminal_query::CursorPosition> shellCursor = answers.cursor;
    if (shellCursor && size_check::tooSmall(link_.fd))
        shellCursor = start_up::waitUntilLargeEnough(link_, reader_, asker, *shellCursor,
                                                     answers.answerTimeoutMs);
    const start_up::StartCursor cursor =
        start_up::keepShellScreen(link_, pacer_.renderer(), shellCursor);
    startColumn_ = cursor.column;
    startRow_ = cursor.row;
    signals_.enter();
    // The machine gives the terminal back through shutdown(); this is for an
    // exit before the machine was ever built.
    std::atexit([] { terminal().finish(); });
}

Backend& backend() {
    return TerminalBackend::terminal();
}
