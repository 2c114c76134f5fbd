/*
 * Decides whether a 24-row terminal shows the top or the bottom of the 25-row screen. Rows 1 and
 * 25, when named as changed, are compared with copies from earlier frames, and a frame counter
 * stamps the last change of more than one cell in each, so the two stamps tell which row got text
 * later.
 */
#include "platform/terminal/screen_view.h"

namespace {

constexpr std::uint8_t nulByte = 0x00;
constexpr std::uint8_t spaceByte = 0x20;
constexpr std::uint8_t blankHighByte = 0xFF;
constexpr std::uint8_t backgroundBits = 0x70;

bool blankGlyph(std::uint8_t c) {
    return c == nulByte || c == spaceByte || c == blankHighByte;
}

} // namespace

bool ScreenView::blank(const Row& row) {
    const std::uint8_t background = row[1] & backgroundBits;
    for (std::size_t i = 0; i < rowBytes; i += 2) {
        if (!blankGlyph(row[i]) || (row[i + 1] & backgroundBits) != background)
            return false;
    }
    return true;
}

ScreenView::Row ScreenView::rowOf(const Frame& frame, int row) {
    Row out{};
    const std::size_t start = static_cast<std::size_t>(row - 1) * rowBytes;
    for (std::size_t i = 0; i < rowBytes; ++i)
        out[i] = frame.cells[start + i];
    return out;
}

int ScreenView::cellsChanged(const Row& a, const Row& b) {
    int changed = 0;
    for (std::size_t i = 0; i < rowBytes; i += 2)
        changed += a[i] != b[i] || a[i + 1] != b[i + 1] ? 1 : 0;
    return changed;
}

int ScreenView::follow(const Frame& frame, std::uint32_t rowsChanged) {
    ++frames_;
    if (!known_ || (rowsChanged & (TextScreen::rowBit(1) | TextScreen::rowBit(rows))) != 0) {
        const Row first = rowOf(frame, 1);
        const Row last = rowOf(frame, rows);
        if (!known_ || cellsChanged(first, first_) > 1)
            firstChanged_ = frames_;
        if (!known_ || cellsChanged(last, last_) > 1)
            lastChanged_ = frames_;
        known_ = true;
        // The copies are renewed even after a one-cell change, so a spinner's steps are each
        // measured against the step before and do not add up.
        first_ = first;
        last_ = last;
        firstBlank_ = blank(first);
        lastBlank_ = blank(last);
    }
    // A frame that changes both rows gives them equal stamps, so it stays on rows 1-24 unless the
    // cursor is on row 25 or row 1 alone is blank.
    const bool lastNeeded =
        frame.cursorRow == rows || (!lastBlank_ && (firstBlank_ || lastChanged_ > firstChanged_));
    offset_ = lastNeeded ? 1 : 0;
    return offset_;
}
