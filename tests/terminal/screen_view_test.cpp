// Which 24 of the 25 rows a terminal of 24 rows shows, frame by frame.
#include "platform/terminal/screen_view.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr std::uint8_t lightGrey = 0x07;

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

void write(Frame& f, int row, int column, const std::string& text) {
    for (std::size_t k = 0; k < text.size(); ++k)
        f.cells[2 * (static_cast<std::size_t>(row - 1) * 80 + (column - 1) + k)] =
            static_cast<std::uint8_t>(text[k]);
}

// A screen with text on every row (a form, the title's art).
Frame fullFrame(char mark) {
    Frame f = blankFrame();
    for (int row = 1; row <= 25; ++row)
        write(f, row, 1, std::string(40, mark));
    return f;
}

// The offsets a series of frames is shown at.
std::vector<int> follow(const std::vector<Frame>& frames) {
    ScreenView view;
    std::vector<int> offsets;
    for (const Frame& f : frames)
        offsets.push_back(view.follow(f));
    return offsets;
}

TEST(ScreenView, AWholeScreenShowsItsFirstRows) {
    EXPECT_EQ(follow({blankFrame(), fullFrame('a'), fullFrame('b')}), (std::vector<int>{0, 0, 0}));
}

TEST(ScreenView, ANoteOnTheLastRowsShowsThemUntilItIsCleared) {
    Frame form = blankFrame();
    write(form, 1, 1, "header");
    write(form, 12, 5, "field");
    Frame note = form;
    write(note, 24, 1, "cannot create qz-ZORV.APP: Is a directory");
    write(note, 25, 1, "Type another abbreviation.");
    Frame typed = note;
    write(typed, 12, 24, "qx");
    EXPECT_EQ(follow({form, note, typed, form}), (std::vector<int>{0, 1, 1, 0}));
}

TEST(ScreenView, TheCursorOnTheLastRowShowsIt) {
    Frame shell = blankFrame();
    shell.cursorRow = 24;
    Frame report = shell;
    write(report, 25, 1, "No mouse found!");
    report.cursorRow = 25;
    EXPECT_EQ(follow({shell, report}), (std::vector<int>{0, 1}));
}

// One cell (a spinner, the mouse's cursor) does not move the view either way.
TEST(ScreenView, OneCellNeverMovesTheView) {
    Frame form = fullFrame('f');
    write(form, 25, 1, std::string(40, ' '));
    Frame spin = form;
    write(spin, 25, 10, "|");
    Frame spun = form;
    write(spun, 25, 10, "/");
    EXPECT_EQ(follow({form, spin, spun, spin}), (std::vector<int>{0, 0, 0, 0}));
}

// The closing screen scrolling in from the bottom: its first rows are shown
// as they come, and the view moves back once, when the screen is in place.
TEST(ScreenView, AScreenScrollingInIsFollowedAndMovesBackOnceInPlace) {
    std::vector<Frame> frames{blankFrame()};
    for (int i = 0; i < 25; ++i) {
        Frame f = blankFrame();
        for (int k = 0; k <= i; ++k)
            if (k < 18)
                write(f, 25 - i + k, 1, "closing row " + std::to_string(k + 1));
        frames.push_back(f);
    }
    const std::vector<int> offsets = follow(frames);
    EXPECT_EQ(offsets[1], 1);
    EXPECT_EQ(offsets.back(), 0);
    int moves = 0;
    for (std::size_t n = 1; n < offsets.size(); ++n)
        moves += offsets[n] != offsets[n - 1] ? 1 : 0;
    EXPECT_EQ(moves, 2);
}

// A last row cleared (in any colour) holds nothing: the first rows show,
// though the first is blank too (the title's is).
TEST(ScreenView, ABlankLastRowShowsTheFirstRows) {
    Frame note = blankFrame();
    write(note, 25, 1, "a note");
    EXPECT_EQ(follow({blankFrame(), note, blankFrame(0x5B)}), (std::vector<int>{0, 1, 0}));
}

} // namespace
