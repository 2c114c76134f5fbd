// The terminal machine measured through a pseudo-terminal, in the three
// states where it waits for the applicant: the mouse menu, the first form
// field (its spinner turning) and the keyboard menu. For each, left alone
// over a window: the share of a core it takes (/proc/PID/schedstat) and its
// wakeups (voluntary context switches); then the time from a key written to
// the pty until libvterm shows its effect; and the gaps between the frames
// that reach the terminal (the fade at start, the spinner).
// Usage: terminal_idle [path to zorvapp] [window s, 10]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <csignal>

#include <poll.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "bench/process_stats.h"
#include "tests/terminal/pty_session.h"

namespace {

using Clock = std::chrono::steady_clock;

bool menuShown(VtScreen& vt) {
    return vt.rowText(11).find("(quit") != std::string::npos &&
           vt.shownBackground(55, 8) == 0xAA00AA;
}

bool highlighted(VtScreen& vt, int row) {
    return vt.shownBackground(55, row) == 0xAA00AA;
}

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

void reportIdle(const char* state, PtySession& s, double windowSeconds) {
    const process_stats::Sample before = process_stats::sample(s.pid());
    const auto wallBefore = Clock::now();
    pause(s, static_cast<int>(windowSeconds * 1000));
    const process_stats::Sample after = process_stats::sample(s.pid());
    const double wall = std::chrono::duration<double>(Clock::now() - wallBefore).count();
    std::printf("%s, left alone %.1f s: %.3f %% of a core, %.1f wakeups/s\n", state, wall,
                static_cast<double>(after.runNs - before.runNs) / 1e7 / wall,
                static_cast<double>(after.wakeups - before.wakeups) / wall);
}

// Down moves the highlight one row (wrapping at quit). The menu redraws the
// old row at once and draws the new highlight on its next pass, so the two
// may land in successive frames.
bool menuLatency(PtySession& s, const char* name, bool bothChanges) {
    std::vector<double> firstChange, newHighlight;
    int row = 8;
    for (int i = 0; i < 40; ++i) {
        const int next = row == 11 ? 8 : row + 1;
        const auto sent = Clock::now();
        s.send("\x1b[B");
        if (!s.waitFor([row](VtScreen& vt) { return !highlighted(vt, row); }, 2000))
            return false;
        firstChange.push_back(msSince(sent));
        if (!s.waitFor([next](VtScreen& vt) { return highlighted(vt, next); }, 2000))
            return false;
        newHighlight.push_back(msSince(sent));
        row = next;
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

bool fieldLatency(PtySession& s) {
    std::vector<double> ms;
    for (int i = 0; i < 40; ++i) {
        const bool typing = i % 2 == 0;
        const auto sent = Clock::now();
        s.send(typing ? "x" : "\x7f");
        if (!s.waitFor(
                [typing](VtScreen& vt) {
                    return (vt.cell(fieldColumn, fieldRow).ch == U'x') == typing;
                },
                2000))
            return false;
        ms.push_back(msSince(sent));
        pause(s, 20 + (i * 7) % 17);
    }
    process_stats::printLatency("  key to screen, form field (a letter, Backspace)", ms);
    return true;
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

} // namespace

int main(int argc, char** argv) {
    const std::string program = argc > 1 ? argv[1] : "./zorvapp";
    const double window = argc > 2 ? std::atof(argv[2]) : 10.0;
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
        if (!fieldLatency(s)) {
            std::fprintf(stderr, "the typed letter did not show\n");
            return 1;
        }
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
    reportFloor(5, window);
    reportFloor(55, window);
    return 0;
}
