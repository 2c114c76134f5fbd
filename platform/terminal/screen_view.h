// Which rows of the PC's 25 a terminal of 24 rows shows: rows 1-24 while
// nothing the applicant needs is on row 25, rows 2-25 while something is
// (the cursor there, or text that came to row 25 after row 1 last changed:
// a note under the form, the first rows of a screen scrolling in). Pure:
// frames in, the view's first row out. A change of one cell (a spinner, the
// mouse's cursor) never counts as text coming.
#pragma once

#include <array>
#include <cstdint>

#include "platform/pc/frame.h"

class ScreenView {
  public:
    // How many rows the view is moved down: 0 shows rows 1-24, 1 rows 2-25.
    int offset() const { return offset_; }

    // Looks at the next frame and answers the view it is shown in.
    // `rowsChanged` (bit row - 1): the rows that may differ from the frame
    // looked at before; rows 1 and 25 are compared only when named there.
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
    static int cellsChanged(const Row& a, const Row& b);

    int offset_ = 0;
    bool known_ = false;
    Row first_{};
    Row last_{};
    bool firstBlank_ = false;
    bool lastBlank_ = false;
    // The frame count when row 1 and row 25 last changed in more than one
    // cell.
    std::uint64_t frames_ = 0;
    std::uint64_t firstChanged_ = 0;
    std::uint64_t lastChanged_ = 0;
};
