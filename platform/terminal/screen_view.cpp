#include "platform/terminal/screen_view.h"

#include <algorithm>
#include <cstring>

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
    std::memcpy(out.data(), frame.cells.data() + start, rowBytes);
    return out;
}

// Four cells at a time: most rows looked at (a spinner's) differ in one.
bool ScreenView::moreThanOneChanged(const std::uint8_t* now, const Row& was) {
    constexpr std::size_t word = sizeof(std::uint64_t);
    static_assert(rowBytes % word == 0);
    int changed = 0;
    for (std::size_t at = 0; at < rowBytes; at += word) {
        std::uint64_t a = 0;
        std::uint64_t b = 0;
        std::memcpy(&a, now + at, word);
        std::memcpy(&b, was.data() + at, word);
        for (std::uint64_t diff = a ^ b; diff != 0; diff >>= 16) {
            if ((diff & 0xFFFF) != 0 && ++changed > 1)
                return true;
        }
    }
    return false;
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
    for (std::uint32_t left = known_ ? rowsChanged & TextScreen::allRows : TextScreen::allRows;
         left != 0; left = TextScreen::withoutFirstRow(left)) {
        const int row = TextScreen::firstRow(left);
        Settled& settled = settled_[row - 1];
        const std::uint8_t* cells =
            frame.cells.data() + static_cast<std::size_t>(row - 1) * rowBytes;
        if (known_ && !moreThanOneChanged(cells, settled.cells))
            continue;
        settled.cells = rowOf(frame, row);
        settled.blank = blank(settled.cells);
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
