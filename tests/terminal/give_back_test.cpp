// The terminal given back on every way out of zorvapp, read back from the
// bytes through libvterm: every signal that ends the process, a crash on an
// exhausted stack, a slow terminal with a signal key pressed at the end, a
// stop from outside, and a terminal that cannot show the program at all.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <thread>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include "tests/terminal/pty_session.h"
#include "tests/terminal/terminal_checks.h"

namespace {

// Something of the program is on the screen: the first fade has begun.
bool anythingDrawn(VtScreen& vt) {
    return vt.screenText().find_first_not_of(" \n") != std::string::npos;
}

// Polls `holds` (without reading the program's output) until it is true or
// `timeoutMs` passes.
bool until(const std::function<bool()>& holds, int timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!holds()) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

struct EndingSignal {
    const char* name;
    int number;
};

void PrintTo(const EndingSignal& s, std::ostream* out) {
    *out << "SIG" << s.name;
}

std::string nameOf(const testing::TestParamInfo<EndingSignal>& info) {
    return info.param.name;
}

// Every signal whose default action ends the process (crashes apart).
const EndingSignal endingSignals[] = {
    {"TERM", SIGTERM},     {"HUP", SIGHUP},     {"QUIT", SIGQUIT}, {"INT", SIGINT},
    {"USR1", SIGUSR1},     {"USR2", SIGUSR2},   {"ALRM", SIGALRM}, {"XCPU", SIGXCPU},
    {"XFSZ", SIGXFSZ},     {"SYS", SIGSYS},     {"TRAP", SIGTRAP}, {"PROF", SIGPROF},
    {"VTALRM", SIGVTALRM}, {"PWR", SIGPWR},     {"IO", SIGIO},     {"STKFLT", SIGSTKFLT},
    {"RTMIN", SIGRTMIN},   {"RTMAX", SIGRTMAX},
};

class EndingSignalTest : public testing::TestWithParam<EndingSignal> {};

// Sent while the first fade runs (the program is writing the DAC, not
// waiting): the run still ends through the normal exit, with 128 + n.
TEST_P(EndingSignalTest, GivesTheTerminalBackAndExitsWith128PlusItsNumber) {
    PtySession s(program, withMouse("ps2"));
    ASSERT_TRUE(s.waitFor(anythingDrawn, startTimeoutMs));
    s.signal(GetParam().number);
    ASSERT_TRUE(s.waitForExit(exitTimeoutMs));
    EXPECT_EQ(s.exitSignal(), 0);
    EXPECT_EQ(s.exitStatus(), 128 + GetParam().number);
    expectTerminalGivenBack(s);
}

INSTANTIATE_TEST_SUITE_P(All, EndingSignalTest, testing::ValuesIn(endingSignals), nameOf);

TEST(GiveBack, AStackOverflowStillGivesTheTerminalBack) {
    PtySession s(OVERFLOW_CHILD_PATH, withMouse("ps2"));
    // Looked for in the bytes, not on the screen: a sanitizer's report of
    // the crash is written over row 1 once the terminal is given back, and
    // a loaded machine may read it all at once.
    ASSERT_TRUE(
        s.waitFor([&s](VtScreen&) { return s.output().find("taken\r\n") != std::string::npos; },
                  startTimeoutMs));
    ASSERT_TRUE(s.waitForExit(exitTimeoutMs));
    EXPECT_TRUE(s.exitSignal() == SIGSEGV || s.exitStatus() != 0); // a sanitizer reports and exits
    expectTerminalGivenBack(s);
}

// A terminal whose user chose a steady block: it says so when asked, and
// gets it back however the run ends, where the run's own cursor is a
// blinking underline. One that answers nothing gets its default style.
TEST(GiveBack, TheCursorStyleFoundIsPutBackAtEveryEnd) {
    struct Case {
        const char* name;
        bool answers;
        int signal; // 0: Ctrl+C typed; -1: quit from the menu
        const char* lastStyle;
    };
    const Case cases[] = {
        {"quit from the menu", true, -1, "\x1b[2 q"},
        {"Ctrl+C", true, 0, "\x1b[2 q"},
        {"SIGTERM", true, SIGTERM, "\x1b[2 q"},
        {"a terminal that answers nothing", false, 0, "\x1b[0 q"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PtySession::Options o = withMouse("none");
        o.terminalSetUp = "\x1b[2 q";
        o.answerQueries = c.answers;
        PtySession s(program, o);
        ASSERT_TRUE(s.waitFor(menuShown, startTimeoutMs)) << s.screen().screenText();
        EXPECT_EQ(s.screen().cursorShape(), VTERM_PROP_CURSORSHAPE_UNDERLINE);
        if (c.signal > 0) {
            s.signal(c.signal);
        } else if (c.signal == 0) {
            s.send("\x03");
        } else {
            s.send("\x1b[A\r"); // Up from artist wraps to quit
        }
        ASSERT_TRUE(s.waitForExit(exitTimeoutMs));
        const std::string& out = s.output();
        const std::size_t last = out.rfind(" q");
        ASSERT_NE(last, std::string::npos);
        EXPECT_EQ(out.substr(out.rfind("\x1b[", last), last + 2 - out.rfind("\x1b[", last)),
                  c.lastStyle);
        if (c.answers) {
            expectTerminalGivenBack(s);
            EXPECT_FALSE(s.screen().cursorBlink());
        }
    }
}

// A terminal that reads slowly holds the program's last frames and its
// give-back in the kernel's queue; a signal key pressed there once the modes
// are back would flush them. The program leaves only when the terminal has
// taken everything, so the key, pressed the moment it has gone, finds
// nothing to throw away.
TEST(GiveBack, ASlowTerminalGetsEveryByteEvenWithASignalKeyAtTheEnd) {
    PtySession s(program, withMouse("ps2"));
    ASSERT_TRUE(s.waitFor(menuShown, startTimeoutMs));
    s.holdTerminal();
    // Whole-screen redraws pile up unread.
    for (int i = 0; i < 4; ++i) {
        s.send("\x0c");
    }
    // The program has taken the keys and at least a whole screen waits unread.
    ASSERT_TRUE(
        until([&] { return s.untakenInput() == 0 && s.unreadOutput() >= 80 * 25; }, startTimeoutMs))
        << s.untakenInput() << " bytes not taken, " << s.unreadOutput() << " not read";
    s.signal(SIGTERM);
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(exitTimeoutMs);
    while (!s.ended() && std::chrono::steady_clock::now() < end) {
        s.readSome(256, 2);
    }
    ASSERT_TRUE(s.ended());
    s.send("\x03");
    ASSERT_TRUE(s.waitForExit(exitTimeoutMs));
    EXPECT_EQ(s.exitStatus(), 128 + SIGTERM);
    expectTerminalGivenBack(s);
}

// SIGSTOP cannot be caught: the terminal stays as the program left it, and
// the shell puts it back in line mode before continuing the job. After
// SIGCONT the program takes it again and draws everything before it reads a
// key, so the first key and the first Ctrl+C work.
TEST(GiveBack, AfterAStopFromOutsideTheTerminalIsTakenAgainAndRedrawn) {
    PtySession s(program, withMouse("none"));
    ASSERT_TRUE(s.waitFor(menuShown, startTimeoutMs));
    s.signal(SIGSTOP);
    ASSERT_TRUE(until([&] { return s.stopped(); }, exitTimeoutMs));
    termios lineMode = s.modesBefore();
    tcsetattr(s.masterFd(), TCSANOW, &lineMode);
    s.screen().feed("\x1b[2J");
    s.signal(SIGCONT);
    ASSERT_TRUE(s.waitFor(menuShown, startTimeoutMs)) << s.screen().screenText();
    EXPECT_FALSE(s.modesNow().c_lflag & ICANON);
    EXPECT_FALSE(s.modesNow().c_lflag & ISIG);
    s.send("\x1b[B"); // Down: the coder row lights up
    ASSERT_TRUE(s.waitFor([](VtScreen& vt) { return vt.shownBackground(55, 9) == 0xAA00AA; },
                          startTimeoutMs));
    s.send("\x03");
    ASSERT_TRUE(s.waitForExit(exitTimeoutMs));
    EXPECT_EQ(s.exitStatus(), 130);
    expectTerminalGivenBack(s);
}

// A terminal that cannot place the cursor gets one line and nothing else:
// no mode changed, not one escape sequence.
TEST(GiveBack, ATerminalWithoutCursorAddressingIsRefusedBeforeAnythingChanges) {
    const char* terms[] = {"dumb", "zorvtest-nocup"};
    char dir[] = "/tmp/zorvterminfo-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    // An entry that can clear the screen but not address the cursor.
    const std::string source = std::string(dir) + "/nocup.src";
    if (FILE* f = std::fopen(source.c_str(), "w")) {
        std::fputs("zorvtest-nocup|no cursor addressing,\n\tcols#80, lines#25, clear=\\E[H\\E[J,\n",
                   f);
        std::fclose(f);
    }
    const std::string compile = "TERMINFO=" + std::string(dir) + " tic " + source + " 2>/dev/null";
    const bool compiled = std::system(compile.c_str()) == 0;
    for (const char* term : terms) {
        SCOPED_TRACE(term);
        if (std::strcmp(term, "dumb") != 0 && !compiled) {
            ADD_FAILURE() << "tic could not compile the test entry";
            continue;
        }
        PtySession::Options o;
        o.environment = {{"TERM", term}, {"TERMINFO", dir}};
        PtySession s(program, o);
        ASSERT_TRUE(s.waitForExit(exitTimeoutMs));
        EXPECT_EQ(s.exitStatus(), 1);
        EXPECT_NE(s.output().find("cannot place the cursor"), std::string::npos) << s.output();
        EXPECT_EQ(s.output().find('\x1b'), std::string::npos);
        EXPECT_EQ(s.output().find('\n'), s.output().size() - 1);
        EXPECT_TRUE(sameTerminalModes(s.modesNow(), s.modesBefore()));
    }
    std::system(("rm -rf " + std::string(dir)).c_str());
}

} // namespace
