// Which rows of the PC's 25 a terminal of fewer rows (22 to 24) shows. The
// view starts at row 1 and moves down only as far as it must to show the
// console's cursor and text that came to the rows below it after the rows
// it would hide last changed (a note under the form, the first rows of a
// screen scrolling in); a visible cursor is never moved out of it. Pure:
// frames in, the view's first row out. A row that differs in one cell from
// how it last settled (a spinner, the mouse's cursor) has not changed.
#pragma once

#include <array>
#include <cstdint>

#include "platform/pc/frame.h"

class ScreenView {
  public:
    // The fewest rows a terminal may have: tmux's and screen's status lines
    // leave 23 of a default 24, and one more status line 22.
    static constexpr int fewestRows = 22;

    // How many rows the terminal shows (fewestRows to 25; more show all).
    void setShownRows(int shown);
    int shownRows() const { return shown_; }

    // How many rows the view is moved down: 0 shows rows 1 to shownRows().
    int offset() const { return offset_; }

    // Looks at the next frame and answers the view it is shown in.
    // `rowsChanged` (bit row - 1): the rows that may differ from the frame
    // looked at before; the others are not compared.
    int follow(const Frame& frame, std::uint32_t rowsChanged = TextScreen::allRows);

  private:
    static constexpr int columns = TextScreen::columns;
    static constexpr int rows = TextScreen::rows;
    static constexpr std::size_t rowBytes = columns * 2;
    using Row = std::array<std::uint8_t, rowBytes>;

    // Whether the row shows nothing but its background: blanks (space, NUL,
    // FFh) on one background colour.
    static bool blank(const Row& row);
    static Row rowOf(const Frame& frame, int row);
    // Whether the row's cells at `now` differ from `was` in more than one.
    static bool moreThanOneChanged(const std::uint8_t* now, const Row& was);
    // Whether row `row`, below the view at offset 0, must be in sight.
    bool needed(int row) const;

    struct Settled {
        Row cells{}; // as the row last changed in more than one cell
        bool blank = true;
        std::uint64_t changed = 0; // the frame count then
    };

    int shown_ = rows;
    int offset_ = 0;
    bool known_ = false;
    std::uint64_t frames_ = 0;
    std::array<Settled, rows> settled_{};
};
