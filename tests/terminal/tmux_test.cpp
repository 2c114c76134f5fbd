// zorvapp inside tmux: the pane is given back as it was found, so the keys
// that tmux sends into it afterwards (keypad Enter and digits, cursor keys,
// Home and End, function keys) are the same bytes as before the run, and
// the pane's modes that tmux keeps (keypad, cursor keys, mouse, wrap,
// cursor) are as they were. tmux runs on a socket of its own.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include <unistd.h>

#include "tests/terminal/terminal_checks.h"

namespace {

const std::string reader = KEY_READER_PATH;

std::string run(const std::string& command) {
    std::string out;
    if (std::FILE* p = popen((command + " 2>/dev/null").c_str(), "r")) {
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;)
            out.append(buffer, n);
        pclose(p);
    }
    return out;
}

bool exists(const std::string& path) {
    return access(path.c_str(), F_OK) == 0;
}

class Tmux {
  public:
    Tmux() : socket_("zorvapp-test-" + std::to_string(getpid())) {
        run(tmux() + " -f /dev/null new-session -d -x 80 -y 25 -e TERM=xterm-256color sh");
    }
    ~Tmux() { run(tmux() + " kill-server"); }
    Tmux(const Tmux&) = delete;
    Tmux& operator=(const Tmux&) = delete;

    bool running() { return run(tmux() + " list-panes -F ok") == "ok\n"; }
    // `keys` as tmux names them, each sent on its own.
    void sendKeys(const std::string& keys) { run(tmux() + " send-keys -t0 " + keys); }
    void type(const std::string& text) { run(tmux() + " send-keys -t0 -l '" + text + "'"); }
    std::string pane(const std::string& format) {
        return run(tmux() + " display-message -p -t0 '" + format + "'");
    }
    std::string screen() { return run(tmux() + " capture-pane -p -t0"); }
    bool waitFor(const std::function<bool()>& done, int timeoutMs) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (!done()) {
            if (std::chrono::steady_clock::now() >= end)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return true;
    }

  private:
    std::string tmux() const { return "tmux -L " + socket_; }
    std::string socket_;
};

// The bytes the pane's program gets for each key, tmux's modes of the pane.
struct PaneKeys {
    std::string bytes;
    std::string modes;
};

PaneKeys keysOfPane(Tmux& t, const std::string& file) {
    std::remove(file.c_str());
    std::remove((file + ".ready").c_str());
    t.type("clear; " + reader + " " + file);
    t.sendKeys("Enter");
    if (!t.waitFor([&] { return exists(file + ".ready"); }, startTimeoutMs))
        return {};
    PaneKeys keys;
    keys.modes = t.pane("keypad=#{keypad_flag} cursorkeys=#{keypad_cursor_flag} "
                        "mouse=#{mouse_any_flag} wrap=#{wrap_flag} cursor=#{cursor_flag}");
    for (const char* key :
         {"KPEnter", "KP1", "KP5", "KP0", "Up", "Left", "Home", "End", "F1", "F5", "F10", "PPage"})
        t.sendKeys(key);
    t.type("q");
    t.waitFor([&] { return exists(file); }, startTimeoutMs);
    keys.bytes = fileText(file);
    std::remove(file.c_str());
    std::remove((file + ".ready").c_str());
    return keys;
}

TEST(Tmux, KeysAndModesAreTheSameAfterARunEndedEitherWay) {
    if (run("command -v tmux").empty())
        GTEST_SKIP() << "tmux is not installed (make test installs it)";
    ScratchDirectory dir("zorvtmux");
    ASSERT_TRUE(dir.made());
    const std::string file = dir.file("keys");
    const std::string ended = dir.file("ended");
    Tmux t;
    ASSERT_TRUE(t.running());
    const PaneKeys before = keysOfPane(t, file);
    ASSERT_FALSE(before.bytes.empty());
    struct Ending {
        const char* name;
        const char* keys;
    };
    // Quit from the menu; Ctrl+C there.
    for (const Ending e : {Ending{"quit", "Up Enter"}, Ending{"Ctrl+C", "C-c"}}) {
        SCOPED_TRACE(e.name);
        std::remove(ended.c_str());
        t.type("ZORVAPP_MOUSE=ps2 " + program + "; echo > " + ended);
        t.sendKeys("Enter");
        ASSERT_TRUE(t.waitFor([&] { return t.screen().find("(quit") != std::string::npos; },
                              startTimeoutMs))
            << t.screen();
        t.sendKeys(e.keys);
        ASSERT_TRUE(t.waitFor([&] { return exists(ended); }, exitTimeoutMs)) << t.screen();
        const PaneKeys after = keysOfPane(t, file);
        EXPECT_EQ(after.bytes, before.bytes);
        EXPECT_EQ(after.modes, before.modes);
    }
    ASSERT_TRUE(dir.leave({"keys", "ended"}));
}

} // namespace
