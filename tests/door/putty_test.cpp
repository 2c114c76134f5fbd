// The door as an applicant on Windows meets it: PuTTY (Debian's putty, the
// same program) at its default settings, under Xvfb, through a real sshd
// (a site of sshd_site.h). PuTTY closes its window when a session ends
// cleanly, so the door must keep the closing screen until a key. The keys
// are typed into the window (xdotool), what PuTTY shows is read from its
// session log. Needs root, Xvfb, xdotool, putty and puttygen.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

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
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

Site site;
std::string skip;

bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto end = Clock::now() + limit;
    while (!done()) {
        if (Clock::now() >= end) {
            return false;
        }
        std::this_thread::sleep_for(100ms);
    }
    return true;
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
    }

    std::unique_ptr<Putty> start(const std::string& name) {
        auto p = std::make_unique<Putty>(x_->name(), home_, site.dir + "/" + name + ".log", ppk_,
                                         hostKey_);
        return p;
    }

    // Into the courier form, on PuTTY's screen.
    void toCourierForm(Putty& p) {
        ASSERT_TRUE(p.focus());
        ASSERT_TRUE(p.shows("(quit", menuLimit)) << p.shown();
        std::this_thread::sleep_for(1s); // the fade's last frames
        p.key("Down Down Return");
        const bool up = p.shows("courier application", menuLimit);
        picture(p, "form");
        ASSERT_TRUE(up) << p.shown();
    }

    std::unique_ptr<Xvfb> x_;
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
    std::this_thread::sleep_for(3s);
    picture(*p, "closing");
    EXPECT_TRUE(p->running()) << "PuTTY's window went without a key";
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
    std::this_thread::sleep_for(3s);
    picture(*p, "break");
    EXPECT_TRUE(p->running()) << "PuTTY's window went without a key";
    EXPECT_NE(p->shown().find("zorvapp-door: your answers so far have reached the group."),
              std::string::npos)
        << p->shown();
    p->key("Return");
    EXPECT_TRUE(waitUntil([&] { return !p->running(); }, 10s)) << "a key did not close it";
}

} // namespace
