// The terminal machine measured through a pseudo-terminal: what the mouse
// menu's polling loop costs the host while nobody touches anything (CPU
// seconds per wall second over 3 s), and how long a key takes to reach the
// screen (write to the pty until libvterm shows the highlight moved).
// Usage: terminal_idle [path to zorvapp]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "tests/terminal/pty_session.h"

namespace {

using Clock = std::chrono::steady_clock;

bool menuShown(VtScreen& vt) {
    const VtScreen::Cell c = vt.cell(55, 8);
    return vt.rowText(11).find("(quit") != std::string::npos && c.background == 0xAA00AA;
}

bool highlighted(VtScreen& vt, int row) {
    return vt.cell(55, row).background == 0xAA00AA;
}

// utime + stime of `pid`, in seconds.
double cpuSeconds(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    std::istringstream fields(line.substr(line.rfind(')') + 2));
    std::string field;
    unsigned long utime = 0, stime = 0;
    for (int i = 3; fields >> field; ++i) {
        if (i == 14)
            utime = std::stoul(field);
        if (i == 15) {
            stime = std::stoul(field);
            break;
        }
    }
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

void report(const char* what, std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    std::printf("%s: median %.2f ms, 90th percentile %.2f ms, max %.2f ms (%zu keys)\n", what,
                ms[ms.size() / 2], ms[ms.size() * 9 / 10], ms.back(), ms.size());
}

} // namespace

int main(int argc, char** argv) {
    const std::string program = argc > 1 ? argv[1] : "./zorvapp";
    PtySession::Options options;
    options.environment = {{"TERM", "xterm-256color"}, {"COLORTERM", "truecolor"}};
    {
        const auto started = Clock::now();
        PtySession s(program, options);
        if (!s.waitFor(menuShown, 20000)) {
            std::fprintf(stderr, "the menu did not come up\n");
            return 1;
        }
        // Two fades of 256 steps of 1025 port writes at 1 us, and 400 ms between.
        std::printf("start to menu in its colours: %.3f s (two fades and the pause: 0.925 s)\n",
                    std::chrono::duration<double>(Clock::now() - started).count());
        // Let the start settle, then watch the polling loop alone.
        s.waitFor([](VtScreen&) { return false; }, 300);
        const double cpuBefore = cpuSeconds(s.pid());
        const auto wallBefore = Clock::now();
        s.waitFor([](VtScreen&) { return false; }, 3000);
        const double cpu = cpuSeconds(s.pid()) - cpuBefore;
        const double wall = std::chrono::duration<double>(Clock::now() - wallBefore).count();
        std::printf("mouse menu polling loop: %.3f CPU s per wall s over %.1f s\n", cpu / wall,
                    wall);

        // Down moves the highlight one row (wrapping at quit). The menu
        // redraws the old row at once and draws the new highlight on its next
        // pass, so the two may land in successive frames.
        std::vector<double> firstChange, newHighlight;
        int row = 8;
        for (int i = 0; i < 40; ++i) {
            const int next = row == 11 ? 8 : row + 1;
            const auto sent = Clock::now();
            s.send("\x1b[B");
            if (!s.waitFor([row](VtScreen& vt) { return !highlighted(vt, row); }, 2000))
                return 1;
            firstChange.push_back(
                std::chrono::duration<double, std::milli>(Clock::now() - sent).count());
            if (!s.waitFor([next](VtScreen& vt) { return highlighted(vt, next); }, 2000)) {
                std::fprintf(stderr, "the highlight did not move\n");
                return 1;
            }
            newHighlight.push_back(
                std::chrono::duration<double, std::milli>(Clock::now() - sent).count());
            row = next;
            // Gaps of 20 to 36 ms, so keys fall at every phase of the display interval.
            s.waitFor([](VtScreen&) { return false; }, 20 + (i * 7) % 17);
        }
        report("key to first change on screen, mouse menu (polling)", firstChange);
        report("key to the new highlight, mouse menu (polling)", newHighlight);
        s.send("\x03");
        s.waitForExit(5000);
    }
    {
        options.environment.push_back({"ZORVAPP_MOUSE", "none"});
        PtySession s(program, options);
        if (!s.waitFor(menuShown, 20000))
            return 1;
        std::vector<double> latencies;
        int row = 8;
        for (int i = 0; i < 20; ++i) {
            const int next = row == 11 ? 8 : row + 1;
            const auto sent = Clock::now();
            s.send("\x1b[B");
            // The first flash colour (dark grey on magenta) is the key's effect.
            if (!s.waitFor([next](VtScreen& vt) { return highlighted(vt, next); }, 2000))
                return 1;
            latencies.push_back(
                std::chrono::duration<double, std::milli>(Clock::now() - sent).count());
            row = next;
            s.waitFor([](VtScreen&) { return false; }, 150); // the flash runs its 90 ms
        }
        report("key to screen, keyboard menu (blocking read)", latencies);
        s.send("\x03");
        s.waitForExit(5000);
    }
    return 0;
}
