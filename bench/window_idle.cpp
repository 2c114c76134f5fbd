// The window machine at rest: zorvapp-window on an Xvfb of its own, in the
// mouse menu (a PS/2 mouse loaded, the program polling), left alone; its
// CPU time over 10 s from /proc/PID/schedstat, as a share of one core, and
// its wakeups a second.
//
//   window_idle path/to/zorvapp-window [seconds]
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "bench/process_stats.h"
#include "tests/window/xvfb.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s path/to/zorvapp-window [seconds]\n", argv[0]);
        return 2;
    }
    const double seconds = argc > 2 ? std::atof(argv[2]) : 10.0;
    if (!onPath("Xvfb")) {
        std::fprintf(stderr, "window_idle: Xvfb is not installed (apt-get install xvfb)\n");
        return 1;
    }
    Xvfb x;
    if (x.name().empty()) {
        std::fprintf(stderr, "window_idle: Xvfb did not start\n");
        return 1;
    }
    char program[PATH_MAX];
    if (realpath(argv[1], program) == nullptr) {
        std::fprintf(stderr, "window_idle: no program at %s\n", argv[1]);
        return 1;
    }
    char dir[] = "/tmp/zorvidle-XXXXXX";
    if (mkdtemp(dir) == nullptr) {
        return 1;
    }
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir) != 0) {
            _exit(120);
        }
        setenv("DISPLAY", x.name().c_str(), 1);
        setenv("ZORVAPP_MOUSE", "ps2", 1);
        const int null = open("/dev/null", O_WRONLY); // the mouse report
        dup2(null, 1);
        execl(program, program, static_cast<char*>(nullptr));
        _exit(127);
    }
    // The fade in, then the menu's loop on its own.
    std::this_thread::sleep_for(std::chrono::seconds(4));
    const process_stats::Sample before = process_stats::sample(pid);
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const process_stats::Sample after = process_stats::sample(pid);
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const bool ended = waitpid(pid, nullptr, WNOHANG) == pid;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    rmdir(dir);
    if (ended || !before.alive || !after.alive) {
        std::fprintf(stderr, "window_idle: the program ended early\n");
        return 1;
    }
    const double busy = static_cast<double>(after.runNs - before.runNs) / 1e9;
    std::printf("mouse menu at rest over %.1f s: %.3f CPU s, %.2f %% of a core, %.1f wakeups/s\n",
                wall, busy, 100.0 * busy / wall,
                static_cast<double>(after.wakeups - before.wakeups) / wall);
    return 0;
}
