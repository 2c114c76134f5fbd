// The window machine at rest: zorvapp-window on an Xvfb of its own, first
// in the mouse menu (a PS/2 mouse loaded, the program polling), then in the
// courier form's first field (the cursor blinking), left alone each time;
// its CPU time over the window from /proc/PID/task/*/schedstat (every
// thread: SDL's and the GL driver's too), as a share of one core, its
// wakeups a second and its threads.
//
//   window_idle path/to/zorvapp-window [seconds]
#include <dirent.h>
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

namespace {

struct Threads {
    std::uint64_t runNs = 0;
    std::uint64_t wakeups = 0;
    int count = 0;
    bool alive = false;
};

// Every thread of `pid`, summed.
Threads sampleThreads(pid_t pid) {
    Threads t;
    const std::string dir = "/proc/" + std::to_string(pid) + "/task";
    DIR* d = opendir(dir.c_str());
    if (d == nullptr) {
        return t;
    }
    while (const dirent* e = readdir(d)) {
        if (e->d_name[0] == '.') {
            continue;
        }
        const process_stats::Sample s = process_stats::sample(std::atoi(e->d_name));
        if (s.alive) {
            t.runNs += s.runNs;
            t.wakeups += s.wakeups;
            ++t.count;
        }
    }
    closedir(d);
    t.alive = t.count > 0;
    return t;
}

// One state left alone for `seconds`; false when the program is gone.
bool measure(const char* state, pid_t pid, double seconds) {
    const Threads before = sampleThreads(pid);
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const Threads after = sampleThreads(pid);
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!before.alive || !after.alive || waitpid(pid, nullptr, WNOHANG) == pid) {
        std::fprintf(stderr, "window_idle: the program ended early\n");
        return false;
    }
    // A thread that ended between the samples takes its time with it: the
    // figure is then a little low, never high.
    const double busy = static_cast<double>(after.runNs - before.runNs) / 1e9;
    std::printf("%s at rest over %.1f s: %.3f CPU s, %.2f %% of a core, %.1f wakeups/s, "
                "%d threads\n",
                state, wall, busy, 100.0 * busy / wall,
                static_cast<double>(after.wakeups - before.wakeups) / wall, after.count);
    std::fflush(stdout);
    return true;
}

bool xdotool(const std::string& display, const std::string& args) {
    const std::string command = "DISPLAY=" + display + " xdotool " + args + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s path/to/zorvapp-window [seconds]\n", argv[0]);
        return 2;
    }
    const double seconds = argc > 2 ? std::atof(argv[2]) : 10.0;
    for (const char* tool : {"Xvfb", "xdotool"}) {
        if (!onPath(tool)) {
            std::fprintf(stderr,
                         "window_idle: %s is not installed (apt-get install xvfb xdotool)\n", tool);
            return 1;
        }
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
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        execl(program, program, static_cast<char*>(nullptr));
        _exit(127);
    }
    // The fade in, then the menu's loop on its own.
    std::this_thread::sleep_for(std::chrono::seconds(4));
    bool ok = measure("mouse menu", pid, seconds);
    // The courier form's first field: the menu's third entry.
    if (ok) {
        ok = xdotool(x.name(), "search --sync --name '^zorvapp' windowfocus --sync key Down Down "
                               "Return");
        if (!ok) {
            std::fprintf(stderr, "window_idle: xdotool could not reach the window\n");
        }
    }
    if (ok) {
        std::this_thread::sleep_for(std::chrono::seconds(2));
        ok = measure("form field", pid, seconds);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    std::system((std::string("rm -rf ") + dir).c_str());
    return ok ? 0 : 1;
}
