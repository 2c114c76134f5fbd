// The window machine at rest: zorvapp-window on an Xvfb of its own, first
// in the mouse menu (a PS/2 mouse loaded, the program polling), then in the
// courier form's first field (the spinner turning, the cursor blinking),
// left alone each time; its CPU time over the window from
// /proc/PID/task/*/schedstat (every thread: SDL's and the GL driver's too),
// as a share of one core, its wakeups a second and its threads. Then key to
// screen in that field: a key pressed through XTEST until its echo (or,
// for Backspace, the dot it leaves) is in the window, read back from the X
// server.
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
#include "platform/window/picture_fit.h"
#include "tests/window/xvfb.h"

// Xlib last: its macros (None, Status) would rename names in the headers
// above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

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

// The handle field's first cell (column, row from 0) in the courier form.
constexpr int handleColumn = 11;
constexpr int handleRow = 10;
constexpr int echoKeys = 40;

// What the window shows inside one text cell (its edges left out, so that
// the scaling's rounding does not matter).
class CellLook {
  public:
    CellLook(Display* d, Window w) : display_(d), window_(w) {
        XWindowAttributes a{};
        XGetWindowAttributes(d, w, &a);
        placement_ = fitPicture(Area{a.width, a.height}, pictureAspect(textDisplaySize, false));
    }
    std::vector<unsigned long> at(int column, int row) const {
        const Placement& p = placement_;
        const int x0 = p.x + (column * 9 + 1) * p.width / 720;
        const int x1 = p.x + (column * 9 + 8) * p.width / 720;
        const int y0 = p.y + (row * 16 + 1) * p.height / 400;
        const int y1 = p.y + (row * 16 + 15) * p.height / 400;
        std::vector<unsigned long> pixels;
        XImage* image = XGetImage(display_, window_, x0, y0, static_cast<unsigned>(x1 - x0),
                                  static_cast<unsigned>(y1 - y0), AllPlanes, ZPixmap);
        if (image == nullptr) {
            return pixels;
        }
        for (int y = 0; y < y1 - y0; ++y) {
            for (int x = 0; x < x1 - x0; ++x) {
                pixels.push_back(XGetPixel(image, x, y));
            }
        }
        XDestroyImage(image);
        return pixels;
    }

  private:
    Display* display_;
    Window window_;
    Placement placement_{};
};

void press(Display* d, KeySym key) {
    const KeyCode code = XKeysymToKeycode(d, key);
    XTestFakeKeyEvent(d, code, True, 0);
    XTestFakeKeyEvent(d, code, False, 0);
    XFlush(d);
}

using Clock = std::chrono::steady_clock;

// Milliseconds from the key until `column`, `row` shows `expected`; -1 when
// it never does within a second.
double keyToScreen(Display* d, const CellLook& look, KeySym key, int column, int row,
                   const std::vector<unsigned long>& expected) {
    const auto start = Clock::now();
    press(d, key);
    while (Clock::now() - start < std::chrono::seconds(1)) {
        if (look.at(column, row) == expected) {
            return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        }
    }
    return -1;
}

// Letters typed and rubbed out in the handle field: the letter's cell, then
// the next cell's dot, each seen from the X server.
bool measureEcho(const std::string& display, pid_t pid) {
    Display* d = XOpenDisplay(display.c_str());
    if (d == nullptr) {
        return false;
    }
    unsigned long id = 0;
    const std::string search = "DISPLAY=" + display + " xdotool search --name '^zorvapp'";
    if (std::FILE* p = popen(search.c_str(), "r")) {
        if (std::fscanf(p, "%lu", &id) != 1) {
            id = 0;
        }
        pclose(p);
    }
    bool ok = id != 0;
    if (ok) {
        const CellLook look(d, static_cast<Window>(id));
        const auto settle = [] { std::this_thread::sleep_for(std::chrono::milliseconds(300)); };
        press(d, XK_x);
        settle();
        const std::vector<unsigned long> letter = look.at(handleColumn, handleRow);
        press(d, XK_BackSpace);
        settle();
        const std::vector<unsigned long> dot = look.at(handleColumn + 1, handleRow);
        std::vector<double> typed, rubbed;
        for (int i = 0; i < echoKeys && ok; ++i) {
            const double t = keyToScreen(d, look, XK_x, handleColumn, handleRow, letter);
            std::this_thread::sleep_for(std::chrono::milliseconds(20 + i * 7 % 30));
            const double b = keyToScreen(d, look, XK_BackSpace, handleColumn + 1, handleRow, dot);
            std::this_thread::sleep_for(std::chrono::milliseconds(20 + i * 11 % 30));
            ok = t >= 0 && b >= 0 && waitpid(pid, nullptr, WNOHANG) == 0;
            typed.push_back(t);
            rubbed.push_back(b);
        }
        if (ok) {
            process_stats::printLatency("form field, key to echo in the window", typed);
            process_stats::printLatency("form field, Backspace to the dot in the window", rubbed);
        } else {
            std::fprintf(stderr, "window_idle: an echo never showed in the window\n");
        }
    }
    XCloseDisplay(d);
    return ok;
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
    if (ok) {
        ok = measureEcho(x.name(), pid);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    std::system((std::string("rm -rf ") + dir).c_str());
    return ok ? 0 : 1;
}
