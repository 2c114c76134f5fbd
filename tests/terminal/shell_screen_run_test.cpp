// The built zorvapp on a pseudo-terminal whose screen already holds the
// shell's lines, read back through libvterm with the palette sequences: the
// shell's screen kept and faded with the picture, the terminal's palette
// standing in for the VGA's and given back, and the colour depth that
// screen gets.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <set>
#include <string>
#include <vector>

#include "tests/terminal/menu_screen.h"
#include "tests/terminal/pty_session.h"

namespace {

// An OSC 10 or 11 setting a default colour in two hex digits a channel
// (rgb:aa/...), the program's own form. Searched by hand: GCC 12 warns
// inside <regex> with the sanitizers on.
bool setsDefaultColourAsTwoHexDigits(const std::string& out) {
    const auto hex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); };
    for (const std::string osc : {"\x1b]10;rgb:", "\x1b]11;rgb:"}) {
        for (std::size_t at = out.find(osc); at != std::string::npos; at = out.find(osc, at + 1)) {
            const std::size_t d = at + osc.size();
            if (d + 2 < out.size() && hex(out[d]) && hex(out[d + 1]) && out[d + 2] == '/')
                return true;
        }
    }
    return false;
}

constexpr int timeoutMs = 20000;
const std::string program = ZORVAPP_PATH;

// The VGA's 16 text colours, 8 bits a component.
const std::set<std::uint32_t> vgaColours = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};
// The grey that the fade passes through: DAC level 47 of 63.
constexpr std::uint32_t fadeGrey = 0xBEBEBE;

PtySession::Options options(const char* term, const char* colorterm) {
    PtySession::Options o;
    o.environment = {{"TERM", term},
                     {"COLORTERM", colorterm},
                     {"ZORVAPP_MOUSE", "none"},
                     {"STY", ""},
                     {"TMUX", ""}};
    return o;
}

bool rowHas(VtScreen& vt, int row, const std::string& text) {
    return vt.rowText(row).find(text) != std::string::npos;
}

// The shell's lines, then its cursor at the start of the next one.
void shellScreen(VtScreen& vt, int lines) {
    for (int n = 1; n <= lines; ++n)
        vt.feed("shell line " + std::to_string(n) + "\r\n");
}

TEST(ShellScreen, EarlierLinesStayAndTheReportGoesUnderThem) {
    struct Case {
        const char* name;
        int lines;      // the shell's lines before the program
        int reportRow;  // where "No mouse found!" lands
        int firstShown; // the shell line now on row 1
        int lastRow;    // the row of the shell's last line
    };
    const Case cases[] = {
        {"three lines", 3, 5, 1, 3},
        // The cursor on the bottom row: the report scrolls the terminal.
        {"a full screen", 24, 25, 2, 23},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PtySession s(program, options("xterm-256color", "truecolor"));
        shellScreen(s.screen(), c.lines);
        // The report is on the screen and the title not yet: the fade to
        // grey is running over the shell's lines.
        ASSERT_TRUE(s.waitFor(
            [&](VtScreen& vt) { return rowHas(vt, c.reportRow, "No mouse found!"); }, timeoutMs))
            << s.screen().screenText();
        VtScreen& vt = s.screen();
        EXPECT_EQ(vt.rowText(1).substr(0, 13), "shell line " + std::to_string(c.firstShown) + " ")
            << vt.screenText();
        EXPECT_TRUE(rowHas(vt, c.lastRow, "shell line " + std::to_string(c.lines)))
            << vt.screenText();
        // Every palette entry, the shell's text (default colours) and the
        // report fade to grey with the picture.
        ASSERT_TRUE(s.waitFor(
            [&](VtScreen& v) {
                for (int n = 0; n < 16; ++n)
                    if (v.paletteEntry(n) != fadeGrey)
                        return false;
                return v.shownForeground(1, 1) == fadeGrey &&
                       v.shownForeground(1, c.reportRow) == fadeGrey &&
                       v.shownBackground(1, 1) == fadeGrey;
            },
            timeoutMs));
        ASSERT_TRUE(s.waitFor(menuDrawn, timeoutMs));
        s.send("\x03");
        ASSERT_TRUE(s.waitForExit(timeoutMs));
    }
}

// A terminal that does not say where its cursor is starts cleared, as
// before; so does one that answers nothing of its palette, in direct colour.
TEST(ShellScreen, ATerminalThatDoesNotAnswerStartsCleared) {
    PtySession::Options o = options("xterm-256color", "truecolor");
    o.answerQueries = false;
    o.environment.push_back({"LANG", "C.UTF-8"});
    PtySession s(program, o);
    shellScreen(s.screen(), 3);
    ASSERT_TRUE(s.waitFor([](VtScreen& vt) { return rowHas(vt, 2, "No mouse found!"); }, timeoutMs))
        << s.screen().screenText();
    EXPECT_FALSE(rowHas(s.screen(), 1, "shell line"));
    s.send("\x03");
    ASSERT_TRUE(s.waitForExit(timeoutMs));
}

TEST(ShellScreen, WithoutPaletteAnswersTheColoursAreDirect) {
    PtySession s(program, options("xterm-256color", "truecolor"));
    s.screen().answersPalette = false;
    ASSERT_TRUE(s.waitFor(
        [](VtScreen& vt) { return menuDrawn(vt) && vt.shownBackground(55, 8) == 0xAA00AA; },
        timeoutMs));
    EXPECT_EQ(s.output().find("\x1b]4;1;rgb:"), std::string::npos);
    EXPECT_NE(s.output().find("48;2;170;0;170"), std::string::npos); // the menu's magenta
    s.send("\x03");
    ASSERT_TRUE(s.waitForExit(timeoutMs));
}

// A terminal that answers for its palette but not for its default colours
// (urxvt): palette mode all the same, the default colours left alone.
TEST(ShellScreen, DefaultColoursUnansweredAreLeftAlone) {
    PtySession s(program, options("rxvt-unicode-256color", ""));
    s.screen().answersDefaultColours = false;
    ASSERT_TRUE(s.waitFor(
        [](VtScreen& vt) { return menuDrawn(vt) && vt.shownBackground(55, 8) == 0xAA00AA; },
        timeoutMs));
    EXPECT_EQ(s.screen().paletteEntry(5), 0xAA00AAu);
    EXPECT_EQ(s.screen().defaultForeground(), VtScreen::themeForeground);
    EXPECT_EQ(s.output().find("\x1b]10;rgb"), std::string::npos);
    s.send("\x03");
    ASSERT_TRUE(s.waitForExit(timeoutMs));
    EXPECT_EQ(s.screen().paletteEntry(5), VtScreen::themeEntries()[5]);
}

// PuTTY answers for its palette and ignores OSC 4 sets, but takes the Linux
// console's ESC ] P: the palette is set that way (the menu's magenta and the
// ring's brown are the VGA's, not PuTTY's olive), the default colours are
// left alone, and at exit what it held goes back the same way. A terminal
// that answers under TERM=linux takes the same path.
TEST(ShellScreen, APaletteThatTakesOnlyTheLinuxSequenceIsSetWithIt) {
    for (const char* term : {"xterm", "linux"}) {
        SCOPED_TRACE(term);
        PtySession s(program, options(term, ""));
        s.screen().answerAsPutty();
        ASSERT_TRUE(s.waitFor(menuShown, timeoutMs)) << s.screen().screenText();
        VtScreen& vt = s.screen();
        EXPECT_TRUE(vt.cell(55, 8).backgroundIndexed);
        EXPECT_EQ(vt.paletteEntry(5), 0xAA00AAu);
        EXPECT_EQ(vt.paletteEntry(3), 0xAA5500u);
        EXPECT_NE(s.output().find("\x1b]P5aa00aa"), std::string::npos);
        EXPECT_EQ(vt.defaultForeground(), VtScreen::themeForeground);
        // No default colour set in the program's own form (what the start
        // gave back after the OSC trial is the terminal's answer, as read).
        EXPECT_FALSE(setsDefaultColourAsTwoHexDigits(s.output()));
        const int setsAtMenu = vt.linuxPaletteSets;
        s.send("\x03");
        ASSERT_TRUE(s.waitForExit(timeoutMs));
        EXPECT_EQ(s.exitStatus(), 130);
        EXPECT_GE(vt.linuxPaletteSets, setsAtMenu + 16);
        for (int n = 0; n < 16; ++n)
            EXPECT_EQ(vt.paletteEntry(n), VtScreen::themeEntries()[n]) << "palette entry " << n;
    }
}

// PuTTY and the Linux console know no DCS string, so the start's DECRQSS
// questions (the cursor style, the colour depth) show as text at the
// shell's cursor: they are taken off again before the report goes under
// the shell's lines.
TEST(ShellScreen, QuestionsShownAsTextAreTakenOff) {
    for (const char* term : {"xterm", "linux"}) {
        SCOPED_TRACE(term);
        PtySession s(program, options(term, ""));
        s.screen().answerAsPutty();
        shellScreen(s.screen(), 3);
        ASSERT_TRUE(
            s.waitFor([](VtScreen& vt) { return rowHas(vt, 5, "No mouse found!"); }, timeoutMs))
            << s.screen().screenText();
        VtScreen& vt = s.screen();
        EXPECT_TRUE(rowHas(vt, 3, "shell line 3")) << vt.screenText();
        EXPECT_EQ(vt.rowText(4), std::string(80, ' ')) << vt.screenText();
        s.send("\x03");
        ASSERT_TRUE(s.waitForExit(timeoutMs));
    }
}

// A terminal that answers for its palette and takes neither way of setting
// it is drawn in its colours as before, and keeps its own palette.
TEST(ShellScreen, APaletteThatTakesNothingLeavesItsColours) {
    PtySession s(program, options("xterm-256color", ""));
    s.screen().ignoresOscColourSets = true;
    ASSERT_TRUE(s.waitFor(menuShown, timeoutMs)) << s.screen().screenText();
    EXPECT_FALSE(s.screen().cell(55, 8).backgroundIndexed);
    EXPECT_EQ(s.output().find("\x1b]P5"), std::string::npos);
    for (int n = 0; n < 16; ++n)
        EXPECT_EQ(s.screen().paletteEntry(n), VtScreen::themeEntries()[n]) << "palette entry " << n;
    s.send("\x03");
    ASSERT_TRUE(s.waitForExit(timeoutMs));
}

// The palette is the terminal's again after exit, and the closing screen
// that stays there is still in the VGA's colours: drawn once more in direct
// colour before the palette went back.
TEST(ShellScreen, ClosingScreenKeepsItsColoursWithTheTerminalsPaletteBack) {
    // TERM=xterm says 8 colours; the terminal itself says it draws 24-bit.
    for (const char* term : {"xterm-256color", "xterm"}) {
        SCOPED_TRACE(term);
        PtySession s(program, options(term, ""));
        ASSERT_TRUE(s.waitFor(
            [](VtScreen& vt) { return menuDrawn(vt) && vt.shownBackground(55, 8) == 0xAA00AA; },
            timeoutMs));
        // In palette mode the menu's magenta is the terminal's entry 5 and
        // the ring's brown its entry 3.
        EXPECT_EQ(s.screen().paletteEntry(5), 0xAA00AAu);
        EXPECT_EQ(s.screen().paletteEntry(3), 0xAA5500u);
        s.send("\x1b[A");
        ASSERT_TRUE(s.waitFor([](VtScreen& vt) { return highlightedRow(vt, Quit); }, timeoutMs));
        s.send("\r");
        ASSERT_TRUE(s.waitForExit(timeoutMs));
        VtScreen& vt = s.screen();
        EXPECT_EQ(vt.paletteEntry(5), VtScreen::themeEntries()[5]);
        EXPECT_EQ(vt.defaultForeground(), VtScreen::themeForeground);
        std::set<std::uint32_t> seen;
        int failures = 0;
        for (int row = 1; row <= 18; ++row) {
            for (int column = 1; column <= 80; ++column) {
                const VtScreen::Cell cell = vt.cell(column, row);
                const std::uint32_t fg = vt.shownForeground(column, row);
                const std::uint32_t bg = vt.shownBackground(column, row);
                const bool ok = !cell.foregroundIndexed && !cell.backgroundIndexed &&
                                !cell.defaultBackground && vgaColours.count(fg) &&
                                vgaColours.count(bg);
                if (!ok && ++failures <= 3) {
                    ADD_FAILURE() << column << "," << row << ": " << std::hex << fg << " on " << bg;
                }
                seen.insert(fg);
            }
        }
        EXPECT_GE(seen.size(), 3u); // the art's colours, not one flat colour
    }
}

// Ctrl+Z gives the palette back and leaves the shell below the picture;
// coming back sets it again and draws everything.
TEST(ShellScreen, SuspendGivesThePaletteBackAndSetsItAgain) {
    PtySession s(program, options("xterm-256color", "truecolor"));
    ASSERT_TRUE(s.waitFor(menuDrawn, timeoutMs));
    ASSERT_TRUE(
        s.waitFor([](VtScreen& vt) { return vt.shownBackground(55, 8) == 0xAA00AA; }, timeoutMs));
    const std::size_t mark = s.output().size();
    s.send("\x1a");
    const std::string themeBlack = "\x1b]4;0;rgb:2e2e/3434/3636";
    const std::string vgaBlack = "\x1b]4;0;rgb:00/00/00";
    const std::string belowPicture = "\x1b[25;1H\r\n\x1b[K";
    ASSERT_TRUE(s.waitFor(
        [&](VtScreen&) {
            const std::size_t back = s.output().find(themeBlack, mark);
            const std::size_t below =
                back == std::string::npos ? back : s.output().find(belowPicture, back);
            return below != std::string::npos &&
                   s.output().find(vgaBlack, below) != std::string::npos &&
                   s.output().find("(quit               )", below) != std::string::npos;
        },
        timeoutMs));
    ASSERT_TRUE(s.waitFor(
        [](VtScreen& vt) { return vt.shownBackground(55, 8) == 0xAA00AA && menuDrawn(vt); },
        timeoutMs));
    s.send("\x03");
    ASSERT_TRUE(s.waitForExit(timeoutMs));
}

// GNU screen passes on no 24-bit colour, whatever COLORTERM the outer
// terminal set: its 256 colours, or the 16 where its entry says so.
TEST(ShellScreen, ScreenGetsItsOwnColourDepthNotColorterm) {
    struct Case {
        const char* term;
        bool palette256;
    };
    const Case cases[] = {{"screen-256color", true}, {"screen", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.term);
        PtySession::Options o = options(c.term, "truecolor");
        o.environment.push_back({"STY", "4242.pts-1.host"});
        PtySession s(program, o);
        // The menu's magenta out of the grey: the cube's nearest (175,0,175),
        // or ANSI 5.
        ASSERT_TRUE(s.waitFor(
            [&](VtScreen& vt) {
                const VtScreen::Cell cell = vt.cell(55, 8);
                return menuDrawn(vt) && cell.backgroundIndexed &&
                       cell.background == (c.palette256 ? 127u : 5u);
            },
            timeoutMs))
            << s.screen().screenText();
        const std::string& out = s.output();
        EXPECT_EQ(out.find("38;2;"), std::string::npos);
        EXPECT_EQ(out.find("48;2;"), std::string::npos);
        EXPECT_EQ(out.find("\x1b]4;"), std::string::npos); // nor palette sequences
        EXPECT_EQ(out.find("48;5;") != std::string::npos, c.palette256);
        s.send("\x03");
        ASSERT_TRUE(s.waitForExit(timeoutMs));
    }
}

} // namespace
