// The terminal machine under the faults it must survive, measured through a
// pseudo-terminal:
// - how long a termination signal takes to end the run (SIGTERM sent until
//   the process has exited, its terminal given back), in the first fade, in
//   the menu and in a form field;
// - what a paste of 1 MB and of 10 MB into a form field costs in memory
//   (peak RSS growth, /proc/PID/status VmHWM), and how long it takes to be
//   taken in whole (the Enter after it reaching the program).
// Usage: terminal_faults path/to/zorvapp [repeats]
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "bench/process_stats.h"
#include "tests/terminal/menu_screen.h"
#include "tests/terminal/pty_session.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

PtySession::Options options(const char* mouse) {
    PtySession::Options o;
    o.environment = {
        {"TERM", "xterm-256color"}, {"COLORTERM", "truecolor"}, {"ZORVAPP_MOUSE", mouse}};
    return o;
}

bool anythingDrawn(VtScreen& vt) {
    return vt.screenText().find_first_not_of(" \n") != std::string::npos;
}

bool courierForm(VtScreen& vt) {
    return vt.rowText(9).find("(courier application):") != std::string::npos;
}

double msSince(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// Starts the program and brings it to `stage`: 0 the first fade, 1 the
// menu, 2 the courier form's first field.
bool bringTo(PtySession& s, int stage) {
    if (!s.waitFor(stage == 0 ? anythingDrawn : menuShown, 20000))
        return false;
    if (stage == 2) {
        s.send("\x1b[B\x1b[B\r");
        return s.waitFor(courierForm, 20000);
    }
    return true;
}

void terminationLatency(const std::string& program, int repeats) {
    const char* stages[] = {"in the first fade", "in the menu", "in a form field"};
    for (int stage = 0; stage < 3; ++stage) {
        std::vector<double> ms;
        for (int i = 0; i < repeats; ++i) {
            PtySession s(program, options(stage == 1 ? "ps2" : "none"));
            if (!bringTo(s, stage))
                continue;
            const auto sent = Clock::now();
            s.signal(SIGTERM);
            if (s.waitForExit(20000))
                ms.push_back(msSince(sent));
        }
        const std::string what = std::string("SIGTERM to exit ") + stages[stage];
        const process_stats::Spread sp = process_stats::spread(ms);
        std::printf("%s: median %.2f ms, 90th percentile %.2f ms, max %.2f ms (%zu runs)\n",
                    what.c_str(), sp.median, sp.p90, sp.max, ms.size());
    }
}

void pasteCost(const std::string& program, std::size_t bytes) {
    const fs::path dir = fs::temp_directory_path() / ("zorvbench-" + std::to_string(getpid()));
    fs::create_directories(dir);
    const fs::path previous = fs::current_path();
    fs::current_path(dir);
    {
        PtySession s(program, options("none"));
        if (!bringTo(s, 2)) {
            std::printf("paste: the form did not come up\n");
            return;
        }
        const std::uint64_t before = process_stats::fieldOf(s.pid(), "status", "VmHWM:");
        std::string paste = "\x1b[200~";
        for (std::size_t i = 0; i < bytes; ++i)
            paste += static_cast<char>('a' + i % 26);
        paste += "\x1b[201~\rqz\r";
        const auto start = Clock::now();
        s.send(paste);
        // The Enter after the paste ended the handle, and the abbreviation
        // made the file: the whole paste was taken in.
        s.waitFor([&](VtScreen&) { return fs::exists(dir / "qz-ZORV.APP"); }, 600000);
        const double took = msSince(start);
        const std::uint64_t after = process_stats::fieldOf(s.pid(), "status", "VmHWM:");
        std::printf("paste of %zu KB into a field: taken in %.0f ms (%.1f MB/s); peak RSS %llu KB "
                    "before, %llu KB after (+%llu KB)\n",
                    bytes / 1024, took, bytes / 1048576.0 / (took / 1000.0),
                    static_cast<unsigned long long>(before), static_cast<unsigned long long>(after),
                    static_cast<unsigned long long>(after - before));
        s.signal(SIGTERM);
        s.waitForExit(20000);
    }
    fs::current_path(previous);
    fs::remove_all(dir);
}

} // namespace

int main(int argc, char** argv) {
    const std::string program = fs::absolute(argc > 1 ? argv[1] : "build/zorvapp").string();
    const int repeats = argc > 2 ? std::atoi(argv[2]) : 10;
    terminationLatency(program, repeats);
    pasteCost(program, 1 << 20);
    pasteCost(program, 10 << 20);
    return 0;
}
