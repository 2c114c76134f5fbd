// What a newcomer meets before the program starts: the command line, a bad
// machine setting, a terminal that does not show UTF-8, one that is too
// small. Each is said in plain words, with the right status, and leaves the
// terminal's modes as they were.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/terminal/menu_screen.h"
#include "tests/terminal/pty_session.h"

namespace {

constexpr int timeoutMs = 20000;
const std::string program = ZORVAPP_PATH;

struct StartCase {
    const char* name;
    std::vector<std::string> arguments;
    std::vector<std::pair<std::string, std::string>> environment;
    bool terminalUtf8;
    bool terminalAnswers;
    int status;
    std::vector<std::string> said; // each must be in what the terminal got
    bool touchesTerminal;          // writes control sequences before leaving
};

TEST(StartMessages, SayWhatIsWrongAndLeaveTheModes) {
    const std::vector<std::pair<std::string, std::string>> utf8 = {{"TERM", "xterm-256color"},
                                                                   {"LANG", "C.UTF-8"}};
    const StartCase cases[] = {
        {"help",
         {"--help"},
         utf8,
         true,
         true,
         0,
         {"Usage: zorvapp [--help | --version]", "ZORVAPP_MOUSE=none|bus", "XY-ZORV.APP",
          "Ctrl+C leaves"},
         false},
        {"version", {"--version"}, utf8, true, true, 0, {"zorvapp 1."}, false},
        {"unknown argument",
         {"-x"},
         utf8,
         true,
         true,
         2,
         {"zorvapp: unknown argument '-x'", "Usage: zorvapp"},
         false},
        {"help with more",
         {"--help", "now"},
         utf8,
         true,
         true,
         2,
         {"zorvapp: unknown argument 'now'"},
         false},
        {"bad mouse setting",
         {},
         {{"TERM", "xterm"}, {"ZORVAPP_MOUSE", "usb"}},
         true,
         true,
         2,
         {"zorvapp: ZORVAPP_MOUSE=usb is not a mouse setting; use none, bus, serial, inport, "
          "ps2, hp or a number 0-255"},
         false},
        {"terminal not UTF-8",
         {},
         {{"TERM", "xterm"}, {"LANG", "C.UTF-8"}},
         false,
         true,
         1,
         {"does not show UTF-8", "LANG=C.UTF-8"},
         true},
        {"silent terminal, C locale",
         {},
         {{"TERM", "xterm"}, {"LANG", "C"}, {"LC_ALL", "C"}},
         true,
         false,
         1,
         {"does not show UTF-8"},
         true},
    };
    for (const StartCase& c : cases) {
        SCOPED_TRACE(c.name);
        PtySession::Options o;
        o.arguments = c.arguments;
        o.environment = c.environment;
        o.utf8 = c.terminalUtf8;
        o.answerQueries = c.terminalAnswers;
        PtySession s(program, o);
        ASSERT_TRUE(s.waitForExit(timeoutMs));
        EXPECT_EQ(s.exitStatus(), c.status);
        for (const std::string& text : c.said)
            EXPECT_NE(s.output().find(text), std::string::npos) << s.output();
        EXPECT_TRUE(sameTerminalModes(s.modesNow(), s.modesBefore()));
        if (!c.touchesTerminal) {
            EXPECT_EQ(s.output().find('\x1b'), std::string::npos) << s.output();
        }
        // None of them got as far as drawing: no mouse report, no screen.
        EXPECT_EQ(s.output().find("mouse found"), std::string::npos);
    }
}

// A terminal that answers in UTF-8 is believed over a locale that says
// otherwise (the locale may be the remote end's, not the terminal's).
TEST(StartMessages, AnUtf8TerminalRunsWhateverTheLocale) {
    PtySession::Options o;
    o.environment = {{"TERM", "xterm"}, {"LANG", "C"}, {"LC_ALL", "C"}, {"ZORVAPP_MOUSE", "none"}};
    PtySession s(program, o);
    ASSERT_TRUE(s.waitFor(menuDrawn, timeoutMs)) << s.screen().screenText();
    s.send("\x03");
    ASSERT_TRUE(s.waitForExit(timeoutMs));
    EXPECT_EQ(s.exitStatus(), 130);
}

// 80x20: the window is asked to grow to 80x25 and the message gives both
// sizes, that the program goes on by itself and how to leave. At exit the
// old size is asked for again.
TEST(StartMessages, TooSmallSaysTheSizesAndAsksTheWindowToGrow) {
    PtySession::Options o;
    o.rows = 20;
    o.columns = 80;
    o.environment = {{"TERM", "xterm-256color"}, {"ZORVAPP_MOUSE", "none"}};
    PtySession s(program, o);
    const std::string said = "zorvapp needs a terminal of at least 80 columns and 22 rows; this "
                             "one has 80 columns and 20 rows. Make it larger and the program "
                             "goes on by itself. Ctrl+C leaves.";
    ASSERT_TRUE(s.waitFor(
        [&](VtScreen& vt) {
            std::string text;
            for (int row = 1; row <= 3; ++row) {
                std::string line = vt.rowText(row);
                line.erase(line.find_last_not_of(' ') + 1);
                text += (row > 1 && !line.empty() ? " " : "") + line;
            }
            return text.find(said) != std::string::npos;
        },
        timeoutMs))
        << s.screen().screenText();
    EXPECT_NE(s.output().find("\x1b[8;25;80t"), std::string::npos);
    s.send("\x03");
    ASSERT_TRUE(s.waitForExit(timeoutMs));
    EXPECT_EQ(s.exitStatus(), 130);
    EXPECT_NE(s.output().rfind("\x1b[8;20;80t"), std::string::npos);
    EXPECT_TRUE(sameTerminalModes(s.modesNow(), s.modesBefore()));
}

// A narrow terminal gets the message wrapped at its width, never cut.
TEST(StartMessages, TooSmallMessageWrapsAtTheTerminalsWidth) {
    PtySession::Options o;
    o.rows = 10;
    o.columns = 30;
    o.environment = {{"TERM", "screen"}, {"ZORVAPP_MOUSE", "none"}};
    PtySession s(program, o);
    ASSERT_TRUE(s.waitFor(
        [](VtScreen& vt) { return vt.screenText().find("Ctrl+C leaves.") != std::string::npos; },
        timeoutMs))
        << s.screen().screenText();
    EXPECT_NE(s.screen().screenText().find("this one has 30 columns and 10"), std::string::npos)
        << s.screen().screenText();
    // Not an xterm: no window operation is sent.
    EXPECT_EQ(s.output().find("\x1b[8;"), std::string::npos);
    s.send("\x03");
    ASSERT_TRUE(s.waitForExit(timeoutMs));
}

} // namespace
