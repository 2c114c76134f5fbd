#include "platform/terminal/screen_view.h"

#include <algorithm>

namespace {

constexpr std::uint8_t nulByte = 0x00;
constexpr std::uint8_t spaceByte = 0x20;
constexpr std::uint8_t blankHighByte = 0xFF;
constexpr std::uint8_t backgroundBits = 0x70;

bool blankGlyph(std::uint8_t c) {
    return c == nulByte || c == spaceByte || c == blankHighByte;
}

} // namespace

void ScreenView::setShownRows(int shown) {
    shown_ = std::clamp(shown, fewestRows, rows);
    offset_ = std::min(offset_, rows - shown_);
}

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

// Text on a row below the view is needed when it came after each row that
// showing it hides last changed: a screen drawn at once shows its top.
bool ScreenView::needed(int row) const {
    const Settled& below = settled_[row - 1];
    if (below.blank)
        return false;
    for (int hidden = 1; hidden <= row - shown_; ++hidden) {
        if (settled_[hidden - 1].changed >= below.changed)
            return false;
    }
    return true;
}

int ScreenView::follow(const Frame& frame, std::uint32_t rowsChanged) {
    ++frames_;
    for (int row = 1; row <= rows; ++row) {
        if (known_ && (rowsChanged & TextScreen::rowBit(row)) == 0)
            continue;
        Settled& settled = settled_[row - 1];
        const Row now = rowOf(frame, row);
        if (known_ && cellsChanged(now, settled.cells) <= 1)
            continue;
        settled.cells = now;
        settled.blank = blank(now);
        settled.changed = frames_;
    }
    known_ = true;
    int lowest = shown_;
    for (int row = rows; row > shown_ && lowest == shown_; --row)
        if (needed(row))
            lowest = row;
    int offset = lowest - shown_;
    // A hidden cursor is nowhere the applicant looks (the title leaves it
    // where the report ended).
    if (frame.cursorVisible)
        offset = std::clamp(offset, frame.cursorRow - shown_, frame.cursorRow - 1);
    offset_ = std::clamp(offset, 0, rows - shown_);
    return offset_;
}
