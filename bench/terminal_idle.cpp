// The terminal machine measured through a pseudo-terminal, in the three
// states where it waits for the applicant: the mouse menu, the first form
// field (its spinner turning) and the keyboard menu. For each, left alone
// over a window: the share of a core it takes (/proc/PID/schedstat) and its
// wakeups (voluntary context switches); then the time from a key written to
// the pty until libvterm shows its effect; and the gaps between the frames
// that reach the terminal (the fade at start, the spinner). Beside it, in the
// same run: `dialog --inputbox` typed into the same way (key to echo), and
// this machine's floor, a process that only waits (a ppoll every 5 ms and
// every 55 ms) and one that waits and writes a 4-byte frame to a pty every
// display interval, as the form field's spinner does.
// Usage: terminal_idle [path to zorvapp] [window s, 10] [path to dialog, /usr/bin/dialog]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <csignal>

#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "bench/frame_floor.h"
#include "bench/process_stats.h"
#include "tests/terminal/menu_screen.h"
#include "tests/terminal/pty_session.h"

namespace {

using Clock = std::chrono::steady_clock;

// The handle field's first cell, where the spinner turns and a typed
// character lands.
constexpr int fieldColumn = 12, fieldRow = 11;

bool spinnerShown(VtScreen& vt) {
    const char32_t ch = vt.cell(fieldColumn, fieldRow).ch;
    return ch == U'|' || ch == U'%' || ch == U'-' || ch == U'\\';
}

double msSince(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

void pause(PtySession& s, int ms) {
    s.waitFor([](VtScreen&) { return false; }, ms);
}

// Output chunks that arrive within a millisecond of the one before belong to
// one frame (a large frame crosses the pty in several reads).
class FrameTimes {
  public:
    void attach(PtySession& s) {
        s.onOutput = [this](std::size_t) {
            const auto now = Clock::now();
            if (any_ && now - last_ > std::chrono::milliseconds(1))
                gaps_.push_back(std::chrono::duration<double, std::milli>(now - start_).count());
            if (!any_ || now - last_ > std::chrono::milliseconds(1))
                start_ = now;
            any_ = true;
            last_ = now;
        };
    }
    void detach(PtySession& s) { s.onOutput = nullptr; }
    void clear() {
        gaps_.clear();
        any_ = false;
    }
    void report(const char* what) const {
        if (gaps_.empty()) {
            std::printf("  frames, %s: fewer than two\n", what);
            return;
        }
        int close = 0;
        for (double g : gaps_)
            close += g < 16.0 ? 1 : 0;
        const process_stats::Spread s = process_stats::spread(gaps_);
        std::printf("  frames, %s: %zu gaps, least %.2f ms, median %.2f ms; %d under 16 ms\n", what,
                    gaps_.size(), s.min, s.median, close);
    }

  private:
    bool any_ = false;
    Clock::time_point start_, last_;
    std::vector<double> gaps_;
};

// Share of a core, wakeups a second and the time on a CPU per wakeup.
void printUse(const char* what, const process_stats::Sample& before,
              const process_stats::Sample& after, double wall) {
    const double share = static_cast<double>(after.runNs - before.runNs) / 1e9 / wall;
    const double wakeups = static_cast<double>(after.wakeups - before.wakeups) / wall;
    std::printf("%s: %.3f %% of a core, %.1f wakeups/s, %.1f us each\n", what, share * 100, wakeups,
                wakeups > 0 ? share * 1e6 / wakeups : 0.0);
}

void reportIdle(const char* state, PtySession& s, double windowSeconds) {
    const process_stats::Sample before = process_stats::sample(s.pid());
    const auto wallBefore = Clock::now();
    pause(s, static_cast<int>(windowSeconds * 1000));
    const process_stats::Sample after = process_stats::sample(s.pid());
    const double wall = std::chrono::duration<double>(Clock::now() - wallBefore).count();
    char what[128];
    std::snprintf(what, sizeof what, "%s, left alone %.1f s", state, wall);
    printUse(what, before, after, wall);
}

// Down moves the highlight one row (wrapping at quit). The menu redraws the
// old row at once and draws the new highlight on its next pass, so the two
// may land in successive frames.
bool menuLatency(PtySession& s, const char* name, bool bothChanges) {
    std::vector<double> firstChange, newHighlight;
    int item = Artist;
    for (int i = 0; i < 40; ++i) {
        const int next = item == Quit ? Artist : item + 1;
        const auto sent = Clock::now();
        s.send("\x1b[B");
        if (!s.waitFor([item](VtScreen& vt) { return !highlightedRow(vt, item); }, 2000))
            return false;
        firstChange.push_back(msSince(sent));
        if (!s.waitFor([next](VtScreen& vt) { return highlightedRow(vt, next); }, 2000))
            return false;
        newHighlight.push_back(msSince(sent));
        item = next;
        // Gaps of 20 to 36 ms, so keys fall at every phase of the display
        // interval; the keyboard menu's flash runs its 90 ms first.
        pause(s, (bothChanges ? 20 : 150) + (i * 7) % 17);
    }
    process_stats::printLatency((std::string("  key to first change, ") + name).c_str(),
                                firstChange);
    if (bothChanges)
        process_stats::printLatency((std::string("  key to the new highlight, ") + name).c_str(),
                                    newHighlight);
    return true;
}

// A letter, then Backspace, 40 keys: the time until the cell at (column,
// row) shows the letter and then no longer does. Empty when it never did.
std::vector<double> typingLatencies(PtySession& s, int column, int row) {
    std::vector<double> ms;
    for (int i = 0; i < 40; ++i) {
        const bool typing = i % 2 == 0;
        const auto sent = Clock::now();
        s.send(typing ? "x" : "\x7f");
        if (!s.waitFor([=](VtScreen& vt) { return (vt.cell(column, row).ch == U'x') == typing; },
                       2000))
            return {};
        ms.push_back(msSince(sent));
        pause(s, 20 + (i * 7) % 17);
    }
    return ms;
}

// `dialog --inputbox` on a pty of the same size, typed into the same way:
// the peer for key to echo. Its cursor waits in the input field.
std::vector<double> dialogLatencies(const std::string& dialog) {
    if (access(dialog.c_str(), X_OK) != 0) {
        std::printf("dialog --inputbox: %s not found (apt-get install dialog)\n", dialog.c_str());
        return {};
    }
    PtySession::Options options;
    options.environment = {{"TERM", "xterm-256color"}};
    options.arguments = {"--inputbox", "Handle", "8", "40"};
    PtySession s(dialog, options);
    if (!s.waitFor([](VtScreen& vt) { return vt.screenText().find("Handle") != std::string::npos; },
                   5000)) {
        std::printf("dialog --inputbox: its box did not come up\n");
        return {};
    }
    pause(s, 300);
    const int column = s.screen().cursorColumn(), row = s.screen().cursorRow();
    std::vector<double> ms = typingLatencies(s, column, row);
    if (ms.empty())
        std::printf("dialog --inputbox: the typed letter did not show\n");
    s.signal(SIGKILL);
    return ms;
}

// What a wakeup costs on this machine before the program does anything: a
// process that only ppolls a pipe with a timeout, as the program waits,
// watched the same way. The program's own waits cannot cost less.
void reportFloor(int intervalMs, double windowSeconds) {
    int fds[2];
    if (pipe(fds) != 0)
        return;
    const pid_t child = fork();
    if (child == 0) {
        pollfd p{fds[0], POLLIN, 0};
        const timespec interval{0, intervalMs * 1'000'000L};
        for (;;)
            ppoll(&p, 1, &interval, nullptr);
    }
    usleep(200'000);
    const process_stats::Sample before = process_stats::sample(child);
    const auto wallBefore = Clock::now();
    usleep(static_cast<useconds_t>(windowSeconds * 1e6));
    const process_stats::Sample after = process_stats::sample(child);
    const double wall = std::chrono::duration<double>(Clock::now() - wallBefore).count();
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    close(fds[0]);
    close(fds[1]);
    const double share = static_cast<double>(after.runNs - before.runNs) / 1e9 / wall;
    const double wakeups = static_cast<double>(after.wakeups - before.wakeups) / wall;
    std::printf(
        "floor, a bare ppoll every %d ms: %.3f %% of a core, %.1f wakeups/s, %.1f us each\n",
        intervalMs, share * 100, wakeups, wakeups > 0 ? share * 1e6 / wakeups : 0.0);
}

// The floor of a frame a display interval (bench/frame_floor.h) on a pty,
// read here as a terminal would. What the form field does can cost no less.
void reportFrameFloor(double windowSeconds) {
    int master = -1, slave = -1;
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0)
        return;
    const pid_t child = fork();
    if (child == 0) {
        close(master);
        frame_floor::run(slave);
    }
    close(slave);
    const auto drainFor = [master](double seconds) {
        const auto end = Clock::now() + std::chrono::duration<double>(seconds);
        char buffer[4096];
        while (Clock::now() < end) {
            pollfd p{master, POLLIN, 0};
            if (poll(&p, 1, 50) > 0 && read(master, buffer, sizeof buffer) < 0)
                return;
        }
    };
    drainFor(0.2);
    const process_stats::Sample before = process_stats::sample(child);
    const auto wallBefore = Clock::now();
    drainFor(windowSeconds);
    const process_stats::Sample after = process_stats::sample(child);
    const double wall = std::chrono::duration<double>(Clock::now() - wallBefore).count();
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    close(master);
    printUse("floor, a 4-byte pty write in every slot of 16.7 ms", before, after, wall);
}

} // namespace

int main(int argc, char** argv) {
    const std::string program = argc > 1 ? argv[1] : "./zorvapp";
    const double window = argc > 2 ? std::atof(argv[2]) : 10.0;
    const std::string dialog = argc > 3 ? argv[3] : "/usr/bin/dialog";
    std::vector<double> fieldMs;
    PtySession::Options options;
    options.environment = {{"TERM", "xterm-256color"}, {"COLORTERM", "truecolor"}};
    FrameTimes frames;
    {
        const auto started = Clock::now();
        PtySession s(program, options);
        frames.attach(s);
        if (!s.waitFor(menuShown, 20000)) {
            std::fprintf(stderr, "the menu did not come up\n");
            return 1;
        }
        frames.detach(s);
        // Two fades of 256 steps of 1025 port writes at 1 us, and 400 ms between.
        std::printf("start to menu in its colours: %.3f s (two fades and the pause: 0.925 s)\n",
                    std::chrono::duration<double>(Clock::now() - started).count());
        frames.report("the fades at start");
        pause(s, 300);
        reportIdle("mouse menu", s, window);
        if (!menuLatency(s, "mouse menu", true)) {
            std::fprintf(stderr, "the highlight did not move\n");
            return 1;
        }

        // Enter takes the highlighted role; every form starts with the handle.
        s.send("\r");
        if (!s.waitFor(spinnerShown, 5000)) {
            std::fprintf(stderr, "the form did not come up\n");
            return 1;
        }
        pause(s, 300);
        frames.clear();
        frames.attach(s);
        reportIdle("form field, spinner turning", s, window);
        frames.detach(s);
        frames.report("the spinner");
        fieldMs = typingLatencies(s, fieldColumn, fieldRow);
        if (fieldMs.empty()) {
            std::fprintf(stderr, "the typed letter did not show\n");
            return 1;
        }
        process_stats::printLatency("  key to screen, form field (a letter, Backspace)", fieldMs);
        s.send("\x03");
        s.waitForExit(5000);
    }
    {
        options.environment.push_back({"ZORVAPP_MOUSE", "none"});
        PtySession s(program, options);
        if (!s.waitFor(menuShown, 20000))
            return 1;
        pause(s, 300);
        reportIdle("keyboard menu", s, window);
        if (!menuLatency(s, "keyboard menu", false))
            return 1;
        s.send("\x03");
        s.waitForExit(5000);
    }
    const std::vector<double> dialogMs = dialogLatencies(dialog);
    if (!dialogMs.empty()) {
        process_stats::printLatency("dialog --inputbox, key to screen (a letter, Backspace)",
                                    dialogMs);
        std::printf("  form field's median over dialog's: %.1f times\n",
                    process_stats::spread(fieldMs).median / process_stats::spread(dialogMs).median);
    }
    reportFloor(5, window);
    reportFloor(55, window);
    reportFrameFloor(window);
    return 0;
}
