// The door as an applicant on Windows meets it: PuTTY (Debian's putty, the
// same program) at its default settings, under Xvfb, through a real sshd
// (a site of sshd_site.h). PuTTY closes its window when a session ends
// cleanly, so the door must keep the closing screen until a key. The keys
// and the mouse go into the window (xdotool); what PuTTY was sent is read
// from its session log, what it shows from its window's picture on the X
// server. Needs root, Xvfb, xdotool, putty and puttygen.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/door/sshd_site.h"
#include "tests/window/xvfb.h"

namespace {

using namespace sshd_site;
using namespace std::chrono_literals;
constexpr auto menuLimit = std::chrono::seconds(30);
using Clock = std::chrono::steady_clock;

Site site;
std::string skip;

// The dots of a window, 0xRRGGBB, row by row; empty when it could not be read.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> dots;
    bool operator==(const Picture&) const = default;
};

// The VGA's brown (DAC 42,21,0), and the olive PuTTY shows for ANSI colour
// 3 when its palette is left as it is.
constexpr std::uint32_t vgaBrown = 0xAA5500;
constexpr std::uint32_t puttyOlive = 0xBBBB00;

std::size_t dotsOf(const Picture& p, std::uint32_t colour) {
    return static_cast<std::size_t>(std::count(p.dots.begin(), p.dots.end(), colour));
}

// Yellow of any shade PuTTY draws it in: the closing picture's sun and the
// group's logo have it, the forms and their banner have none.
std::size_t yellowDots(const Picture& p) {
    return static_cast<std::size_t>(std::count_if(p.dots.begin(), p.dots.end(), [](auto c) {
        return (c >> 16) > 200 && ((c >> 8) & 0xFF) > 200 && (c & 0xFF) < 128;
    }));
}

// One PuTTY window on `display`, its settings PuTTY's defaults (a home of
// its own, with no saved sessions), logging what it shows.
class Putty {
  public:
    Putty(const std::string& display, const std::string& home, const std::string& log,
          const std::string& ppk, const std::string& hostKey) {
        pid_ = fork();
        if (pid_ == 0) {
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            dup2(null, 2);
            setenv("DISPLAY", display.c_str(), 1);
            setenv("HOME", home.c_str(), 1);
            const std::string port = std::to_string(site.doorPort);
            const std::string target = site.user + "@127.0.0.1";
            execlp("putty", "putty", "-ssh", "-P", port.c_str(), "-i", ppk.c_str(), "-hostkey",
                   hostKey.c_str(), "-sessionlog", log.c_str(), target.c_str(),
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        display_ = display;
        log_ = log;
    }
    ~Putty() {
        if (running()) {
            kill(pid_, SIGKILL);
        }
        if (pid_ > 0) {
            waitpid(pid_, nullptr, 0);
        }
    }
    Putty(const Putty&) = delete;
    Putty& operator=(const Putty&) = delete;

    bool running() {
        if (pid_ <= 0 || ended_) {
            return false;
        }
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            ended_ = true;
            pid_ = -1;
        }
        return !ended_;
    }
    std::string shown() const { return readFile(log_); }
    bool shows(const std::string& text, std::chrono::milliseconds limit) const {
        return waitUntil([&] { return shown().find(text) != std::string::npos; }, limit);
    }
    // Keys through the X server, into the window that has the focus:
    // `xdotool key` names (Down, Return, ctrl+c) or text to type.
    void key(const std::string& names) const { xdotool("key --delay 40 " + names); }
    void type(const std::string& text) const { xdotool("type --delay 30 '" + text + "'"); }
    // Gives PuTTY's terminal window (titled "HOST - PuTTY" until the
    // program names it) the keyboard.
    bool focus() {
        const std::string find =
            "search --onlyvisible --pid " + std::to_string(pid_) + " --name ' - PuTTY$'";
        if (!waitUntil([&] { return !(window_ = output(find)).empty(); }, 20s)) {
            return false;
        }
        window_ = window_.substr(0, window_.find('\n'));
        return xdotool("windowfocus --sync " + window_);
    }

    // What the window shows now, read from the X server.
    Picture picture(Display* x) const {
        Picture p;
        const Window w = std::stoul(window_.empty() ? "0" : window_);
        XWindowAttributes a{};
        // A window that has gone is no picture, not the end of the test.
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
        if (w == 0 || XGetWindowAttributes(x, w, &a) == 0) {
            return p;
        }
        XImage* image = XGetImage(x, w, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
        if (image == nullptr) {
            return p;
        }
        p.width = a.width;
        p.height = a.height;
        p.dots.reserve(static_cast<std::size_t>(a.width) * static_cast<std::size_t>(a.height));
        for (int y = 0; y < a.height; ++y) {
            for (int dx = 0; dx < a.width; ++dx) {
                p.dots.push_back(static_cast<std::uint32_t>(XGetPixel(image, dx, y)) & 0xFFFFFF);
            }
        }
        XDestroyImage(image);
        return p;
    }
    // Waits until the window's picture passes `check` and then stays the
    // same for a second (PuTTY has drawn all it was sent); that picture, or
    // the last one looked at.
    Picture settled(Display* x, const std::function<bool(const Picture&)>& check,
                    std::chrono::milliseconds limit) const {
        Picture last;
        auto since = Clock::now();
        waitUntil(
            [&] {
                Picture now = picture(x);
                if (!(now == last)) {
                    last = std::move(now);
                    since = Clock::now();
                }
                return !last.dots.empty() && check(last) && Clock::now() - since >= 1s;
            },
            limit);
        return last;
    }
    // The mouse: `xdotool` moves within the window, presses and releases.
    void mouseTo(int x, int y) const {
        xdotool("mousemove --window " + window_ + " " + std::to_string(x) + " " +
                std::to_string(y));
    }
    void mouse(const std::string& action) const { xdotool(action + " 1"); }

    // The X screen as a PNG at `path` (xwd and netpbm), for a person to look at.
    void screenshot(const std::string& path) const {
        std::system(("xwd -root -silent -display " + display_ + " | xwdtopnm 2>/dev/null | " +
                     "pnmtopng > " + path + " 2>/dev/null")
                        .c_str());
    }

  private:
    bool xdotool(const std::string& arguments) const {
        return std::system(("DISPLAY=" + display_ + " xdotool " + arguments + " >/dev/null 2>&1")
                               .c_str()) == 0;
    }
    // What xdotool printed, empty when it failed.
    std::string output(const std::string& arguments) const {
        const Command c = run({"/bin/sh", "-c", "DISPLAY=" + display_ + " xdotool " + arguments});
        return c.status == 0 ? c.output : std::string();
    }

    pid_t pid_ = -1;
    bool ended_ = false;
    std::string display_;
    std::string log_;
    std::string window_;
};

class DoorThroughPutty : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        for (const char* tool : {"Xvfb", "xdotool", "putty", "puttygen"}) {
            if (!onPath(tool)) {
                skip = std::string(tool) + " is not installed (make test installs it as root)";
                return;
            }
        }
        Settings settings;
        settings.program = ZORVAPP_PATH;
        settings.door = ZORVAPP_DOOR_PATH;
        settings.idleSeconds = 120;
        skip = site.setUp(settings);
    }
    static void TearDownTestSuite() { site.tearDown(); }

    void SetUp() override {
        if (!skip.empty()) {
            GTEST_SKIP() << skip;
        }
        x_ = std::make_unique<Xvfb>("1024x768x24");
        ASSERT_FALSE(x_->name().empty()) << "Xvfb did not start";
        display_ = XOpenDisplay(x_->name().c_str());
        ASSERT_NE(display_, nullptr) << "no connection to Xvfb";
        // The published key as PuTTY takes it, and sshd's host key accepted
        // as its fingerprint (an applicant confirms it in PuTTY's dialog).
        ppk_ = site.dir + "/applicant.ppk";
        const Command converted =
            run({"/usr/bin/puttygen", site.key(), "-O", "private", "-o", ppk_});
        ASSERT_EQ(converted.status, 0) << converted.output;
        const Command print =
            run({"/usr/bin/ssh-keygen", "-l", "-E", "sha256", "-f", site.dir + "/host_key.pub"});
        ASSERT_EQ(print.status, 0) << print.output;
        const std::size_t from = print.output.find("SHA256:");
        ASSERT_NE(from, std::string::npos) << print.output;
        hostKey_ = print.output.substr(from, print.output.find(' ', from) - from);
        home_ = site.dir + "/putty-home";
        mkdir(home_.c_str(), 0700);
    }
    // Where to keep pictures of the screen (ZORVAPP_TEST_PICTURES, a
    // directory), for a person to look at; none when unset.
    void picture(const Putty& p, const std::string& name) const {
        if (const char* dir = std::getenv("ZORVAPP_TEST_PICTURES")) {
            p.screenshot(std::string(dir) + "/" + name + ".png");
        }
    }
    void TearDown() override {
        if (HasFailure()) {
            std::printf("sshd log:\n%s\n", site.log().c_str());
        }
        if (display_ != nullptr) {
            XCloseDisplay(display_);
        }
    }

    std::unique_ptr<Putty> start(const std::string& name) {
        auto p = std::make_unique<Putty>(x_->name(), home_, site.dir + "/" + name + ".log", ppk_,
                                         hostKey_);
        return p;
    }

    // The menu up, the fade in over: the title in the VGA's colours, set in
    // PuTTY's palette (which takes them only as the Linux console's), its
    // brown never PuTTY's own olive.
    Picture toMenu(Putty& p) {
        Picture shown;
        [&] {
            ASSERT_TRUE(p.focus());
            ASSERT_TRUE(p.shows("(quit", menuLimit)) << p.shown();
            shown = p.settled(
                display_, [](const Picture& q) { return dotsOf(q, vgaBrown) > 0; }, menuLimit);
            picture(p, "menu");
            EXPECT_GT(dotsOf(shown, vgaBrown), 0u) << "no dot of the title in the VGA's brown";
            EXPECT_EQ(dotsOf(shown, puttyOlive), 0u) << "the title's brown is PuTTY's olive";
        }();
        return shown;
    }

    // Into the courier form, on PuTTY's screen.
    void toCourierForm(Putty& p) {
        toMenu(p);
        if (HasFatalFailure()) {
            return;
        }
        p.key("Down Down Return");
        const bool up = p.shows("courier application", menuLimit);
        picture(p, "form");
        ASSERT_TRUE(up) << p.shown();
    }

    std::unique_ptr<Xvfb> x_;
    Display* display_ = nullptr;
    std::string ppk_;
    std::string hostKey_;
    std::string home_;
};

// A finished run: the closing screen is still there seconds after the last
// Enter, with the door's line under it, and a key closes the window.
TEST_F(DoorThroughPutty, TheClosingScreenStaysUntilAKey) {
    auto p = start("finished");
    toCourierForm(*p);
    if (HasFatalFailure()) {
        return;
    }
    for (const char* answer : {"kryo", "qz", "3035550187", "ref one", "ref two", "kryo@zorv", "",
                               "", "see you", "line a", "line b", "", "", "", ""}) {
        if (*answer != '\0') {
            p->type(answer);
        }
        p->key("Return");
    }
    ASSERT_TRUE(p->shows("Press any key to close.", 30s)) << p->shown();
    const Picture closing = p->settled(
        display_, [](const Picture& q) { return yellowDots(q) > 0; }, 30s);
    ASSERT_GT(yellowDots(closing), 0u) << "PuTTY never showed the closing picture";
    // Seconds later, for the applicant to read.
    std::this_thread::sleep_for(3s);
    picture(*p, "closing");
    EXPECT_TRUE(p->running()) << "PuTTY's window went without a key";
    EXPECT_TRUE(p->picture(display_) == closing) << "the closing screen did not stay";
    EXPECT_NE(p->shown().find("zorvapp-door: your application has reached the group."),
              std::string::npos);
    p->key("space");
    EXPECT_TRUE(waitUntil([&] { return !p->running(); }, 10s)) << "a key did not close it";
}

// Ctrl+C mid-form: the line under the picture says the answers so far were
// kept, and the window waits for a key too.
TEST_F(DoorThroughPutty, AfterCtrlCTheLineSaysTheAnswersWereKept) {
    auto p = start("break");
    toCourierForm(*p);
    if (HasFatalFailure()) {
        return;
    }
    // (The file is made once the abbreviation, which names it, is typed.)
    for (const char* answer : {"kryo", "qz", "3035550187"}) {
        p->type(answer);
        p->key("Return");
    }
    // Until the program has written them into its working directory.
    ASSERT_TRUE(waitUntil(
        [] {
            for (const std::string& dir : entries(site.spool() + "/work")) {
                if (readFile(site.spool() + "/work/" + dir + "/qz-ZORV.APP")
                        .find("phone number: 3035550187") != std::string::npos) {
                    return true;
                }
            }
            return false;
        },
        20s));
    p->key("ctrl+c");
    ASSERT_TRUE(p->shows("Press any key to close.", 30s)) << p->shown();
    const Picture broken = p->settled(
        display_, [](const Picture&) { return true; }, 30s);
    std::this_thread::sleep_for(3s);
    picture(*p, "break");
    EXPECT_TRUE(p->running()) << "PuTTY's window went without a key";
    EXPECT_TRUE(p->picture(display_) == broken) << "the screen did not stay";
    EXPECT_NE(p->shown().find("zorvapp-door: your answers so far have reached the group."),
              std::string::npos)
        << p->shown();
    p->key("Return");
    EXPECT_TRUE(waitUntil([&] { return !p->running(); }, 10s)) << "a key did not close it";
}

// PuTTY reports no motion without a button (mode 1003), but it does report
// a drag (mode 1002): the PC's mouse cursor follows one, as on the PC.
TEST_F(DoorThroughPutty, TheMouseCursorFollowsADrag) {
    auto p = start("drag");
    const Picture menu = toMenu(*p);
    if (HasFatalFailure()) {
        return;
    }
    // Over the title's picture, left of the menu, on row 15 of 24: no item
    // is chosen there. From column 10 to column 30.
    const int y = menu.height * 15 / 24;
    const int from = menu.width * 10 / 83;
    const int to = menu.width * 30 / 83;
    p->mouseTo(from, y);
    p->mouse("mousedown");
    const Picture pressed = p->settled(
        display_, [&](const Picture& q) { return !(q == menu); }, 20s);
    ASSERT_FALSE(pressed == menu) << "a press did not move the mouse cursor";
    for (int x = from; x <= to; x += menu.width / 80) {
        p->mouseTo(x, y);
    }
    const Picture dragged = p->settled(
        display_, [&](const Picture& q) { return !(q == pressed); }, 20s);
    picture(*p, "drag");
    p->mouse("mouseup");
    ASSERT_EQ(dragged.dots.size(), pressed.dots.size()) << "the window went";
    // The dots that changed reach the column the drag ended on.
    int rightmost = -1;
    for (std::size_t i = 0; i < dragged.dots.size(); ++i) {
        if (dragged.dots[i] != pressed.dots[i]) {
            rightmost = std::max(rightmost, static_cast<int>(i % dragged.width));
        }
    }
    EXPECT_GT(rightmost, to - menu.width / 40) << "the cursor did not follow the drag";
}

} // namespace
