// The window machine under Xvfb: its picture against the headless machine's
// picture of the same moment, dot for dot; the keyboard and the mouse by
// synthetic input (xdotool, through the XTEST extension); a whole courier
// application typed in; closing the window as Ctrl+Break.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/courier_example.h"
#include "tests/support/whole_run.h"
#include "tests/window/xvfb.h"
#include "tools/png_file.h"

// Xlib last: its macros (CursorShape, None, Status) would rename the
// machine's own names in the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels; // 0xRRGGBB
    bool operator==(const Picture&) const = default;
};

Picture fromPng(const std::string& bytes) {
    RgbImage image(0, 0);
    Picture p;
    if (!readPng(bytes, image)) {
        return p;
    }
    p.width = image.width;
    p.height = image.height;
    for (std::size_t i = 0; i + 2 < image.pixels.size(); i += 3) {
        p.pixels.push_back(static_cast<std::uint32_t>(image.pixels[i]) << 16 |
                           image.pixels[i + 1] << 8 | image.pixels[i + 2]);
    }
    return p;
}

// The headless machine's picture at the end of `script`.
Picture headlessPicture(const std::string& script, const char* mouse) {
    RunOptions options;
    options.script = script + "picture expected.png\nbreak\n";
    options.mouse = mouse;
    const WholeRun run = runWholeProgram(options);
    const auto file = run.files.find("expected.png");
    return file == run.files.end() ? Picture{} : fromPng(file->second);
}

// zorvapp-window at 1 window pixel a dot, in a directory of its own.
class WindowProgram {
  public:
    WindowProgram(const Xvfb& x, const char* mouse) {
        char pattern[] = "/tmp/zorvwin-XXXXXX";
        dir_ = mkdtemp(pattern) ? pattern : "";
        pid_ = fork();
        if (pid_ == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (chdir(dir_.c_str()) != 0) {
                _exit(120);
            }
            setenv("DISPLAY", x.name().c_str(), 1);
            setenv("ZORVAPP_MOUSE", mouse, 1);
            // Under the sanitizers: SDL's host libraries (D-Bus, the modules
            // it loads and unloads) leave allocations at exit that are not
            // ours; the program's own code is leak-checked on the headless
            // machine.
            setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
            // Standard output is the window's console, not a pipe of the test's.
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            execl(ZORVAPP_WINDOW_PATH, ZORVAPP_WINDOW_PATH, "--scale", "1", "--square-pixels",
                  static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    ~WindowProgram() {
        if (pid_ > 0 && !exited_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        std::system(("rm -rf " + dir_).c_str());
    }
    // The exit status, or -1 when it has not ended within `timeout`.
    int waitForExit(std::chrono::milliseconds timeout) {
        const auto end = Clock::now() + timeout;
        while (Clock::now() < end) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                exited_ = true;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(20ms);
        }
        return -1;
    }
    std::string file(const std::string& name) const {
        std::ifstream in(dir_ + "/" + name, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }

  private:
    std::string dir_;
    pid_t pid_ = -1;
    bool exited_ = false;
};

class WindowMachine : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* tool : {"Xvfb", "xdotool"}) {
            if (!onPath(tool)) {
                GTEST_SKIP() << tool << " is not installed (make test installs xvfb and xdotool)";
            }
        }
        x_ = std::make_unique<Xvfb>();
        display_ = x_->name().empty() ? nullptr : XOpenDisplay(x_->name().c_str());
        if (display_ == nullptr) {
            GTEST_SKIP() << "Xvfb did not start";
        }
    }
    void TearDown() override {
        if (display_ != nullptr) {
            XCloseDisplay(display_);
        }
    }

    // xdotool with the arguments, on our display.
    void xdotool(const std::string& args) {
        const std::string command = "DISPLAY=" + x_->name() + " xdotool " + args;
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }

    Window findWindow() {
        const auto end = Clock::now() + 10s;
        while (Clock::now() < end) {
            const std::string command =
                "DISPLAY=" + x_->name() + " xdotool search --name '^zorvapp$'";
            if (std::FILE* p = popen(command.c_str(), "r")) {
                unsigned long id = 0;
                const bool found = std::fscanf(p, "%lu", &id) == 1;
                pclose(p);
                if (found) {
                    return static_cast<Window>(id);
                }
            }
            std::this_thread::sleep_for(50ms);
        }
        return 0;
    }

    Picture screenshot(Window w, int width, int height) {
        Picture p;
        XImage* image = XGetImage(display_, w, 0, 0, width, height, AllPlanes, ZPixmap);
        if (image == nullptr) {
            return p;
        }
        p.width = width;
        p.height = height;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                p.pixels.push_back(static_cast<std::uint32_t>(XGetPixel(image, x, y)) & 0xFFFFFF);
            }
        }
        XDestroyImage(image);
        return p;
    }

    // Waits until the window shows exactly `expected`; says how far off the
    // last look was when it never does.
    ::testing::AssertionResult showsExactly(Window w, const Picture& expected,
                                            std::chrono::milliseconds timeout = 10s) {
        if (expected.pixels.empty()) {
            return ::testing::AssertionFailure() << "no expected picture";
        }
        Picture shown;
        const auto end = Clock::now() + timeout;
        while (Clock::now() < end) {
            shown = screenshot(w, expected.width, expected.height);
            if (shown == expected) {
                return ::testing::AssertionSuccess();
            }
            std::this_thread::sleep_for(50ms);
        }
        std::size_t differing = 0, first = 0;
        for (std::size_t i = 0; i < expected.pixels.size() && i < shown.pixels.size(); ++i) {
            if (shown.pixels[i] != expected.pixels[i] && differing++ == 0) {
                first = i;
            }
        }
        return ::testing::AssertionFailure()
               << differing << " dots differ, the first at (" << first % expected.width << ", "
               << first / expected.width << ")";
    }

    // A run that ends by itself leaves its last picture in the window, the
    // title saying so, until a key: this waits for that, checks that the
    // program holds on, and presses the key.
    ::testing::AssertionResult heldUntilAKey(Window w, WindowProgram& program) {
        const auto end = Clock::now() + 15s;
        for (;;) {
            char* name = nullptr;
            const bool named = XFetchName(display_, w, &name) != 0 && name != nullptr;
            const bool ended = named && std::string(name).find("ended") != std::string::npos;
            if (named) {
                XFree(name);
            }
            if (ended) {
                break;
            }
            if (Clock::now() >= end) {
                return ::testing::AssertionFailure() << "the title never said the run had ended";
            }
            std::this_thread::sleep_for(50ms);
        }
        if (program.waitForExit(300ms) != -1) {
            return ::testing::AssertionFailure() << "the window did not stay";
        }
        xdotool("windowfocus --sync " + std::to_string(w) + " key space");
        return ::testing::AssertionSuccess();
    }

    // What a window manager sends when the window's close button is used.
    void closeWindow(Window w) {
        Display* d = display_;
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = w;
        e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
        e.xclient.format = 32;
        e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
        e.xclient.data.l[1] = CurrentTime;
        XSendEvent(d, w, False, NoEventMask, &e);
        XFlush(d);
    }

    std::unique_ptr<Xvfb> x_;
    Display* display_ = nullptr;
};

// The menu once faded in, then with the highlight moved by a key: the same
// dots as the headless machine's pictures.
TEST_F(WindowMachine, PictureIsTheHeadlessPictureDotForDot) {
    const Picture title = headlessPicture("wait 3000\n", "none");
    const Picture coder = headlessPicture("wait 3000\next 80\nwait 100\n", "none");
    ASSERT_EQ(title.width, 720);
    WindowProgram program(*x_, "none");
    const Window w = findWindow();
    ASSERT_NE(w, 0u);
    EXPECT_TRUE(showsExactly(w, title));
    xdotool("windowfocus --sync " + std::to_string(w) + " key Down");
    EXPECT_TRUE(showsExactly(w, coder));
    xdotool("key Escape Page_Down Return");
    EXPECT_TRUE(heldUntilAKey(w, program));
    EXPECT_EQ(program.waitForExit(15s), 0);
}

// A PS/2 mouse: the motion goes through the driver's ratio (8 mickeys to 8
// dots across, 16 to 8 down) and a release over "quit" chooses it.
TEST_F(WindowMachine, MouseMovesByMickeysAndClicksTheMenu) {
    const Picture start = headlessPicture("wait 3000\n", "ps2");
    const Picture moved = headlessPicture("wait 3000\nmouse 360 72\nwait 100\n", "ps2");
    WindowProgram program(*x_, "ps2");
    const Window w = findWindow();
    ASSERT_NE(w, 0u);
    EXPECT_TRUE(showsExactly(w, start)); // the cursor at 320, 96
    // 40 mickeys right, 40 up, the first motion since the start (slower than
    // the double-speed threshold): 40 dots right, 20 up, to the cell 360, 72.
    xdotool("mousemove_relative -- 40 -40");
    EXPECT_TRUE(showsExactly(w, moved));
    // 70 mickeys in one report, faster than the threshold's 64 a second
    // however long after the last: doubled, 140 dots right and 8 down, to
    // 500, 80 in the quit row.
    xdotool("mousemove_relative -- 70 8");
    EXPECT_TRUE(showsExactly(w, headlessPicture("wait 3000\nmouse 500 80\nwait 100\n", "ps2")));
    xdotool("click 1");
    EXPECT_TRUE(heldUntilAKey(w, program));
    EXPECT_EQ(program.waitForExit(15s), 0);
}

const std::string courierFile = courierExampleFile("kryozorv!x");

// The keys that the terminal's run of the courier example sends, typed into
// the window: Enter after each answer (xdotool's type takes the rest of its
// command line as text, so each answer is one call). The keyboard buffer
// holds what comes before the form reads it.
const char* const courierAnswers[] = {"qz", "3035550187", "ref one", "ref two", "kryo@zorv",
                                      "",   "",           "see you", "line a",  "line b",
                                      "",   "",           "",        ""};

TEST_F(WindowMachine, CourierApplicationTypedIntoTheWindowWritesTheTerminalsFile) {
    WindowProgram program(*x_, "none");
    const Window w = findWindow();
    ASSERT_NE(w, 0u);
    EXPECT_TRUE(showsExactly(w, headlessPicture("wait 3000\n", "none")));
    xdotool("windowfocus --sync " + std::to_string(w) + " key Down Down Return");
    xdotool("type --delay 20 kryo");
    xdotool("key Tab");
    xdotool("type x");
    xdotool("key Return");
    for (const char* answer : courierAnswers) {
        if (*answer != '\0') {
            xdotool(std::string("type --delay 20 '") + answer + "'");
        }
        xdotool("key Return");
    }
    EXPECT_TRUE(heldUntilAKey(w, program));
    EXPECT_EQ(program.waitForExit(20s), 0);
    EXPECT_EQ(program.file("qz-ZORV.APP"), courierFile);
}

// Closing the window mid-form ends the run as Ctrl+Break does: status 130,
// the answers given so far on disk.
TEST_F(WindowMachine, ClosingTheWindowIsCtrlBreak) {
    WindowProgram program(*x_, "none");
    const Window w = findWindow();
    ASSERT_NE(w, 0u);
    EXPECT_TRUE(showsExactly(w, headlessPicture("wait 3000\n", "none")));
    xdotool("windowfocus --sync " + std::to_string(w) + " key Down Down Return");
    for (const char* answer : {"kryo", "qz", "3035550187"}) {
        xdotool(std::string("type --delay 20 ") + answer);
        xdotool("key Return");
    }
    const auto end = Clock::now() + 10s;
    // The next field's label goes to the file as the field starts.
    while (program.file("qz-ZORV.APP").find("user refs") == std::string::npos &&
           Clock::now() < end) {
        std::this_thread::sleep_for(50ms);
    }
    closeWindow(w);
    EXPECT_EQ(program.waitForExit(10s), 130);
    EXPECT_EQ(program.file("qz-ZORV.APP"), "zorv application: kryo (courier)\r\n"
                                           "phone number: 3035550187\r\n"
                                           "user refs[001]: ");
}

// Started where there is no desktop (a plain console, ssh without X), the
// window machine says so and ends, instead of running unseen where no key
// can reach it.
TEST(WindowMachineWithoutDisplay, SaysSoAndEnds) {
    const std::string command =
        "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "
        "ASAN_OPTIONS=detect_leaks=0 timeout 10 " ZORVAPP_WINDOW_PATH " 2>&1 >/dev/null </dev/null";
    FILE* p = popen(command.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string said;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, p) != nullptr) {
        said += buffer;
    }
    const int status = pclose(p);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1) << said;
    EXPECT_NE(said.find("zorvapp-window: cannot open a window: no display"), std::string::npos)
        << said;
}

} // namespace
