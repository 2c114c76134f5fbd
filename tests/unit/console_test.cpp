// The text console on the headless machine, checked by what lands in text
// memory and where the cursor goes.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <iterator>

#include "platform/console.h"
#include "platform/headless/headless.h"
#include "platform/mouse_driver.h"
#include "platform/ports.h"
#include "platform/video.h"

namespace {

// Drives the text console's calls on the headless machine and reads back character cells,
// attributes, the cursor and the clock to see what they did. The fixture resets the machine before
// each of its tests, so they start from a blank screen with the cursor at column 1, row 1; both
// count from 1. Keys are queued first as a script and taken later by the read calls, in machine
// time instead of real time. The last test stands apart from the fixture: it runs a chain of
// screen changes and compares the presented frames with a fresh composition.
class Console : public ::testing::Test {
  protected:
    void SetUp() override { headless::reset(); }
    TextScreen& screen() { return headless::pc().text; }
    std::uint8_t ch(int c, int r) { return screen().character(c, r); }
    std::uint8_t attr(int c, int r) { return screen().attribute(c, r); }
};

TEST_F(Console, PrintWritesCharacterAndAttributeAndWrapsAfterColumn80) {
    consoleSetAttr(0x1E);
    // Two cells are left on row 3, so a and b fill columns 79 and 80, c wraps to column 1 of row
    // 4, and the cursor ends one past it.
    consoleGoto(79, 3);
    consolePrint("abc");
    EXPECT_EQ(ch(79, 3), 'a');
    EXPECT_EQ(ch(80, 3), 'b');
    EXPECT_EQ(ch(1, 4), 'c');
    EXPECT_EQ(attr(1, 4), 0x1E);
    EXPECT_EQ(consoleCursorColumn(), 2);
    EXPECT_EQ(consoleCursorRow(), 4);
}

TEST_F(Console, PastRow25TheScreenScrollsWithTheNewRowInTheCurrentAttribute) {
    consoleGoto(1, 1);
    consolePrint("top");
    consoleGoto(1, 2);
    consolePrint("second");
    consoleSetAttr(0x5B);
    consoleGoto(80, 25);
    // x fills the last cell and y needs a row 26, so everything moves up one row: "second" goes
    // from row 2 to row 1 and x from row 25 to row 24.
    consolePrint("xy");
    EXPECT_EQ(headless::screenRow(1).substr(0, 6), "second");
    EXPECT_EQ(ch(80, 24), 'x');
    EXPECT_EQ(ch(1, 25), 'y');
    // Column 40 of the new row was never printed to, so its attribute can only come from the
    // scroll's own fill.
    EXPECT_EQ(attr(40, 25), 0x5B);
    EXPECT_EQ(ch(40, 25), ' ');
}

TEST_F(Console, ControlCharactersOnTheConsolePath) {
    struct Case {
        const char* text;
        int column, row;
    } cases[] = {
        {"ab\b", 11, 5},                    // backspace steps back, erases nothing
        {"\b\b\b\b\b\b\b\b\b\b\b\b", 1, 5}, // not past column 1
        {"ab\r", 1, 5},                     // carriage return to column 1
        {"ab\n", 12, 6},                    // line feed: one row down, same column
        {"%\b", 10, 5},                     // a printed character, the cursor back on it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        headless::reset();
        consoleGoto(10, 5);
        // The text goes in as an argument, because "%\b" used as the format itself would be read
        // as a conversion.
        consolePrint("%s", c.text);
        EXPECT_EQ(consoleCursorColumn(), c.column);
        EXPECT_EQ(consoleCursorRow(), c.row);
    }
    headless::reset();
    consoleGoto(10, 5);
    consolePrint("ab\b");
    EXPECT_EQ(ch(11, 5), 'b');
    // There is no reset here: the second print overwrites the a at column 10, and the b at column
    // 11 must outlast both backspaces.
    consoleGoto(10, 5);
    consolePrint("%%\b");
    EXPECT_EQ(ch(10, 5), '%');
    EXPECT_EQ(ch(11, 5), 'b');
}

TEST_F(Console, TtyPrintKeepsTheCellsAttributeAndMakesLineFeedsCrLf) {
    consoleSetAttr(0x0B);
    consoleGoto(5, 2);
    consolePrint("....");
    // The current attribute now differs from the one in the cells, so a ttyPrint that used it
    // would show as 0x4F at column 5.
    consoleSetAttr(0x4F);
    consoleGoto(5, 2);
    ttyPrint("%c", 'Q');
    EXPECT_EQ(ch(5, 2), 'Q');
    EXPECT_EQ(attr(5, 2), 0x0B);
    // The cursor stands at column 6 of row 2. The line feed also returns to column 1, so R lands
    // at the start of row 3; consolePrint would have kept the column.
    ttyPrint("\nR");
    EXPECT_EQ(ch(1, 3), 'R');
    EXPECT_EQ(consoleCursorColumn(), 2);
}

TEST_F(Console, BellSoundsWithoutMovingTheCursorOnBothPaths) {
    consoleGoto(7, 7);
    ttyPrint("\a");
    consolePrint("\a");
    EXPECT_EQ(headless::bellCount(), 2);
    EXPECT_EQ(consoleCursorColumn(), 7);
    EXPECT_EQ(ch(7, 7), ' ');
}

TEST_F(Console, RedirectedStandardOutputGoesThereAndNotToTheScreen) {
    headless::Options options;
    options.stdoutIsConsole = false;
    // SetUp has already reset the machine with a console as standard output; this second reset
    // replaces that setup.
    headless::reset(options);
    consoleGoto(3, 3);
    ttyPrint("\nNo mouse found!");
    EXPECT_EQ(headless::redirectedStdout(), "\nNo mouse found!");
    // Row 4 is where the line feed would have put the message from row 3, had it gone to the
    // screen.
    EXPECT_EQ(headless::screenRow(4).substr(0, 8), std::string(8, ' '));
    EXPECT_EQ(consoleCursorColumn(), 3);
    EXPECT_EQ(consoleCursorRow(), 3);
}

TEST_F(Console, RectanglesCopyRowsOfTheirOwnWidth) {
    const std::uint8_t image[] = {'a', 1, 'b', 2, 'c', 3, 'd', 4, 'e', 5, 'f', 6, 'g', 7, 'h', 8};
    // Columns 10 to 12 of rows 4 and 5 take six cells, or 12 of the 16 bytes. The second row
    // continues at d, directly after the first, with no gap for the screen's width.
    consolePutRect(10, 4, 12, 5, image); // two rows of three cells; the rest unused
    EXPECT_EQ(ch(10, 4), 'a');
    EXPECT_EQ(ch(12, 4), 'c');
    EXPECT_EQ(ch(10, 5), 'd');
    EXPECT_EQ(attr(12, 5), 6);
    EXPECT_EQ(ch(13, 5), ' ');
    EXPECT_EQ(ch(10, 6), ' ');
    EXPECT_EQ(consoleCursorColumn(), 1);

    std::uint8_t back[12] = {};
    // Two columns by three rows fill the 12 bytes exactly. Row 6 lies below the rectangle put
    // before, so it reads back as blanks in attribute 7.
    consoleGetRect(11, 4, 12, 6, back);
    const std::uint8_t expected[] = {'b', 2, 'c', 3, 'e', 5, 'f', 6, ' ', 7, ' ', 7};
    EXPECT_EQ(0, std::memcmp(back, expected, sizeof expected));
}

TEST_F(Console, OffScreenRectanglesAndPositionsChangeNothing) {
    std::uint8_t image[4000];
    std::memset(image, 'Z', sizeof image);
    // Four bytes are enough only because a refused read writes nothing; the first byte shows
    // whether one did.
    std::uint8_t probe[4] = {1, 2, 3, 4};
    // Each of the first four is one cell too far on one side, and the last has its left edge right
    // of its right edge. They are refused whole, not clipped, so even cell (1, 1) stays blank.
    const struct {
        int l, t, r, b;
    } rects[] = {{0, 1, 80, 25}, {1, 1, 81, 25}, {1, 0, 80, 25}, {1, 1, 80, 26}, {5, 5, 4, 5}};
    for (const auto& r : rects) {
        SCOPED_TRACE(testing::Message() << r.l << "," << r.t << "," << r.r << "," << r.b);
        consolePutRect(r.l, r.t, r.r, r.b, image);
        consoleGetRect(r.l, r.t, r.r, r.b, probe);
        EXPECT_EQ(ch(1, 1), ' ');
        EXPECT_EQ(probe[0], 1);
    }
    // A valid position comes first, so that each refused one after it has something to leave
    // unchanged.
    consoleGoto(4, 4);
    consoleGoto(81, 1);
    consoleGoto(1, 26);
    consoleGoto(0, 5);
    EXPECT_EQ(consoleCursorColumn(), 4);
    EXPECT_EQ(consoleCursorRow(), 4);
}

TEST_F(Console, ClearUsesTheCurrentAttributeAndHomesTheCursor) {
    consoleSetAttr(0x5B);
    consoleGoto(9, 9);
    consoleClear();
    EXPECT_EQ(attr(80, 25), 0x5B);
    EXPECT_EQ(consoleCursorColumn(), 1);
    EXPECT_EQ(consoleCursorRow(), 1);
}

TEST_F(Console, CursorShapeHidesAndShowsTheHardwareCursor) {
    consoleCursorShape(CursorShape::hidden);
    EXPECT_FALSE(headless::pc().compose().cursorVisible);
    consoleCursorShape(CursorShape::normal);
    EXPECT_TRUE(headless::pc().compose().cursorVisible);
}

TEST_F(Console, ReadKeyGivesExtendedKeysAsZeroThenScanCode) {
    headless::text("a");
    headless::extendedKey(72);
    headless::key(0xE0, 0x50); // the grey Down key of an enhanced keyboard
    EXPECT_EQ(readKey(), 'a');
    EXPECT_EQ(readKey(), 0);
    EXPECT_EQ(readKey(), 72);
    EXPECT_EQ(readKey(), 0);
    EXPECT_EQ(readKey(), 0x50);
}

TEST_F(Console, ReadKeyWaitsForTheKeysTime) {
    const std::uint64_t start = headless::nowNs();
    headless::wait(250);
    headless::text("x");
    EXPECT_EQ(readKey(), 'x');
    EXPECT_GE(headless::nowNs() - start, 250'000'000u);
    // The script is now empty. With no key left that could ever come, the read throws instead of
    // waiting forever.
    EXPECT_THROW(readKey(), headless::ScriptExhausted);
}

TEST_F(Console, KeyReadyNeverWaitsAndTakesNothing) {
    const std::uint64_t start = headless::nowNs();
    headless::wait(100);
    headless::text("k");
    EXPECT_EQ(keyReady(), 0);
    // Less than the scripted 100 ms has passed, so the check did not move the clock on to the
    // key's arrival.
    EXPECT_LT(headless::nowNs() - start, 100'000'000u);
    delayMs(100);
    EXPECT_NE(keyReady(), 0);
    // Asking again proves that the first check left the key in place for readKey.
    EXPECT_NE(keyReady(), 0);
    EXPECT_EQ(readKey(), 'k');
    EXPECT_EQ(keyReady(), 0);
}

TEST_F(Console, DelayAdvancesTheClockAndPresentsBeforeWaiting) {
    const std::uint64_t start = headless::nowNs();
    consolePrint("hello");
    delayMs(5);
    EXPECT_EQ(headless::nowNs() - start, 5'000'000u);
    ASSERT_FALSE(headless::frames().empty());
    // A cell is a character followed by its attribute, so byte 0 is the character at column 1, row
    // 1.
    EXPECT_EQ(headless::frames().back().cells[0], 'h');
}

TEST_F(Console, BreakEndsTheRunThroughTheNormalExit) {
    // The block runs in a child process, so its exit does not end the test program. The empty
    // pattern accepts whatever it writes to standard error.
    EXPECT_EXIT(
        {
            headless::breakKey();
            delayMs(1);
        },
        testing::ExitedWithCode(130), "");
}

} // namespace

// The machine composes a frame only where the picture changed (the rows
// written, the rows the mouse's text cursor left and covers). Whatever the
// program does, each presented frame must show the whole picture, as
// composing it afresh does, and name every row that differs from the frame
// before it.
TEST(FrameComposition, EachFrameShowsTheWholePictureAndNamesTheRowsThatChanged) {
    headless::reset();
    MouseRegisters show;
    show.ax = MouseShowCursor;
    const ScreenImage block[] = {'#', 0x4E, '#', 0x4E, '#', 0x4E, '#', 0x4E};
    // The order matters, as each step works on the screen, mouse and mode that the earlier ones
    // left. The mouse cursor, for one, is shown in the second step and stays in play for the moves
    // and prints after it.
    const std::function<void()> steps[] = {
        [] { consolePrint("first"); },
        [&] { int33(show); },
        [] { headless::mouseToCell(40, 12); },
        [] { headless::mouseToCell(41, 12); },
        [] { headless::mouseToCell(3, 20); },
        [] {
            // This is the cell the mouse cursor was just moved to, so the text changes beneath it.
            consoleGoto(3, 20);
            consolePrint("under the cursor");
        },
        [&] { consolePutRect(10, 5, 11, 6, block); },
        [] {
            consoleGoto(1, 25);
            // The line feed on row 25 scrolls the screen, which changes rows that the print itself
            // never wrote to.
            consolePrint("bottom\nscrolled");
        },
        [] { consoleSetAttr(0x1F); },
        [] {
            outPort(DacWriteIndex, 1);
            for (const std::uint8_t level : {10, 20, 30})
                outPort(DacData, level);
        },
        [] { outPort(DacPixelMask, 0x0F); },
        [] {
            // Reading the status port makes the attribute controller take the next write as an
            // index. Without it, the 2 could be stored as data.
            inPort(InputStatus1);
            outPort(AttributeAddressData, 2);
            outPort(AttributeAddressData, 0x3F);
            outPort(AttributeAddressData, 0x20); // the display back on
        },
        [] { consoleClear(); },
        [] { setVideoMode(EgaMode640x350); },
        [] { headless::mouseToCell(5, 5); },
        [] { setVideoMode(TextMode80x25); },
        [] { consolePrint("again"); },
    };
    for (std::size_t n = 0; n < std::size(steps); ++n) {
        SCOPED_TRACE(n);
        const std::size_t before = headless::frames().size();
        steps[n]();
        headless::run(20);
        // A step may present nothing, but then the last frame must still match the picture.
        if (headless::frames().size() == before) {
            EXPECT_TRUE(headless::pc().compose() == headless::frames().back());
            continue;
        }
        const Frame& shown = headless::frames().back();
        EXPECT_TRUE(shown == headless::pc().compose());
        if (before == 0) {
            continue;
        }
        const Frame& previous = headless::frames()[before - 1];
        // Any change of the shell cells or the colours comes with a new
        // count (the renderer looks no further than the counts).
        EXPECT_NE(shown.shellCellsVersion, 0u);
        EXPECT_NE(shown.colourVersion, 0u);
        // The check runs one way: a new count with equal cells is allowed, a change under an old
        // count is not. The same holds for the colours below.
        if (shown.shellCells != previous.shellCells) {
            EXPECT_NE(shown.shellCellsVersion, previous.shellCellsVersion);
        }
        if (shown.palette != previous.palette || shown.dac != previous.dac ||
            shown.pixelMask != previous.pixelMask) {
            EXPECT_NE(shown.colourVersion, previous.colourVersion);
        }
        for (int row = 1; row <= TextScreen::rows; ++row) {
            const std::size_t at = TextScreen::index(1, row);
            const bool differs = std::memcmp(shown.cells.data() + at, previous.cells.data() + at,
                                             TextScreen::columns * bytesPerCell) != 0;
            if (differs) {
                // Naming a row that did not change is allowed; leaving out one that did is the
                // failure.
                EXPECT_NE(shown.rowsChanged & TextScreen::rowBit(row), 0u) << "row " << row;
            }
        }
    }
}
