// The terminal machine: the emulated PC on the real terminal the program was
// started from. The clock is real time, input is what the terminal sends,
// and each presented frame becomes the bytes that bring the terminal up to
// date.
#include <algorithm>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>

#include <langinfo.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <time.h>
#include <unistd.h>

#include "platform/pc/backend.h"
#include "platform/pc/machine.h"
#include "platform/terminal/command_line.h"
#include "platform/terminal/input_decoder.h"
#include "platform/terminal/renderer.h"
#include "platform/terminal/terminal_colours.h"
#include "platform/terminal/terminal_query.h"
#include "platform/terminal/terminfo.h"
#include "platform/terminal/tty.h"

namespace {

constexpr std::uint64_t nsPerMs = 1'000'000;
// Port-access time is slept off once this much is owed, so a fade's 256
// steps of about 1 ms each pass at their own pace without a sleep per write.
constexpr std::uint64_t spendChunkNs = 2 * nsPerMs;
// At safe points outside a wait the terminal is read at most this often.
constexpr std::uint64_t readIntervalNs = 500'000;
constexpr int minimumColumns = TextScreen::columns;
constexpr int minimumRows = TextScreen::rows;
constexpr int exitStatusBase = 128;
// Decoded input waiting for the machine at most before the terminal is
// read again: what comes beyond it stays in the kernel's queue (and the
// sender is held back there), so a paste of any size costs no memory.
constexpr std::size_t readAheadEvents = 1024;
// How long the terminal has to answer its first question before it is
// taken not to answer at all: long enough for a slow link (ssh across the
// world). Once it has answered, later questions wait a few of its round
// trips, and no less than the short limit.
constexpr int firstQueryTimeoutMs = 1000;
constexpr int queryTimeoutMs = 250;
constexpr int roundTripsAllowed = 4;
// After asking the window to grow, how long to watch for the new size.
constexpr int growWaitMs = 300;
constexpr int growPollMs = 20;

constexpr char notUtf8Message[] =
    "zorvapp: this terminal does not show UTF-8, which the screen is drawn in; start the "
    "terminal in a UTF-8 locale (for example LANG=C.UTF-8) and run zorvapp again";

// The words of the size message, wrapped to the terminal's width (the
// machine's modes have autowrap off) with CR LF between the lines.
std::string tooSmallText(int columns, int rows) {
    const std::string text =
        "zorvapp needs a terminal of at least 80 columns and 25 rows; this one has " +
        std::to_string(columns) + " columns and " + std::to_string(rows) +
        " rows. Make it larger and the program goes on by itself. Ctrl+C leaves.";
    const std::size_t width = columns > 0 ? static_cast<std::size_t>(columns) : text.size();
    std::string out;
    std::size_t lineLength = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t wordEnd = text.find(' ', i);
        if (wordEnd == std::string::npos)
            wordEnd = text.size();
        std::string word = text.substr(i, wordEnd - i);
        i = wordEnd + 1;
        if (lineLength > 0 && lineLength + 1 + word.size() > width) {
            out += "\r\n";
            lineLength = 0;
        }
        if (lineLength > 0) {
            out += ' ';
            ++lineLength;
        }
        // A word longer than the line is cut; it is never wider than the terminal.
        if (word.size() > width)
            word.resize(width);
        out += word;
        lineLength += word.size();
    }
    return out;
}

// The locale's codeset, for a terminal that does not answer.
bool localeIsUtf8() {
    const char* previous = std::setlocale(LC_CTYPE, nullptr);
    const std::string saved = previous ? previous : "C";
    std::setlocale(LC_CTYPE, "");
    const std::string codeset = nl_langinfo(CODESET);
    std::setlocale(LC_CTYPE, saved.c_str());
    return codeset == "UTF-8";
}

// Whether the terminal is of the xterm family and takes window operations
// itself (a multiplexer in between would take them for its own window).
bool windowOpsUnderstood() {
    const char* term = std::getenv("TERM");
    if (!term || std::strncmp(term, "xterm", 5) != 0)
        return false;
    return !std::getenv("TMUX") && !std::getenv("STY");
}

std::uint64_t monotonicNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::uint64_t>(ts.tv_sec) * 1'000'000'000u +
           static_cast<std::uint64_t>(ts.tv_nsec);
}

timespec toTimespec(std::uint64_t ns) {
    timespec ts{};
    ts.tv_sec = static_cast<time_t>(ns / 1'000'000'000u);
    ts.tv_nsec = static_cast<long>(ns % 1'000'000'000u);
    return ts;
}

// The controlling terminal's device number, from /proc/self/stat (tty_nr,
// the seventh field, in the kernel's encoding); 0 when unknown.
dev_t controllingTerminal() {
    std::FILE* f = std::fopen("/proc/self/stat", "r");
    if (!f) {
        return 0;
    }
    char buf[1024] = {};
    const std::size_t n = std::fread(buf, 1, sizeof buf - 1, f);
    std::fclose(f);
    buf[n] = '\0';
    // The command name in field 2 may hold blanks: count fields after its ')'.
    const char* p = std::strrchr(buf, ')');
    unsigned long ppid = 0, pgrp = 0, session = 0, ttyNr = 0;
    char stateChar = 0;
    if (!p || std::sscanf(p + 1, " %c %lu %lu %lu %lu", &stateChar, &ppid, &pgrp, &session,
                          &ttyNr) != 5) {
        return 0;
    }
    const unsigned major = (ttyNr >> 8) & 0xFFF;
    const unsigned minor = (ttyNr & 0xFF) | ((ttyNr >> 12) & 0xFFF00);
    return makedev(major, minor);
}

// A terminal that cannot place the cursor cannot show the screen: say so in
// one line and stop, before anything about the terminal has been changed.
void refuseTerminalWithoutCursorAddressing() {
    const char* term = std::getenv("TERM");
    if (terminfo::canAddressCursor(term) != terminfo::Answer::no)
        return;
    std::fprintf(stderr,
                 "zorvapp: this terminal (TERM=%s) cannot place the cursor; start it from one "
                 "that can\n",
                 term);
    std::fflush(nullptr);
    _exit(1);
}

// Standard output is the console when it is the terminal we draw on. The
// descriptor we draw on is /dev/tty, which names no device of its own, so
// the terminal behind it is the process's controlling terminal.
bool stdoutIsTheTerminal(int ttyFd) {
    struct stat out {};
    if (!isatty(STDOUT_FILENO) || fstat(STDOUT_FILENO, &out) != 0 || !S_ISCHR(out.st_mode)) {
        return false;
    }
    struct stat tty {};
    if (fstat(ttyFd, &tty) == 0 && S_ISCHR(tty.st_mode) && tty.st_rdev == out.st_rdev) {
        return true;
    }
    const dev_t controlling = controllingTerminal();
    return controlling == 0 || controlling == out.st_rdev;
}

class TerminalBackend final : public Backend {
  public:
    // Nothing here touches the terminal: the command line is answered and
    // the machine's configuration read first (configure() starts the rest).
    TerminalBackend() : renderer_(ColourDepth::Ansi16) {
        command_line::handle();
        refuseTerminalWithoutCursorAddressing();
        startNs_ = monotonicNs();
        payUntilNs_ = startNs_;
    }

    static TerminalBackend& terminal();

    std::uint64_t now() override {
        const std::uint64_t real = monotonicNs();
        // Port time not yet slept off already counts: the clock never lags
        // the work the machine has done.
        return (payUntilNs_ > real ? payUntilNs_ : real) - startNs_;
    }

    void spend(std::uint64_t ns) override {
        const std::uint64_t real = monotonicNs();
        if (payUntilNs_ < real)
            payUntilNs_ = real;
        payUntilNs_ += ns;
        if (payUntilNs_ - real >= spendChunkNs) {
            // A frame held meanwhile goes out on time, not at the end of
            // the sleep.
            if (heldFrameDue() < payUntilNs_) {
                sleepUntil(heldFrameDue());
                writeHeldFrame();
            }
            sleepUntil(payUntilNs_);
        }
    }

    // One ppoll a wakeup: the terminal is read only when it has input (the
    // input already waiting makes the ppoll return at once).
    void wait(std::uint64_t deadline) override {
        for (;;) {
            decoder_.advance(drainedAtNs_);
            handleNotedSignals();
            writeHeldFrameWhenDue();
            // An exit is acted on by the machine at its next safe point.
            // Input the machine has no room for does not end the wait.
            if ((!decoder_.empty() && machine().acceptsInput()) || tty::pendingTermination() != 0) {
                inputArrived_ = true;
                return;
            }
            const std::uint64_t machineNow = now();
            if (deadline != UINT64_MAX && machineNow >= deadline)
                return;
            if (runAheadTo(deadline))
                return;
            // The machine's clock may be ahead of real time (port time owed,
            // a run ahead): the deadline comes when real time reaches it.
            const std::uint64_t real = monotonicNs();
            std::uint64_t timeout = UINT64_MAX;
            if (deadline != UINT64_MAX)
                timeout = startNs_ + deadline > real ? startNs_ + deadline - real : 0;
            // The decoder's time runs only while the terminal is read to the
            // end (see drainedAtNs_).
            const std::uint64_t decoderDue = roomToRead() ? decoder_.deadline() : UINT64_MAX;
            for (const std::uint64_t until : {decoderDue, heldFrameDue()}) {
                if (until != UINT64_MAX)
                    timeout = std::min(timeout, until > real ? until - real : 0);
            }
            if (pollTerminal(timeout)) {
                readTerminal();
            } else {
                // Nothing came: as good as a read (one that found the queue
                // empty, when the terminal was watched).
                lastReadNs_ = monotonicNs();
                if (roomToRead())
                    drainedAtNs_ = lastReadNs_;
            }
        }
    }

    bool takeInput(HostInput& input) override {
        const std::uint64_t real = monotonicNs();
        if (real - lastReadNs_ >= readIntervalNs)
            readTerminal();
        decoder_.advance(drainedAtNs_);
        DecodedInput decoded;
        while (decoder_.take(decoded)) {
            if (decoded.kind == DecodedInput::Kind::Suspend) {
                suspend();
                continue;
            }
            if (decoded.kind == DecodedInput::Kind::Redraw) {
                renderer_.invalidate();
                redraw();
                continue;
            }
            if (decoded.host.kind == HostInput::Kind::Break)
                interrupted_ = true;
            input = decoded.host;
            return true;
        }
        return false;
    }

    void present(const Frame& frame) override {
        lastFrame_ = frame;
        haveFrame_ = true;
        tty::setLeavePosition(frame.cursorColumn, frame.cursorRow);
        // The size check (first frame, resize) and a resume draw this frame
        // in full; what follows then finds nothing left to write.
        handleNotedSignals();
        if (tooSmall_ || gone_)
            return;
        frameHeld_ = true;
        // After the exit sequence has run (a frame presented by a later
        // destructor) nothing waits any more: it goes out at once.
        if (finished_)
            writeHeldFrame();
        else
            writeHeldFrameWhenDue();
    }

    bool stdoutIsConsole() override { return stdoutIsConsole_; }

    void writeRedirectedStdout(const char* bytes, std::size_t count) override {
        tty::writeAll(STDOUT_FILENO, bytes, count);
    }

    void bell() override { write("\a"); }

    void atSafePoint() override {
        constexpr int breakStatus = 130;
        if (const int sig = tty::pendingTermination(); sig != 0) {
            interrupted_ = true;
            machine().requestExit(sig == SIGINT ? breakStatus : exitStatusBase + sig);
        }
        // Ctrl+C typed behind keys the machine has no room for yet still
        // ends the run now, as Ctrl+Break does on a PC with a full buffer.
        if (!machine().acceptsInput() && decoder_.breakQueued()) {
            interrupted_ = true;
            machine().requestExit(breakStatus);
        }
        handleNotedSignals();
    }

    // Mouse reports only when the machine has a mouse driver: without one the
    // terminal keeps its own use of the mouse (selecting text).
    void configure(MachineConfig& config) override {
        if (!started_)
            start();
        config.startCursorColumn = startColumn_;
        config.startCursorRow = startRow_;
        if (config.mouseDriverLoaded && !mouse_) {
            mouse_ = true;
            write(tty::enterSequence(true));
        }
    }

    void shutdown() override { finish(); }

    // Gives the terminal back as it was found. Runs at exit.
    void finish() {
        if (finished_)
            return;
        writeHeldFrame();
        finished_ = true;
        // A run that ended by itself leaves the shell where the program put
        // the cursor; any other end, below the picture.
        if (!interrupted_)
            tty::setLeaveBelow(0);
        if (!gone_) {
            drawClosingColours();
            tty::giveBack();
        }
    }

  private:
    // Port time owed is slept off to an absolute time, which keeps
    // oversleeping from adding up.
    static void sleepUntil(std::uint64_t realNs) {
        timespec until = toTimespec(realNs);
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
        }
    }

    // What the machine does before the next frame goes out cannot be seen:
    // a short wait (the field editors' key test between spinner steps) is
    // taken as machine time owed, like port time, and the machine goes on at
    // once, no more than a display interval ahead of real time. It sleeps
    // until a frame is due, once an interval instead of once a wait, and
    // the frame then shows the machine as far as it has run. Input that
    // arrives ends that sleep; the wait it came in is then let run ahead one
    // interval further, so the program takes the input at once and its echo
    // goes out with the next frame.
    bool runAheadTo(std::uint64_t deadline) {
        if (deadline == UINT64_MAX || !decoder_.empty())
            return false;
        const std::uint64_t until = startNs_ + deadline;
        const std::uint64_t ahead = (inputArrived_ ? 2 : 1) * Machine::displayIntervalNs;
        if (until > monotonicNs() + ahead)
            return false;
        inputArrived_ = false;
        payUntilNs_ = std::max(payUntilNs_, until);
        return true;
    }

    // Frames reach the terminal no closer than the display interval in real
    // time: one that comes sooner is held until then, and a later one takes
    // its place. The first after a quiet spell goes out at once.
    std::uint64_t heldFrameDue() const {
        if (!frameHeld_)
            return UINT64_MAX;
        return frameWritten_ ? lastFrameWriteNs_ + Machine::displayIntervalNs : 0;
    }

    void writeHeldFrameWhenDue() {
        if (frameHeld_ && monotonicNs() >= heldFrameDue())
            writeHeldFrame();
    }

    void writeHeldFrame() {
        if (!frameHeld_)
            return;
        frameHeld_ = false;
        if (tooSmall_ || gone_)
            return;
        // The frame shows the machine at its own time, which may be ahead of
        // real time by port time owed or a run ahead: up to a display
        // interval it goes out as it is (no one sees a frame that early);
        // beyond that the difference is paid in real time first.
        const std::uint64_t frameAt = startNs_ + lastFrame_.timeNs;
        if (frameAt > monotonicNs() + Machine::displayIntervalNs)
            sleepUntil(frameAt - Machine::displayIntervalNs);
        std::string bytes = renderer_.render(lastFrame_);
        if (finished_)
            bytes += tty::leaveSequence();
        write(bytes);
        // Counted from the end of the write: the next frame's bytes cannot
        // come sooner, however long this one took.
        lastFrameWriteNs_ = monotonicNs();
        frameWritten_ = true;
    }

    // Takes the terminal: raw mode, the checks that need the terminal's own
    // answers, then the machine's modes.
    void start() {
        started_ = true;
        fd_ = tty::open();
        if (fd_ < 0) {
            std::fprintf(stderr,
                         "zorvapp: no terminal to run on (/dev/tty: %s); start it from a "
                         "terminal\n",
                         std::strerror(errno));
            std::fflush(nullptr);
            // Not std::exit: this runs while the machine itself is being
            // built, and nothing has been set up that would need undoing.
            _exit(1);
        }
        input_ = tty::openInput();
        if (input_ < 0)
            input_ = fd_;
        stdoutIsConsole_ = stdoutIsTheTerminal(fd_);
        tty::installSignalHandlers(fd_);
        // Any end but the program's own leaves the shell below the picture.
        tty::setLeaveBelow(TextScreen::rows);
        tty::enterRaw(fd_);
        terminal_query::Asker asker(fd_);
        if (!showsUtf8(asker)) {
            tty::restoreModes();
            std::fprintf(stderr, "%s\n", notUtf8Message);
            std::fflush(nullptr);
            _exit(1);
        }
        decoder_.feed(asker.takeTypeahead(), monotonicNs());
        askToGrow();
        // A terminal that did not answer is asked nothing more.
        colours_ = askTerminalColours(asker, startCursor_ ? answerTimeoutMs_ : 0);
        renderer_.tieDefaultColours(colours_.defaultColours);
        decoder_.feed(asker.takeTypeahead(), monotonicNs());
        keepShellScreen();
        enter();
        // The machine gives the terminal back through shutdown(); this is for
        // an exit before the machine was ever built.
        std::atexit([] { terminal().finish(); });
    }

    // Whether the terminal shows UTF-8, asked of the terminal itself: a
    // two-byte character moves its cursor one column, where a terminal
    // taking bytes as characters moves it two. One that does not answer is
    // taken at its locale's word.
    bool showsUtf8(terminal_query::Asker& asker) {
        const std::uint64_t asked = monotonicNs();
        const auto before = terminal_query::askCursorPosition(asker, firstQueryTimeoutMs);
        startCursor_ = before;
        const int roundTripMs = static_cast<int>((monotonicNs() - asked) / nsPerMs);
        answerTimeoutMs_ = std::min(firstQueryTimeoutMs,
                                    std::max(queryTimeoutMs, roundTripsAllowed * roundTripMs));
        if (!before) {
            // Nor will it answer when the terminal is given back.
            tty::setTerminalAnswers(false);
            return localeIsUtf8();
        }
        const tty::Size size = tty::size(fd_);
        if (size.columns != 0 && before->column + 2 > size.columns)
            return localeIsUtf8(); // too close to the edge to measure
        write("\xc3\xa9");         // e acute
        const auto after = terminal_query::askCursorPosition(asker, answerTimeoutMs_);
        // The probe is taken off the screen again.
        const std::string home =
            "\x1b[" + std::to_string(before->row) + ";" + std::to_string(before->column) + "H";
        write(home + "  " + home);
        if (!after || after->row != before->row)
            return localeIsUtf8();
        return after->column - before->column == 1;
    }

    // Terminals of the xterm family take a request to resize their window.
    // One smaller than the screen is asked once to grow (never to shrink),
    // and gets its old size back at exit.
    void askToGrow() {
        const tty::Size s = tty::size(fd_);
        if (s.columns == 0 || (s.columns >= minimumColumns && s.rows >= minimumRows))
            return;
        if (!windowOpsUnderstood())
            return;
        const int rows = s.rows > minimumRows ? s.rows : minimumRows;
        const int columns = s.columns > minimumColumns ? s.columns : minimumColumns;
        write(tty::windowSizeSequence(rows, columns));
        tty::setSizeToRestore(s.rows, s.columns);
        // The window manager takes a moment; the size check follows.
        for (int waited = 0; waited < growWaitMs; waited += growPollMs) {
            const tty::Size now = tty::size(fd_);
            if (now.columns != s.columns || now.rows != s.rows)
                break;
            pollTerminal(static_cast<std::uint64_t>(growPollMs) * nsPerMs);
        }
    }

    // Suspend, continue and resize: acted on wherever the machine lets the
    // back end run. Termination is left to atSafePoint().
    void handleNotedSignals() {
        if (!tty::anyNoted() && !sizeUnchecked_)
            return;
        tty::drainWake();
        if (tty::takeSuspend())
            suspend();
        if (tty::takeContinued())
            resume();
        if (tty::takeResize() || sizeUnchecked_)
            checkSize();
    }

    void enter() {
        tty::enterRaw(fd_);
        write(tty::enterSequence(mouse_));
        renderer_.setDepth(colours_.depth);
        renderer_.invalidate();
    }

    // The program starts on the shell's screen, at the shell's cursor, as a
    // DOS program does. A cursor below the picture's rows (a taller
    // terminal) is brought up to its last row by scrolling the shell's
    // lines. A terminal that did not say where its cursor is starts cleared.
    void keepShellScreen() {
        if (!startCursor_)
            return;
        const tty::Size size = tty::size(fd_);
        int row = startCursor_->row;
        if (row > TextScreen::rows && size.rows >= row) {
            write("\x1b[" + std::to_string(size.rows) + "H" +
                  std::string(static_cast<std::size_t>(row - TextScreen::rows), '\n'));
            row = TextScreen::rows;
        }
        startColumn_ = std::min(std::max(startCursor_->column, 1), TextScreen::columns);
        startRow_ = std::min(std::max(row, 1), TextScreen::rows);
        renderer_.keepShellScreen(size.rows);
    }

    // In palette mode the picture's colours live in the terminal's palette,
    // which is about to be given back: the picture is drawn once more in
    // colours of its own, so that what stays on the terminal keeps them.
    void drawClosingColours() {
        if (!colours_.paletteMode() || !haveFrame_ || tooSmall_)
            return;
        renderer_.setDepth(colours_.closingDepth);
        write(renderer_.render(lastFrame_));
    }

    void write(const std::string& bytes) {
        if (gone_ || bytes.empty())
            return;
        if (!tty::writeAll(fd_, bytes.data(), bytes.size()) && errno == EIO)
            gone_ = true;
    }

    bool roomToRead() const { return decoder_.queued() < readAheadEvents; }

    void readTerminal() {
        lastReadNs_ = monotonicNs();
        if (gone_)
            return;
        // After a stop the shell may have put the terminal in line mode: raw
        // mode and the whole picture come back before anything is read.
        if (tty::takeContinued())
            resume();
        char buffer[4096];
        while (roomToRead()) {
            ssize_t n = ::read(input_, buffer, sizeof buffer);
            const std::uint64_t readAt = monotonicNs();
            if (n > 0) {
                decoder_.feed(std::string_view(buffer, static_cast<std::size_t>(n)), readAt);
                // A short read took all there was: no read that finds nothing.
                if (static_cast<std::size_t>(n) < sizeof buffer) {
                    drainedAtNs_ = readAt;
                    return;
                }
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n == 0 || errno == EAGAIN)
                drainedAtNs_ = readAt;
            if (n < 0 && errno == EIO)
                hangUp();
            return;
        }
    }

    // The terminal went away without a SIGHUP reaching us: end as if it had.
    void hangUp() {
        gone_ = true;
        raise(SIGHUP);
    }

    // Blocks up to `timeoutNs` (UINT64_MAX: no limit) for terminal input or a
    // noted signal. True when the terminal has input to read.
    bool pollTerminal(std::uint64_t timeoutNs) {
        // Input beyond the read-ahead waits in the kernel; it does not wake us.
        pollfd fds[2] = {{gone_ || !roomToRead() ? -1 : input_, POLLIN, 0},
                         {tty::wakeFd(), POLLIN, 0}};
        timespec ts = toTimespec(timeoutNs);
        const int ready = ppoll(fds, 2, timeoutNs == UINT64_MAX ? nullptr : &ts, nullptr);
        if (ready > 0 && (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) &&
            !(fds[0].revents & POLLIN))
            hangUp();
        return ready > 0 && (fds[0].revents & POLLIN) != 0;
    }

    void suspend() {
        stopUntilContinued();
        checkSize();
    }

    // Job control's stop: the terminal given back, then taken again once the
    // shell continues us.
    void stopUntilContinued() {
        finishForNow();
        tty::stopSelf();
        tty::takeContinued();
        enter();
    }

    // Before a suspend: as at an interruption, and the screen drawn anew
    // on the way back.
    void finishForNow() {
        if (gone_)
            return;
        drawClosingColours();
        tty::giveBack();
        renderer_.forgetShellScreen();
    }

    void resume() {
        enter();
        checkSize();
    }

    // The terminal lost its picture (resize, resume, Ctrl+L): drawn again at
    // once.
    void redraw() {
        if (haveFrame_ && !tooSmall_) {
            frameHeld_ = true;
            writeHeldFrame();
        }
    }

    // Below 80x25 the picture cannot be shown: say so and hold the program
    // until the terminal is large enough (or the run is ended), then draw
    // everything anew.
    void checkSize() {
        tty::drainWake();
        sizeUnchecked_ = false;
        if (gone_)
            return;
        bool wasSmall = tooSmall_;
        tooSmall_ = isTooSmall();
        if (!tooSmall_) {
            renderer_.invalidate();
            if (wasSmall || haveFrame_)
                redraw();
            return;
        }
        showTooSmall();
        while (tooSmall_ && !gone_) {
            pollTerminal(UINT64_MAX);
            readTerminal();
            if (tty::pendingTermination() != 0 || decoder_.breakQueued())
                return; // the run ends; the terminal is given back on the way out
            if (tty::takeSuspend())
                stopUntilContinued();
            tty::takeContinued();
            tty::takeResize();
            tty::drainWake();
            tooSmall_ = isTooSmall();
            if (tooSmall_)
                showTooSmall();
        }
        renderer_.invalidate();
        redraw();
    }

    bool isTooSmall() const {
        const tty::Size s = tty::size(fd_);
        // A terminal that reports no size is taken to be large enough.
        if (s.columns == 0 && s.rows == 0)
            return false;
        return s.columns < minimumColumns || s.rows < minimumRows;
    }

    void showTooSmall() {
        renderer_.forgetShellScreen(); // cleared for the message
        const tty::Size size = tty::size(fd_);
        std::string s = "\x1b[0m\x1b[H\x1b[2J";
        s += tooSmallText(size.columns, size.rows);
        write(s);
    }

    int fd_ = -1;
    int input_ = -1; // the same terminal, opened apart for reads that never block
    // When a read last found the terminal's queue empty. The decoder's
    // timeouts (a lone Escape, a paste whose end never comes) are judged at
    // this time and not later: while the machine is full and reading waits,
    // the rest of a sequence or a paste may be in the kernel's queue.
    std::uint64_t drainedAtNs_ = 0;
    Renderer renderer_;
    TerminalColours colours_;
    std::optional<terminal_query::CursorPosition> startCursor_;
    // Input ended the last wait: the next may run further ahead.
    bool inputArrived_ = false;
    // How long a question waits, from the terminal's first answer.
    int answerTimeoutMs_ = queryTimeoutMs;
    int startColumn_ = 1;
    int startRow_ = 1;
    bool interrupted_ = false;
    InputDecoder decoder_;
    std::uint64_t startNs_ = 0;
    std::uint64_t payUntilNs_ = 0;
    std::uint64_t lastReadNs_ = 0;
    Frame lastFrame_{};
    bool haveFrame_ = false;
    bool frameHeld_ = false; // lastFrame_ is not yet on the terminal
    bool frameWritten_ = false;
    std::uint64_t lastFrameWriteNs_ = 0; // real time
    bool stdoutIsConsole_ = false;
    bool mouse_ = false;
    bool tooSmall_ = false;
    bool sizeUnchecked_ = true;
    bool gone_ = false;
    bool finished_ = false;
    bool started_ = false;
};

TerminalBackend& TerminalBackend::terminal() {
    // Never destroyed: static destructors that run after ours still reach
    // the machine, and through it this back end.
    static TerminalBackend* const instance = new TerminalBackend();
    return *instance;
}

} // namespace

Backend& backend() {
    return TerminalBackend::terminal();
}
