// The built zorvapp on terminals of other sizes than 80x25: 80x22 to 80x24
// run at once and show as many of the 25 rows, following what the applicant
// needs; below that the size message stands under the shell's lines; a
// larger terminal keeps nothing of the shell's text beside the picture.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "tests/support/courier_example.h"
#include "tests/terminal/pty_session.h"
#include "tests/terminal/terminal_checks.h"

namespace {

PtySession::Options sized(int rows, int columns) {
    PtySession::Options o = withMouse("none");
    o.environment.push_back({"TMUX", ""});
    o.environment.push_back({"STY", ""});
    o.rows = rows;
    o.columns = columns;
    return o;
}

void shellLines(VtScreen& vt, int lines, int length) {
    for (int n = 1; n <= lines; ++n) {
        std::string line = "shell line " + std::to_string(n);
        line += std::string(static_cast<std::size_t>(length) - line.size() - 4, '.') + "tail";
        vt.feed(line + "\r\n");
    }
}

bool blankFrom(VtScreen& vt, int row, int column) {
    for (int c = column; c <= vt.columns(); ++c)
        if (vt.cell(c, row).ch != 0 && vt.cell(c, row).ch != U' ')
            return false;
    return true;
}

// The courier example on 80x24, 80x23 (tmux's status line) and 80x22, with
// the file's name taken by a directory first: the note under the form comes
// up on the screen's rows 24-25 and the view moves down as far as row 25 to
// show them (the terminal scrolled, not redrawn); with another abbreviation
// the note goes and the view comes back. Growing to 25 rows shows the whole
// screen, and shrinking again the view. The closing screen shows its top.
class ShortTerminal : public testing::TestWithParam<int> {};

TEST_P(ShortTerminal, TheCourierExampleRunsAndItsNotesShow) {
    const int height = GetParam();
    const int down = 25 - height;
    ScratchDirectory dir(("zorv" + std::to_string(height)).c_str());
    ASSERT_TRUE(dir.made());
    ASSERT_EQ(mkdir(dir.file("qz-ZORV.APP").c_str(), 0700), 0);
    {
        PtySession s(program, sized(height, 80));
        ASSERT_TRUE(s.waitFor(menuShown, startTimeoutMs)) << s.screen().screenText();
        EXPECT_EQ(s.output().find("needs a terminal"), std::string::npos);
        s.send("\x1b[B\x1b[B\r");
        ASSERT_TRUE(s.waitFor([](VtScreen& vt) { return rowHas(vt, 9, "(courier application):"); },
                              startTimeoutMs));
        const std::size_t formAt = s.output().size();
        s.send("kryo\tx\rqz\r");
        auto noteShown = [](int row) {
            return [row](VtScreen& vt) {
                return rowHas(vt, row, "qz-ZORV.APP is a directory") &&
                       rowHas(vt, row + 1, "Type another abbreviation.") &&
                       rowHas(vt, row - 15, "(courier application):");
            };
        };
        ASSERT_TRUE(s.waitFor(noteShown(24 - down), startTimeoutMs)) << s.screen().screenText();
        const std::string scrolled = "\x1b[" + std::to_string(height) + "H" +
                                     std::string(static_cast<std::size_t>(down), '\n') + "\x1b";
        EXPECT_NE(s.output().find(scrolled, formAt), std::string::npos);
        s.resize(25, 80);
        ASSERT_TRUE(s.waitFor(noteShown(24), startTimeoutMs)) << s.screen().screenText();
        s.resize(height, 80);
        ASSERT_TRUE(s.waitFor(noteShown(24 - down), startTimeoutMs)) << s.screen().screenText();
        s.send("qx\r");
        ASSERT_TRUE(s.waitFor(
            [](VtScreen& vt) {
                return rowHas(vt, 9, "(courier application):") &&
                       vt.screenText().find("Type another abbreviation.") == std::string::npos;
            },
            startTimeoutMs))
            << s.screen().screenText();
        s.send("3035550187\rref one\rref two\rkryo@zorv\r\r\rsee you\rline a\rline b\r\r\r\r\r");
        ASSERT_TRUE(s.waitForExit(exitTimeoutMs)) << s.screen().screenText();
        EXPECT_EQ(s.exitStatus(), 0);
        EXPECT_TRUE(closingShown(s.screen())) << s.screen().screenText();
        EXPECT_EQ(s.screen().cursorRow(), 19);
        expectTerminalGivenBack(s);
    }
    EXPECT_EQ(fileText(dir.file("qx-ZORV.APP")), courierExampleFile("kryozorv!x"));
    ASSERT_TRUE(dir.leave({"qx-ZORV.APP", "qz-ZORV.APP"}));
}

INSTANTIATE_TEST_SUITE_P(TerminalSizes, ShortTerminal, testing::Values(24, 23, 22),
                         [](const testing::TestParamInfo<int>& p) {
                             return "At80x" + std::to_string(p.param);
                         });

// 80x24 with the shell's cursor on its last row: the mouse report goes to
// the screen's row 25, and the terminal scrolls its lines up to show it, as
// it would for the shell.
TEST(TerminalSizes, At80x24AReportOnTheLastRowScrollsTheShellsLinesUp) {
    PtySession s(program, sized(24, 80));
    shellLines(s.screen(), 23, 30);
    ASSERT_TRUE(
        s.waitFor([](VtScreen& vt) { return rowHas(vt, 24, "No mouse found!"); }, startTimeoutMs))
        << s.screen().screenText();
    EXPECT_TRUE(rowHas(s.screen(), 1, "shell line 2.")) << s.screen().screenText();
    EXPECT_TRUE(rowHas(s.screen(), 22, "shell line 23"));
    ASSERT_TRUE(s.waitFor(menuShown, startTimeoutMs)) << s.screen().screenText();
    s.send("\x03");
    ASSERT_TRUE(s.waitForExit(exitTimeoutMs));
    expectTerminalGivenBack(s);
}

// Below 80x22 the message is written under the shell's two lines, which
// stay; grown, the run starts under them as a normal start does.
TEST(TerminalSizes, At80x20TheMessageGoesUnderTheShellsLinesAndTheRunStartsThere) {
    PtySession s(program, sized(20, 80));
    shellLines(s.screen(), 2, 30);
    ASSERT_TRUE(s.waitFor(
        [](VtScreen& vt) { return rowHas(vt, 3, "zorvapp needs a terminal of at least 80"); },
        startTimeoutMs))
        << s.screen().screenText();
    EXPECT_TRUE(rowHas(s.screen(), 1, "shell line 1")) << s.screen().screenText();
    EXPECT_TRUE(rowHas(s.screen(), 2, "shell line 2"));
    s.resize(25, 80);
    ASSERT_TRUE(
        s.waitFor([](VtScreen& vt) { return rowHas(vt, 4, "No mouse found!"); }, startTimeoutMs))
        << s.screen().screenText();
    EXPECT_TRUE(rowHas(s.screen(), 1, "shell line 1")) << s.screen().screenText();
    EXPECT_TRUE(rowHas(s.screen(), 2, "shell line 2"));
    EXPECT_EQ(s.screen().screenText().find("needs a terminal"), std::string::npos);
    ASSERT_TRUE(s.waitFor(menuShown, startTimeoutMs)) << s.screen().screenText();
    s.send("\x03");
    ASSERT_TRUE(s.waitForExit(exitTimeoutMs));
    EXPECT_EQ(s.exitStatus(), 130);
    expectTerminalGivenBack(s);
}

// Ctrl+C while the message stands: the shell goes on under it.
TEST(TerminalSizes, CtrlCUnderTheMessageLeavesTheShellBelowIt) {
    PtySession s(program, sized(20, 80));
    shellLines(s.screen(), 2, 30);
    // The message's last line, on 80 columns.
    ASSERT_TRUE(s.waitFor([](VtScreen& vt) { return rowHas(vt, 5, "leaves."); }, startTimeoutMs))
        << s.screen().screenText();
    s.send("\x03");
    ASSERT_TRUE(s.waitForExit(exitTimeoutMs));
    EXPECT_EQ(s.exitStatus(), 130);
    EXPECT_TRUE(rowHas(s.screen(), 2, "shell line 2")) << s.screen().screenText();
    EXPECT_TRUE(rowHas(s.screen(), 5, "leaves."));
    EXPECT_EQ(s.screen().cursorRow(), 6);
    EXPECT_EQ(s.screen().cursorColumn(), 1);
    expectTerminalGivenBack(s);
}

// 100x30 with the shell's lines running past column 80: once the title is
// up, rows 1-25 hold nothing right of the picture; below, the shell's text
// may stay.
TEST(TerminalSizes, At100x30NothingOfTheShellStaysBesideThePicture) {
    PtySession s(program, sized(30, 100));
    shellLines(s.screen(), 28, 98);
    ASSERT_TRUE(s.waitFor(menuShown, startTimeoutMs)) << s.screen().screenText();
    ASSERT_TRUE(s.waitFor(
        [](VtScreen& vt) {
            for (int row = 1; row <= 25; ++row)
                if (!blankFrom(vt, row, 81))
                    return false;
            return true;
        },
        startTimeoutMs))
        << s.screen().screenText();
    s.send("\x03");
    ASSERT_TRUE(s.waitForExit(exitTimeoutMs));
    expectTerminalGivenBack(s);
}

} // namespace
