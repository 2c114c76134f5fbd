// Which rows of the 25 a terminal of 22 to 24 rows shows, frame by frame.
#include "platform/terminal/screen_view.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr std::uint8_t lightGrey = 0x07;
constexpr std::uint8_t mouseCursor = 0x70; // the driver's inverted cell

Frame blankFrame(std::uint8_t attribute = lightGrey) {
    Frame f;
    for (std::size_t i = 0; i < f.cells.size(); i += 2) {
        f.cells[i] = ' ';
        f.cells[i + 1] = attribute;
    }
    f.cursorVisible = false;
    f.cursorRow = 12;
    return f;
}

std::size_t at(int row, int column) {
    return 2 * (static_cast<std::size_t>(row - 1) * 80 + (column - 1));
}

void write(Frame& f, int row, int column, const std::string& text) {
    for (std::size_t k = 0; k < text.size(); ++k)
        f.cells[at(row, column) + 2 * k] = static_cast<std::uint8_t>(text[k]);
}

// A screen with text on every row (a form, the title's art).
Frame fullFrame(char mark) {
    Frame f = blankFrame();
    for (int row = 1; row <= 25; ++row)
        write(f, row, 1, std::string(40, mark));
    return f;
}

// The offsets a series of frames is shown at on a terminal of `shown` rows.
std::vector<int> follow(const std::vector<Frame>& frames, int shown) {
    ScreenView view;
    view.setShownRows(shown);
    std::vector<int> offsets;
    for (const Frame& f : frames)
        offsets.push_back(view.follow(f));
    return offsets;
}

constexpr int heights[] = {22, 23, 24};

// A screen drawn at once shows its top, though its first row is blank (the
// title's is) and its last rows hold art.
TEST(ScreenView, AWholeScreenShowsItsFirstRows) {
    Frame title = fullFrame('t');
    write(title, 1, 1, std::string(40, ' '));
    for (int shown : {22, 23, 24, 25})
        EXPECT_EQ(follow({blankFrame(), fullFrame('a'), fullFrame('b'), title}, shown),
                  (std::vector<int>{0, 0, 0, 0}))
            << shown << " rows";
}

// The note under the form (rows 24-25) pulls the view down as far as its last
// row, stays while a field is typed in, and goes with it.
TEST(ScreenView, ANoteOnTheLastRowsShowsThemUntilItIsCleared) {
    Frame form = blankFrame();
    write(form, 1, 1, "header");
    write(form, 12, 5, "field");
    Frame note = form;
    write(note, 24, 1, "cannot create qz-ZORV.APP: Is a directory");
    write(note, 25, 1, "Type another abbreviation.");
    Frame typed = note;
    write(typed, 12, 24, "qx");
    for (int shown : heights) {
        const int down = 25 - shown;
        EXPECT_EQ(follow({form, note, typed, form}, shown), (std::vector<int>{0, down, down, 0}))
            << shown << " rows";
    }
}

// A visible cursor's row is always in sight, the view no lower than it
// needs; a hidden one (the title leaves it low) does not move the view.
TEST(ScreenView, TheCursorsRowIsShownWhileTheCursorIs) {
    struct Case {
        int shown, cursorRow, offset;
    };
    for (const Case c : {Case{24, 25, 1}, Case{23, 25, 2}, Case{22, 25, 3}, Case{22, 24, 2},
                         Case{22, 23, 1}, Case{22, 22, 0}}) {
        Frame shell = blankFrame();
        shell.cursorRow = 20;
        Frame report = shell;
        write(report, c.cursorRow, 1, "No mouse found!");
        report.cursorRow = static_cast<std::uint8_t>(c.cursorRow);
        report.cursorVisible = true;
        Frame title = fullFrame('t');
        title.cursorRow = report.cursorRow;
        EXPECT_EQ(follow({shell, report, title}, c.shown), (std::vector<int>{0, c.offset, 0}))
            << c.shown << " rows, cursor on row " << c.cursorRow;
    }
}

// A visible cursor near the top keeps its row in sight even with new text at
// the bottom: the view goes only as far as the cursor lets it.
TEST(ScreenView, AVisibleCursorIsNeverMovedOutOfSight) {
    Frame form = blankFrame();
    write(form, 5, 1, "header");
    form.cursorVisible = true;
    form.cursorRow = 2;
    Frame note = form;
    write(note, 25, 1, "a note");
    EXPECT_EQ(follow({form, note}, 22), (std::vector<int>{0, 1}));
}

// One cell (a spinner, the mouse's cursor crossing a row) does not move the
// view either way, at any height.
TEST(ScreenView, OneCellNeverMovesTheView) {
    for (int shown : heights) {
        Frame form = fullFrame('f');
        for (int row = shown + 1; row <= 25; ++row)
            write(form, row, 1, std::string(40, ' '));
        Frame spin = form;
        write(spin, 25, 10, "|");
        Frame spun = form;
        write(spun, 25, 10, "/");
        EXPECT_EQ(follow({form, spin, spun, spin}, shown), (std::vector<int>(4, 0)))
            << shown << " rows";
    }
}

// Two cells are more than one wherever they stand on the row (side by side,
// either side of a group of four, at its end) and whether their characters
// or only their colours changed: the row below comes into view.
TEST(ScreenView, TwoChangedCellsAnywhereOnARowCount) {
    struct Case {
        int first, second;
        bool colourOnly;
    };
    constexpr Case cases[] = {{1, 2, false},  {3, 4, false}, {4, 5, false}, {79, 80, false},
                              {1, 80, false}, {1, 2, true},  {4, 5, true}};
    for (const Case& c : cases) {
        for (int shown : heights) {
            Frame form = fullFrame('f');
            for (int row = shown + 1; row <= 25; ++row)
                write(form, row, 1, std::string(40, ' '));
            Frame two = form;
            for (int column : {c.first, c.second}) {
                if (c.colourOnly)
                    two.cells[at(25, column) + 1] = mouseCursor;
                else
                    write(two, 25, column, "x");
            }
            EXPECT_EQ(follow({form, two}, shown), (std::vector<int>{0, 25 - shown}))
                << "columns " << c.first << " and " << c.second << (c.colourOnly ? ", colour" : "")
                << ", " << shown << " rows";
        }
    }
}

// The mouse's cursor moved along a blank last row changes two cells from one
// frame to the next, yet the row differs from how it settled in one: the view
// stays, though the row changed after the rows above it (the note cleared).
TEST(ScreenView, TheMouseCursorCrossingAClearedRowNeverMovesTheView) {
    Frame form = fullFrame('f');
    write(form, 25, 1, std::string(40, ' '));
    Frame noted = form;
    write(noted, 25, 1, "a note");
    std::vector<Frame> frames{form, noted, form};
    for (int column = 10; column <= 13; ++column) {
        Frame f = form;
        f.cells[at(25, column) + 1] = mouseCursor;
        frames.push_back(f);
    }
    for (int shown : heights) {
        const int down = 25 - shown;
        EXPECT_EQ(follow(frames, shown), (std::vector<int>{0, down, 0, 0, 0, 0, 0}))
            << shown << " rows";
    }
}

// The closing screen scrolling in from the bottom: every row of it is in
// sight as it comes, and once in place its top rows show.
TEST(ScreenView, AScreenScrollingInIsFollowedUntilItIsInPlace) {
    constexpr int closingRows = 18;
    std::vector<Frame> frames{blankFrame()};
    for (int i = 0; i < 25; ++i) {
        Frame f = blankFrame();
        for (int k = 0; k <= i && k < closingRows; ++k)
            write(f, 25 - i + k, 1, "closing row " + std::to_string(k + 1));
        frames.push_back(f);
    }
    for (int shown : heights) {
        const std::vector<int> offsets = follow(frames, shown);
        for (std::size_t n = 1; n < frames.size(); ++n) {
            const int i = static_cast<int>(n) - 1;
            const int firstText = std::max(1, 25 - i);
            const int lastText = std::min(25, 25 - i + closingRows - 1);
            EXPECT_LE(offsets[n] + 1, firstText) << shown << " rows, frame " << n;
            EXPECT_GE(offsets[n] + shown, lastText) << shown << " rows, frame " << n;
        }
        EXPECT_EQ(offsets[1], 25 - shown);
        EXPECT_EQ(offsets.back(), 0);
        int moves = 0;
        for (std::size_t n = 1; n < offsets.size(); ++n)
            moves += offsets[n] != offsets[n - 1] ? 1 : 0;
        // Down once, then back a row at a time as the bottom rows clear.
        EXPECT_EQ(moves, 1 + 25 - shown) << shown << " rows";
    }
}

// A last row cleared (in any colour) holds nothing: the first rows show,
// though the first is blank too (the title's is).
TEST(ScreenView, ABlankLastRowShowsTheFirstRows) {
    Frame note = blankFrame();
    write(note, 25, 1, "a note");
    for (int shown : heights)
        EXPECT_EQ(follow({blankFrame(), note, blankFrame(0x5B)}, shown),
                  (std::vector<int>{0, 25 - shown, 0}))
            << shown << " rows";
}

} // namespace
