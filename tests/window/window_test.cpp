// The window machine under Xvfb: its picture against the headless machine's
// picture of the same moment, dot for dot; the keyboard and the mouse by
// synthetic input (xdotool, through the XTEST extension); a whole courier
// application typed in; closing the window as Ctrl+Break (and the failed
// request that can come with it at the end); standard output
// to a pipe; on a 1366x768 desktop with a window manager (openbox), its
// first size and the picture in a resized window; the X server killed under
// it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/window/display_loss.h"
#include "tests/support/courier_example.h"
#include "tests/support/whole_run.h"
#include "tests/window/xvfb.h"
#include "tools/png_file.h"

// Xlib last: its macros (CursorShape, None, Status) would rename the
// machine's own names in the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xfixes.h>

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

// The pictures of a field waiting for a key at the end of `script`: the
// spinner's four frames, each with the cursor in both blink phases, as the
// headless machine draws them over a whole cycle of both (the blink's 16
// refreshes and the spinner's four steps). The window shows whichever of
// them the spinner and the blink have come round to when it is looked at,
// and a machine starved of CPU may show only some of them for a long time.
std::vector<Picture> fieldPictures(const std::string& script, const char* mouse) {
    constexpr int looks = 64;
    constexpr int lookIntervalMs = 5; // under a spinner step, 320 ms in all
    RunOptions options;
    options.script = script;
    for (int i = 0; i < looks; ++i) {
        options.script += "picture look" + std::to_string(i) + ".png\nwait " +
                          std::to_string(lookIntervalMs) + "\n";
    }
    options.script += "break\n";
    options.mouse = mouse;
    const WholeRun run = runWholeProgram(options);
    std::vector<Picture> pictures;
    for (int i = 0; i < looks; ++i) {
        const auto file = run.files.find("look" + std::to_string(i) + ".png");
        if (file == run.files.end()) {
            return {};
        }
        Picture p = fromPng(file->second);
        if (std::find(pictures.begin(), pictures.end(), p) == pictures.end()) {
            pictures.push_back(std::move(p));
        }
    }
    return pictures;
}

// zorvapp-window (at 1 window pixel a dot unless told otherwise), in a
// directory of its own; what it says on standard error kept there.
const std::vector<std::string> dotForDot = {"--scale", "1", "--square-pixels"};

class WindowProgram {
  public:
    WindowProgram(const Xvfb& x, const char* mouse,
                  const std::vector<std::string>& args = dotForDot, bool stdoutToPipe = false) {
        char pattern[] = "/tmp/zorvwin-XXXXXX";
        dir_ = mkdtemp(pattern) ? pattern : "";
        int out[2] = {-1, -1};
        if (stdoutToPipe && pipe(out) != 0) {
            return;
        }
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
            const int null = open("/dev/null", O_WRONLY);
            dup2(stdoutToPipe ? out[1] : null, 1);
            const int err = open("stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(err, 2);
            std::vector<char*> argv{const_cast<char*>(ZORVAPP_WINDOW_PATH)};
            for (const std::string& a : args) {
                argv.push_back(const_cast<char*>(a.c_str()));
            }
            argv.push_back(nullptr);
            execv(ZORVAPP_WINDOW_PATH, argv.data());
            _exit(127);
        }
        if (stdoutToPipe) {
            close(out[1]);
            stdoutPipe_ = out[0]; // held open, never read
        }
    }
    ~WindowProgram() {
        if (pid_ > 0 && !exited_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (stdoutPipe_ >= 0) {
            close(stdoutPipe_);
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
    // What the program said on standard error, for a failure's message.
    std::string said() const { return "its standard error:\n" + file("stderr.txt"); }
    std::string file(const std::string& name) const {
        std::ifstream in(dir_ + "/" + name, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }

  private:
    std::string dir_;
    pid_t pid_ = -1;
    int stdoutPipe_ = -1;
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
        x_ = std::make_unique<Xvfb>(screen());
        display_ = x_->name().empty() ? nullptr : XOpenDisplay(x_->name().c_str());
        if (display_ == nullptr) {
            GTEST_SKIP() << "Xvfb did not start";
        }
        // A key is typed once however long the loaded machine takes between
        // xdotool's press and its release: the server repeats no key.
        XAutoRepeatOff(display_);
        XSync(display_, False);
    }
    virtual const char* screen() const { return "1600x1200x24"; }
    void TearDown() override {
        if (display_ != nullptr) {
            XCloseDisplay(display_);
            display_ = nullptr;
        }
    }

    // xdotool with the arguments, on our display.
    void xdotool(const std::string& args) {
        const std::string command = "DISPLAY=" + x_->name() + " xdotool " + args;
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }

    Window findWindow() {
        const auto end = Clock::now() + 30s;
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
        // A window not yet at that size is no picture (BadMatch), not the
        // end of the test: the look is made again.
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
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

    // Why no picture of `width` x `height` can be taken of the window: the
    // server gives one only of a window that is mapped, with all of that
    // rectangle inside it and on the screen.
    std::string whyNoPicture(Window w, int width, int height) {
        XWindowAttributes a{};
        int x = 0, y = 0;
        Window child = 0;
        if (XGetWindowAttributes(display_, w, &a) == 0 ||
            XTranslateCoordinates(display_, w, DefaultRootWindow(display_), 0, 0, &x, &y, &child) ==
                0) {
            return "the window is gone";
        }
        std::ostringstream s;
        s << "no picture of " << width << "x" << height << " could be taken: the window is "
          << (a.map_state == IsViewable ? "viewable" : "not viewable") << ", " << a.width << "x"
          << a.height << " at (" << x << ", " << y << ") on a "
          << DisplayWidth(display_, DefaultScreen(display_)) << "x"
          << DisplayHeight(display_, DefaultScreen(display_)) << " screen";
        return s.str();
    }

    // Waits until the window shows exactly `expected`; says how far off the
    // last look was when it never does.
    ::testing::AssertionResult showsExactly(Window w, const Picture& expected,
                                            std::chrono::milliseconds timeout = 30s) {
        return showsOneOf(w, {expected}, timeout);
    }

    // Waits until the window shows exactly one of `expected` (all of one
    // size); says how far off the last look was from the nearest when it
    // never does.
    ::testing::AssertionResult showsOneOf(Window w, const std::vector<Picture>& expected,
                                          std::chrono::milliseconds timeout = 30s) {
        if (expected.empty() || expected.front().pixels.empty()) {
            return ::testing::AssertionFailure() << "no expected picture";
        }
        const int width = expected.front().width, height = expected.front().height;
        Picture shown;
        const auto end = Clock::now() + timeout;
        while (Clock::now() < end) {
            shown = screenshot(w, width, height);
            if (std::find(expected.begin(), expected.end(), shown) != expected.end()) {
                return ::testing::AssertionSuccess();
            }
            std::this_thread::sleep_for(50ms);
        }
        if (const char* keep = std::getenv("ZORVAPP_TEST_SHOTS")) {
            // For a look at what was shown instead: ZORVAPP_TEST_SHOTS=dir.
            RgbImage image(shown.width, shown.height);
            for (std::size_t i = 0; i < shown.pixels.size(); ++i) {
                image.pixels[i * 3] = static_cast<std::uint8_t>(shown.pixels[i] >> 16);
                image.pixels[i * 3 + 1] = static_cast<std::uint8_t>(shown.pixels[i] >> 8);
                image.pixels[i * 3 + 2] = static_cast<std::uint8_t>(shown.pixels[i]);
            }
            static int n = 0;
            writePng(std::string(keep) + "/shown-" + std::to_string(++n) + ".png", image);
        }
        if (shown.pixels.empty()) {
            return ::testing::AssertionFailure() << whyNoPicture(w, width, height);
        }
        std::size_t fewest = SIZE_MAX, first = 0;
        for (const Picture& picture : expected) {
            std::size_t differing = 0, firstHere = 0;
            for (std::size_t i = 0; i < picture.pixels.size() && i < shown.pixels.size(); ++i) {
                if (shown.pixels[i] != picture.pixels[i] && differing++ == 0) {
                    firstHere = i;
                }
            }
            if (differing < fewest) {
                fewest = differing;
                first = firstHere;
            }
        }
        return ::testing::AssertionFailure()
               << fewest << " dots differ from the nearest of " << expected.size()
               << ", the first at (" << first % width << ", " << first / width << ")";
    }

    // A run that ends by itself leaves its last picture in the window, the
    // title saying so, until a key: this waits for that, checks that the
    // program holds on, and presses the key.
    ::testing::AssertionResult heldUntilAKey(Window w, WindowProgram& program) {
        const auto end = Clock::now() + 30s;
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
                return ::testing::AssertionFailure()
                       << "the title never said the run had ended; " << program.said();
            }
            std::this_thread::sleep_for(50ms);
        }
        if (program.waitForExit(300ms) != -1) {
            return ::testing::AssertionFailure() << "the window did not stay; " << program.said();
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

    std::vector<long> cardinals(Window w, Atom property, long most = 16) {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        std::vector<long> values;
        if (XGetWindowProperty(display_, w, property, 0, most, False, AnyPropertyType, &type,
                               &format, &count, &after, &data) == Success &&
            data != nullptr) {
            if (format == 32) {
                const long* v = reinterpret_cast<const long*>(data);
                values.assign(v, v + count);
            }
            XFree(data);
        }
        return values;
    }

    struct Geometry {
        int x = 0, y = 0, width = 0, height = 0;      // the window's inside, on the screen
        int left = 0, right = 0, top = 0, bottom = 0; // the manager's frame round it
    };
    Geometry geometry(Window w) {
        Geometry g;
        XWindowAttributes a{};
        Window child = 0;
        if (XGetWindowAttributes(display_, w, &a) == 0 ||
            XTranslateCoordinates(display_, w, DefaultRootWindow(display_), 0, 0, &g.x, &g.y,
                                  &child) == 0) {
            return g;
        }
        g.width = a.width;
        g.height = a.height;
        const std::vector<long> frame =
            cardinals(w, XInternAtom(display_, "_NET_FRAME_EXTENTS", False));
        if (frame.size() == 4) {
            g.left = static_cast<int>(frame[0]);
            g.right = static_cast<int>(frame[1]);
            g.top = static_cast<int>(frame[2]);
            g.bottom = static_cast<int>(frame[3]);
        }
        return g;
    }

    // Waits until the window's inside is `width` x `height` at (x, y) on the
    // screen.
    ::testing::AssertionResult placedAt(Window w, int x, int y, int width, int height) {
        const auto end = Clock::now() + 30s;
        for (;;) {
            const Geometry g = geometry(w);
            if (g.x == x && g.y == y && g.width == width && g.height == height) {
                return ::testing::AssertionSuccess();
            }
            if (Clock::now() >= end) {
                return ::testing::AssertionFailure()
                       << "the window is " << g.width << "x" << g.height << " at (" << g.x << ", "
                       << g.y << ")";
            }
            std::this_thread::sleep_for(20ms);
        }
    }

    // `picture` as it shows in a window of `width` x `height` at 4:3: as
    // large as fits, centred, black around it, each pixel the dot under its
    // centre.
    static Picture letterboxed(const Picture& picture, int width, int height) {
        int w = width, h = (width * 3 + 2) / 4;
        if (h > height) {
            h = height;
            w = (height * 4 + 1) / 3;
        }
        const int left = (width - w) / 2, top = (height - h) / 2;
        Picture p{width, height, std::vector<std::uint32_t>(std::size_t(width) * height, 0)};
        for (int y = 0; y < h; ++y) {
            const int dotY = static_cast<int>((2LL * y + 1) * picture.height / (2LL * h));
            for (int x = 0; x < w; ++x) {
                const int dotX = static_cast<int>((2LL * x + 1) * picture.width / (2LL * w));
                p.pixels[std::size_t(top + y) * width + left + x] =
                    picture.pixels[std::size_t(dotY) * picture.width + dotX];
            }
        }
        return p;
    }

    // The menu shown as the headless machine draws it, then down twice to
    // courier and Enter.
    void openCourierForm(Window w, const char* mouse) {
        EXPECT_TRUE(showsExactly(w, headlessPicture("wait 3000\n", mouse)));
        xdotool("windowfocus --sync " + std::to_string(w) + " key Down Down Return");
    }

    // Each answer typed, then Enter.
    void typeAnswers(std::initializer_list<const char*> answers) {
        for (const char* answer : answers) {
            xdotool(std::string("type --delay 20 ") + answer);
            xdotool("key Return");
        }
    }

    // The handle, the abbreviation and part of the phone number typed; the
    // headless machine's script for the same is upToThePhone.
    void typeUpToThePhone(Window w, const char* mouse) {
        openCourierForm(w, mouse);
        typeAnswers({"kryo", "qz"});
        xdotool("type --delay 20 303555");
    }
    static constexpr const char* upToThePhone = "wait 3000\next 80\next 80\nenter\nwait 500\n"
                                                "text kryo\nenter\nwait 300\ntext qz\nenter\n"
                                                "wait 300\ntext 303555\nwait 500\n";

    // A run that its display left mid-phone-number: status 1 within a second
    // of `lost`, the answers so far on disk, and `why` on standard error.
    static void expectEndedAtThePhone(WindowProgram& program, Clock::time_point lost,
                                      const std::string& why) {
        const int status = program.waitForExit(3s);
        const auto took =
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - lost);
        EXPECT_EQ(status, 1) << program.said();
        EXPECT_LT(took.count(), 1000);
        EXPECT_EQ(program.file("qz-ZORV.APP"), "zorv application: kryo (courier)\r\n"
                                               "phone number: 303555");
        EXPECT_NE(program.file("stderr.txt").find(why), std::string::npos)
            << program.file("stderr.txt");
    }

    // Waits until the pointer's cursor is shown (or hidden: a cursor of
    // transparent pixels only).
    ::testing::AssertionResult pointerShown(bool shown) {
        const auto end = Clock::now() + 30s;
        for (;;) {
            bool visible = false;
            if (XFixesCursorImage* cursor = XFixesGetCursorImage(display_)) {
                for (int i = 0; i < cursor->width * cursor->height; ++i) {
                    visible = visible || (cursor->pixels[i] >> 24) != 0;
                }
                XFree(cursor);
            }
            if (visible == shown) {
                return ::testing::AssertionSuccess();
            }
            if (Clock::now() >= end) {
                return ::testing::AssertionFailure()
                       << "the pointer is " << (visible ? "shown" : "hidden") << " after 30 s";
            }
            std::this_thread::sleep_for(20ms);
        }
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
    EXPECT_EQ(program.waitForExit(30s), 0) << program.said();
}

// The desktop pointer over the picture is the PC's mouse, as a tablet is:
// the dot under it in the driver's coordinates (at one window pixel a dot,
// text mode's 640x200 over the 720x400 dots), and a release over "quit"
// chooses it.
TEST_F(WindowMachine, PointerOverThePictureIsTheMouse) {
    WindowProgram program(*x_, "ps2");
    const Window w = findWindow();
    ASSERT_NE(w, 0u);
    EXPECT_TRUE(showsExactly(w, headlessPicture("wait 3000\n", "ps2"))); // the cursor at 320, 96
    const std::string window = std::to_string(w);
    // Dot (405, 144): the driver's (360, 72).
    xdotool("mousemove --window " + window + " 405 144");
    EXPECT_TRUE(showsExactly(w, headlessPicture("wait 3000\nmouse 360 72\nwait 100\n", "ps2")));
    // Dot (563, 160): the driver's (500, 80), in the quit row.
    xdotool("mousemove --window " + window + " 563 160");
    EXPECT_TRUE(showsExactly(w, headlessPicture("wait 3000\nmouse 500 80\nwait 100\n", "ps2")));
    xdotool("click 1");
    EXPECT_TRUE(heldUntilAKey(w, program));
    EXPECT_EQ(program.waitForExit(30s), 0) << program.said();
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
    openCourierForm(w, "none");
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
    EXPECT_EQ(program.waitForExit(30s), 0) << program.said();
    EXPECT_EQ(program.file("qz-ZORV.APP"), courierFile);
}

// Closing the window mid-form ends the run as Ctrl+Break does: status 130,
// the answers given so far on disk.
TEST_F(WindowMachine, ClosingTheWindowIsCtrlBreak) {
    WindowProgram program(*x_, "none");
    const Window w = findWindow();
    ASSERT_NE(w, 0u);
    openCourierForm(w, "none");
    typeAnswers({"kryo", "qz", "3035550187"});
    const auto end = Clock::now() + 30s;
    // The next field's label goes to the file as the field starts.
    while (program.file("qz-ZORV.APP").find("user refs") == std::string::npos &&
           Clock::now() < end) {
        std::this_thread::sleep_for(50ms);
    }
    closeWindow(w);
    EXPECT_EQ(program.waitForExit(30s), 130) << program.said();
    EXPECT_EQ(program.file("qz-ZORV.APP"), "zorv application: kryo (courier)\r\n"
                                           "phone number: 3035550187\r\n"
                                           "user refs[001]: ");
}

// SDL wakes its wait with a message sent on a second connection, which the
// server may take after the window is gone: answered BadWindow, read as SDL
// closes that connection at the end of the run, after SDL has put back the
// handler it found at its start. Such a message to a window gone ends
// nothing; any other failed request still ends the process as Xlib does.
TEST_F(WindowMachine, AMessageToAWindowGoneEndsNothing) {
    const std::string name = x_->name();
    const auto failLate = [&name](bool message) {
        setenv("DISPLAY", name.c_str(), 1);
        XSetErrorHandler(nullptr); // Xlib's own, as in a program just started
        display_loss::takeOverFailedRequests();
        if (SDL_Init(SDL_INIT_VIDEO) != 0) {
            _exit(3);
        }
        Display* d = XOpenDisplay(name.c_str());
        const Window gone = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
        XDestroyWindow(d, gone);
        if (message) {
            XEvent e{};
            e.xclient.type = ClientMessage;
            e.xclient.window = gone;
            e.xclient.format = 8;
            XSendEvent(d, gone, False, NoEventMask, &e);
        } else {
            XMapWindow(d, gone);
        }
        XFlush(d);
        SDL_Quit();
        XSync(d, False); // the error read here
        _exit(0);
    };
    EXPECT_EXIT(failLate(true), ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(failLate(false), ::testing::ExitedWithCode(1), "BadWindow");
}

// The window carries the program's icon (_NET_WM_ICON, which panels and
// task switchers show): the 128-pixel one of the icon theme, pixel for pixel.
TEST_F(WindowMachine, TheWindowCarriesItsIcon) {
    std::ifstream in(ZORVAPP_WINDOW_ICON, std::ios::binary);
    std::ostringstream png;
    png << in.rdbuf();
    const Picture icon = fromPng(png.str());
    ASSERT_EQ(icon.width, 128);
    WindowProgram program(*x_, "none");
    const Window w = findWindow();
    ASSERT_NE(w, 0u);
    const Atom property = XInternAtom(display_, "_NET_WM_ICON", False);
    std::vector<long> words;
    for (const auto end = Clock::now() + 30s; words.empty() && Clock::now() < end;) {
        words = cardinals(w, property, 2 + 128 * 128);
        std::this_thread::sleep_for(20ms);
    }
    ASSERT_EQ(words.size(), 2u + 128 * 128) << "no icon of 128x128 on the window";
    EXPECT_EQ(words[0], 128);
    EXPECT_EQ(words[1], 128);
    // Each a 32-bit ARGB in a long.
    Picture carried{128, 128, {}};
    int seeThrough = 0;
    for (std::size_t i = 2; i < words.size(); ++i) {
        const auto argb = static_cast<std::uint32_t>(words[i]);
        seeThrough += argb >> 24 != 0xFF;
        carried.pixels.push_back(argb & 0xFFFFFF);
    }
    EXPECT_EQ(seeThrough, 0);
    EXPECT_TRUE(carried == icon);
}

// Standard output to a pipe (a launcher's log, `| tee`): the PC's output
// still goes to its screen, the window, so the typed handle shows there.
TEST_F(WindowMachine, StandardOutputToAPipeStillShowsTheTypedHandle) {
    const std::vector<Picture> typed =
        fieldPictures("wait 3000\next 80\next 80\nenter\nwait 500\ntext kryo\nwait 500\n", "none");
    WindowProgram program(*x_, "none", dotForDot, true);
    const Window w = findWindow();
    ASSERT_NE(w, 0u);
    openCourierForm(w, "none");
    xdotool("type --delay 20 kryo");
    EXPECT_TRUE(showsOneOf(w, typed));
}

// The X server killed under the window mid-form (a crashed desktop, a lost
// remote display): the run ends within a second as a broken-off run does,
// with the answers so far on disk and the field being typed kept, status 1,
// no signal.
TEST_F(WindowMachine, XServerGoneEndsTheRunWithTheAnswers) {
    WindowProgram program(*x_, "none");
    const Window w = findWindow();
    ASSERT_NE(w, 0u);
    typeUpToThePhone(w, "none");
    EXPECT_TRUE(showsOneOf(w, fieldPictures(upToThePhone, "none")));
    // Our own connection goes first: Xlib would end this process too.
    XCloseDisplay(display_);
    display_ = nullptr;
    const auto killed = Clock::now();
    x_->kill();
    expectEndedAtThePhone(program, killed, "the connection to the display");
}

// The desktop pointer is hidden over the picture only: over the black bars
// of a window wider than 4:3 it shows, and the PC's mouse does not follow.
TEST_F(WindowMachine, PointerIsHiddenOverThePictureOnly) {
    xdotool("mousemove 0 0"); // off the window that opens in the middle
    WindowProgram program(*x_, "ps2", {"--scale", "1"});
    const Window w = findWindow();
    ASSERT_NE(w, 0u);
    const std::string window = std::to_string(w);
    const Picture start = headlessPicture("wait 3000\n", "ps2");
    EXPECT_TRUE(showsExactly(w, letterboxed(start, 720, 540)));
    xdotool("windowsize --sync " + window + " 1000 540"); // bars of 140 at the sides
    EXPECT_TRUE(showsExactly(w, letterboxed(start, 1000, 540)));
    xdotool("mousemove --window " + window + " 545 195"); // the dot (405, 144)
    const Picture moved = headlessPicture("wait 3000\nmouse 360 72\nwait 100\n", "ps2");
    EXPECT_TRUE(showsExactly(w, letterboxed(moved, 1000, 540)));
    EXPECT_TRUE(pointerShown(false));
    xdotool("mousemove --window " + window + " 60 300");
    EXPECT_TRUE(pointerShown(true));
    EXPECT_TRUE(showsExactly(w, letterboxed(moved, 1000, 540)));
}

// Another program destroys the window mid-form (xdotool windowclose, xkill
// on the window): as when the X server goes, the run ends within a second
// with status 1 and the answers so far on disk, and nothing waits on the
// window that is gone.
TEST_F(WindowMachine, WindowDestroyedByAnotherProgramEndsTheRunWithTheAnswers) {
    WindowProgram program(*x_, "ps2");
    const Window w = findWindow();
    ASSERT_NE(w, 0u);
    typeUpToThePhone(w, "ps2");
    const auto end = Clock::now() + 30s;
    while (program.file("qz-ZORV.APP").find("phone number") == std::string::npos &&
           Clock::now() < end) {
        std::this_thread::sleep_for(50ms);
    }
    // The typed digits on the screen: the field has them.
    EXPECT_TRUE(showsOneOf(w, fieldPictures(upToThePhone, "ps2")));
    const auto destroyed = Clock::now();
    XDestroyWindow(display_, w);
    XFlush(display_);
    expectEndedAtThePhone(program, destroyed, "the window was destroyed by another program");
}

// On a bare X server (a kiosk: no window manager to ask for full screen),
// Alt+Enter makes the window cover the screen with the picture as large as
// fits, and a second Alt+Enter gives the window back its size and place.
class WindowMachineOnAKiosk : public WindowMachine {
  protected:
    const char* screen() const override { return "1024x768x24"; }
};

TEST_F(WindowMachineOnAKiosk, FullScreenAndBackWithoutAWindowManager) {
    const Picture title = headlessPicture("wait 3000\n", "none");
    WindowProgram program(*x_, "none", {});
    const Window w = findWindow();
    ASSERT_NE(w, 0u);
    EXPECT_TRUE(placedAt(w, 152, 114, 720, 540));
    EXPECT_TRUE(showsExactly(w, letterboxed(title, 720, 540)));
    xdotool("windowfocus --sync " + std::to_string(w) + " key alt+Return");
    EXPECT_TRUE(placedAt(w, 0, 0, 1024, 768));
    EXPECT_TRUE(showsExactly(w, letterboxed(title, 1024, 768)));
    xdotool("key alt+Return");
    EXPECT_TRUE(placedAt(w, 152, 114, 720, 540));
    EXPECT_TRUE(showsExactly(w, letterboxed(title, 720, 540)));
}

// A laptop's 1366x768 desktop under a window manager (openbox): the window
// opens whole on it, title bar and all, at the largest whole scale there is
// room for; the picture then fills any size it is given at 4:3.
class WindowMachineOnALaptop : public WindowMachine {
  protected:
    void SetUp() override {
        if (!onPath("openbox")) {
            GTEST_SKIP() << "openbox is not installed (make test installs it)";
        }
        WindowMachine::SetUp();
        if (display_ != nullptr && managedFromTheStart()) {
            startManager();
            ASSERT_TRUE(managerFrames());
        }
    }
    virtual bool managedFromTheStart() const { return true; }

    void startManager() {
        manager_ = fork();
        if (manager_ == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            setenv("DISPLAY", x_->name().c_str(), 1);
            // Title bars without a font: fontconfig has nothing to scan, so
            // the manager's start owes nothing to the machine's font cache
            // (without one it scans every font first, tens of seconds).
            setenv("FONTCONFIG_FILE", ZORVAPP_NO_FONTS_CONF, 1);
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            dup2(null, 2);
            execlp("openbox", "openbox", static_cast<char*>(nullptr));
            _exit(127);
        }
    }

    // Waits until the manager frames windows. It names itself on the root
    // window as it starts, but frames nothing until it has read its theme,
    // which on a loaded machine can take long: a window of the test's own,
    // framed, says it is ready. As long as the test's time limit allows,
    // less the run's own.
    ::testing::AssertionResult managerFrames() {
        const Window probe =
            XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 16, 16, 0, 0, 0);
        XMapWindow(display_, probe);
        XFlush(display_);
        const bool ready = framed(probe, managerStartLimit);
        XDestroyWindow(display_, probe);
        XSync(display_, False);
        return ready ? ::testing::AssertionSuccess()
                     : ::testing::AssertionFailure() << "openbox framed no window in 60 s";
    }

    void TearDown() override {
        WindowMachine::TearDown();
        if (manager_ > 0) {
            kill(manager_, SIGTERM);
            waitpid(manager_, nullptr, 0);
        }
    }
    const char* screen() const override { return "1366x768x24"; }

    // Waits until the manager has framed the window (its frame's size set
    // on it) and shows it.
    ::testing::AssertionResult framed(Window w, std::chrono::seconds timeout = 30s) {
        const Atom extents = XInternAtom(display_, "_NET_FRAME_EXTENTS", False);
        const auto end = Clock::now() + timeout;
        for (;;) {
            XWindowAttributes a{};
            const bool viewable =
                XGetWindowAttributes(display_, w, &a) != 0 && a.map_state == IsViewable;
            const bool hasFrame = cardinals(w, extents).size() == 4;
            if (viewable && hasFrame) {
                return ::testing::AssertionSuccess();
            }
            if (Clock::now() >= end) {
                return ::testing::AssertionFailure()
                       << "the window is " << (viewable ? "viewable" : "not viewable") << ", "
                       << (hasFrame ? "framed" : "not framed") << " after " << timeout.count()
                       << " s";
            }
            std::this_thread::sleep_for(20ms);
        }
    }

    // Waits until the window is 720x540 and centred on the screen with the
    // manager's frame round it: the moves and the frame's size come as the
    // manager gets to them.
    ::testing::AssertionResult centredWithItsFrame(Window w) {
        const auto end = Clock::now() + 30s;
        for (;;) {
            const Geometry g = geometry(w);
            const int outerWidth = g.left + g.width + g.right;
            const int outerHeight = g.top + g.height + g.bottom;
            const bool placed = g.width == 720 && g.height == 540 && g.top > 0 &&
                                std::abs(g.x - g.left - (1366 - outerWidth) / 2) <= 1 &&
                                std::abs(g.y - g.top - (768 - outerHeight) / 2) <= 1;
            if (placed) {
                return ::testing::AssertionSuccess();
            }
            if (Clock::now() >= end) {
                return ::testing::AssertionFailure()
                       << "the window is " << g.width << "x" << g.height << " at (" << g.x << ", "
                       << g.y << "), its frame " << g.left << " " << g.right << " " << g.top << " "
                       << g.bottom << " (left right top bottom)"
                       << (g.top > 0 ? "" : ": no title bar");
            }
            std::this_thread::sleep_for(20ms);
        }
    }

    // The test's time limit is 90 s (tests/CMakeLists.txt).
    static constexpr std::chrono::seconds managerStartLimit{60};
    pid_t manager_ = -1;
};

TEST_F(WindowMachineOnALaptop, FirstSizeFitsTheDesktopTitleBarAndAll) {
    struct Case {
        std::vector<std::string> args;
        bool saysSo; // on standard error, that the scale asked for does not fit
    };
    const Case cases[] = {{{}, false}, {{"--scale", "2"}, true}};
    for (const Case& c : cases) {
        WindowProgram program(*x_, "none", c.args);
        const Window w = findWindow();
        ASSERT_NE(w, 0u);
        ASSERT_TRUE(framed(w));
        EXPECT_TRUE(showsExactly(w, letterboxed(headlessPicture("wait 3000\n", "none"), 720, 540)));
        EXPECT_TRUE(centredWithItsFrame(w));
        const std::string said = program.file("stderr.txt");
        EXPECT_EQ(said.find("--scale 2 makes the window 1440x1080") != std::string::npos, c.saysSo)
            << said;
    }
}

// A manager that frames the window only after the window has placed itself
// (a loaded machine; here one started after it): the window is placed again
// with the frame, centred as it would have been.
class WindowMachineOnALaptopFramedLate : public WindowMachineOnALaptop {
  protected:
    bool managedFromTheStart() const override { return false; }
};

TEST_F(WindowMachineOnALaptopFramedLate, TheWindowMakesRoomForTheFrame) {
    WindowProgram program(*x_, "none", {});
    const Window w = findWindow();
    ASSERT_NE(w, 0u);
    const Picture title = letterboxed(headlessPicture("wait 3000\n", "none"), 720, 540);
    EXPECT_TRUE(showsExactly(w, title));
    startManager();
    ASSERT_TRUE(framed(w, managerStartLimit));
    EXPECT_TRUE(centredWithItsFrame(w));
    EXPECT_TRUE(showsExactly(w, title));
}

TEST_F(WindowMachineOnALaptop, PictureFitsTheWindowAfterAResize) {
    const Picture title = headlessPicture("wait 3000\n", "none");
    WindowProgram program(*x_, "none", {});
    const Window w = findWindow();
    ASSERT_NE(w, 0u);
    ASSERT_TRUE(framed(w));
    EXPECT_TRUE(showsExactly(w, letterboxed(title, 720, 540)));
    for (const auto& [width, height] : {std::pair{800, 600}, {1000, 600}, {560, 620}}) {
        xdotool("windowsize --sync " + std::to_string(w) + " " + std::to_string(width) + " " +
                std::to_string(height));
        EXPECT_TRUE(showsExactly(w, letterboxed(title, width, height))) << width << "x" << height;
    }
}

// Moved onto the picture and clicked there (the window takes the focus), the
// desktop pointer is the PC's mouse and hidden; moved off, it goes where it
// is sent, not held in the window, shown again, and the PC's mouse stays
// where it left the picture (seen after a key typed since).
TEST_F(WindowMachineOnALaptop, PointerLeavesTheWindowFreely) {
    const std::string start = "wait 3000\nmouse 360 72\nwait 100\npress left\nrelease left\n";
    const Picture clicked = headlessPicture(start + "wait 100\n", "ps2");
    const Picture keyed = headlessPicture(start + "ext 80\nwait 100\n", "ps2");
    WindowProgram program(*x_, "ps2", {});
    const Window w = findWindow();
    ASSERT_NE(w, 0u);
    ASSERT_TRUE(framed(w));
    EXPECT_TRUE(showsExactly(w, letterboxed(headlessPicture("wait 3000\n", "ps2"), 720, 540)));
    // At 720x540 the window's pixel (405, 195) shows the dot (405, 144): the
    // driver's (360, 72).
    xdotool("mousemove --window " + std::to_string(w) + " 405 195 click 1");
    EXPECT_TRUE(showsExactly(w, letterboxed(clicked, 720, 540)));
    EXPECT_TRUE(pointerShown(false));
    xdotool("mousemove 5 5");
    Window root = 0, child = 0;
    int x = 0, y = 0, inX = 0, inY = 0;
    unsigned int buttons = 0;
    XQueryPointer(display_, DefaultRootWindow(display_), &root, &child, &x, &y, &inX, &inY,
                  &buttons);
    EXPECT_EQ(x, 5);
    EXPECT_EQ(y, 5);
    EXPECT_TRUE(pointerShown(true));
    xdotool("key Down");
    EXPECT_TRUE(showsExactly(w, letterboxed(keyed, 720, 540)));
}

// Started where there is no desktop (a plain console, ssh without X), the
// window machine says why in one line and ends with status 1, instead of
// running unseen where no key can reach it: no display named, or one named
// that no server answers for.
TEST(WindowMachineWithoutDisplay, SaysSoAndEnds) {
    const struct {
        const char* environment;
        const char* said;
    } cases[] = {
        {"-u DISPLAY", "no display to show it on (DISPLAY and WAYLAND_DISPLAY are not set)"},
        {"DISPLAY=:9731", "no display to show it on (DISPLAY=:9731 cannot be reached)"},
    };
    for (const auto& c : cases) {
        const std::string command = std::string("env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER ") +
                                    c.environment +
                                    " ASAN_OPTIONS=detect_leaks=0 timeout 10 " ZORVAPP_WINDOW_PATH
                                    " 2>&1 >/dev/null </dev/null";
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
        EXPECT_NE(said.find(std::string("zorvapp-window: cannot open a window: ") + c.said),
                  std::string::npos)
            << said;
    }
}

} // namespace
