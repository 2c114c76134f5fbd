// Scrolling: the text screen's own scrolling carried to the terminal, and a
// picture moved by whole rows scrolled by the terminal instead of drawn.
#include "platform/terminal/renderer.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "platform/terminal/sequence_output.h"

using sequence_output::appendMotion;
using sequence_output::appendNumber;
using sequence_output::csi;
using sequence_output::resetPen;
using sequence_output::wholeScreenRegion;

// The text screen scrolled up: the terminal's rows (and what the shell left
// in them) move with it, and the rows that come in are the shell's blank.
void Renderer::scroll(std::string& out, std::uint32_t scrolledLines) {
    const std::uint32_t moved = scrolledLines - scrolledLines_;
    scrolledLines_ = scrolledLines;
    if (moved == 0) {
        return;
    }
    const int lines = static_cast<int>(std::min<std::uint32_t>(moved, rows));
    // The new rows take the terminal's default colours, as the shell's do.
    out += resetPen;
    penKnown_ = false;
    const bool region = terminalRows_ > visibleRows_;
    if (region) {
        // Only our rows scroll; below them the terminal stays as it is.
        out += csi;
        out += "1;";
        appendNumber(out, visibleRows_);
        out += 'r';
    }
    out += csi;
    appendNumber(out, visibleRows_);
    out += 'H';
    out.append(static_cast<std::size_t>(lines), '\n');
    if (region) {
        // Setting the region homes the cursor.
        out += wholeScreenRegion;
        cursorRow_ = 1 + top_;
        cursorColumn_ = 1;
    } else {
        cursorRow_ = visibleRows_ + top_;
        cursorColumn_ = 1;
    }
    cursorRowKnown_ = cursorColumnKnown_ = true;
    const int shift = lines * columns;
    std::move(shown_.begin() + shift, shown_.end(), shown_.begin());
    // What came in at the bottom is the terminal's blank: drawn if ours.
    std::fill(shown_.end() - shift, shown_.end(), Cell{});
}

// How many rows the picture moved since the last frame (positive: down),
// when moving the terminal's rows and drawing the uncovered ones costs
// fewer rows than drawing every changed row; else 0. The text cells are
// compared as they are: the colours stayed as they were.
int Renderer::pictureShift(const Frame& frame, std::uint32_t rowsChanged) const {
    auto rowOf = [](const std::array<std::uint8_t, rawBytes>& cells, int row) {
        return cells.data() + static_cast<std::size_t>(row - 1) * rawRowBytes;
    };
    auto same = [&](int row, int lastRow) {
        return std::memcmp(rowOf(frame.cells, row), rowOf(lastRaw_, lastRow), rawRowBytes) == 0;
    };
    if (std::popcount(rowsChanged & TextScreen::allRows) < minimumRowsForScroll)
        return 0;
    int changedRows = 0;
    for (std::uint32_t left = rowsChanged & TextScreen::allRows; left != 0;
         left = TextScreen::withoutFirstRow(left)) {
        const int row = TextScreen::firstRow(left);
        changedRows += same(row, row) ? 0 : 1;
    }
    if (changedRows < minimumRowsForScroll)
        return 0;
    int bestShift = 0;
    int bestCost = changedRows - scrollCostRows;
    for (int shift = -(rows - 1); shift <= rows - 1; ++shift) {
        if (shift == 0)
            continue;
        const int uncovered = shift > 0 ? shift : -shift;
        int cost = uncovered;
        for (int row = 1; row <= rows && cost < bestCost; ++row) {
            const int from = row - shift;
            if (from >= 1 && from <= rows && !same(row, from))
                ++cost;
        }
        if (cost < bestCost) {
            bestCost = cost;
            bestShift = shift;
        }
    }
    return bestShift;
}

// Moves the terminal's top 80x25 rows by `shift` (positive: down) with its
// own scrolling inside a region of our rows; the rows that come in are left
// for the cell loop to draw.
void Renderer::scrollPicture(std::string& out, int shift) {
    const int lines = shift > 0 ? shift : -shift;
    // Lines that come in take the pen's background on some terminals, out
    // to the right edge: the terminal's own colours leave beyond column 80
    // what was there.
    out += resetPen;
    penKnown_ = false;
    out += csi;
    out += "1;";
    appendNumber(out, visibleRows_);
    out += 'r';
    appendMotion(out, lines, shift > 0 ? 'T' : 'S');
    // Setting the region homes the cursor; so does giving it back.
    out += wholeScreenRegion;
    cursorRowKnown_ = cursorColumnKnown_ = true;
    cursorRow_ = 1 + top_;
    cursorColumn_ = 1;

    const std::size_t span = static_cast<std::size_t>(lines) * columns;
    Cell uncovered;
    uncovered.glyph = unknownGlyph;
    if (shift > 0) {
        std::move_backward(shown_.begin(), shown_.end() - span, shown_.end());
        std::fill(shown_.begin(), shown_.begin() + span, uncovered);
    } else {
        std::move(shown_.begin() + span, shown_.end(), shown_.begin());
        std::fill(shown_.end() - span, shown_.end(), uncovered);
    }
}
