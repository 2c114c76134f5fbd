/*
 * Compares two text pictures cell by cell, each at its own refresh number, and reports what must
 * be drawn again. Both public functions start from the same table of changed cells and reduce each
 * row to one span of columns; one then lists the spans, the other merges them into a single
 * rectangle. When the pictures cannot be compared by cells, both ask for a whole redraw and give
 * no cells.
 */
#include "platform/display/picture_changes.h"

#include <algorithm>
#include <array>
#include <utility>

#include "platform/console.h"

namespace {

constexpr int columns = TextScreen::columns;
constexpr int rows = TextScreen::rows;

bool sameColours(const Frame& a, const Frame& b) {
    for (int n = 0; n < 16; ++n) {
        if (!(frameColour(a, n) == frameColour(b, n))) {
            return false;
        }
    }
    return true;
}

// The cell the hardware cursor covers at `refresh`, or -1.
int cursorCell(const Frame& f, std::uint64_t refresh) {
    // With 8 refreshes to a phase, refreshes 0 to 7 show the cursor and 8 to 15 hide it.
    const bool on = (refresh / cursorBlinkRefreshes) % 2 == 0;
    if (!f.cursorVisible || !on || f.cursorColumn < 1 || f.cursorColumn > columns ||
        f.cursorRow < 1 || f.cursorRow > rows) {
        return -1;
    }
    // The frame counts columns and rows from 1, cells from 0: column 80 of row 25 is cell 24 * 80
    // + 79 = 1999.
    return (f.cursorRow - 1) * columns + (f.cursorColumn - 1);
}

bool blinkingHidden(const Frame& f, std::uint64_t refresh) {
    return f.blinkEnabled && (refresh / characterBlinkRefreshes) % 2 == 1;
}

using ChangedCells = std::array<bool, columns * rows>;

// Marks the cells that differ in `changed`; false when the two pictures
// cannot be compared cell by cell (draw the whole).
bool markChanges(const Frame& before, std::uint64_t beforeRefresh, const Frame& after,
                 std::uint64_t afterRefresh, ChangedCells& changed) {
    if (before.videoMode != TextMode80x25 || after.videoMode != TextMode80x25 ||
        before.blinkEnabled != after.blinkEnabled || before.lineGraphics != after.lineGraphics ||
        !sameColours(before, after)) {
        return false;
    }
    const bool blinkMoved =
        blinkingHidden(before, beforeRefresh) != blinkingHidden(after, afterRefresh);
    for (int cell = 0; cell < columns * rows; ++cell) {
        const int at = cell * bytesPerCell;
        // Testing the blink bit in `after` alone is enough: a cell whose bit differs between the
        // pictures already has a different attribute byte.
        changed[cell] = before.cells[at] != after.cells[at] ||
                        before.cells[at + 1] != after.cells[at + 1] ||
                        (blinkMoved && TextAttribute{after.cells[at + 1]}.blinkBitSet());
    }
    const int cursorThen = cursorCell(before, beforeRefresh);
    const int cursorNow = cursorCell(after, afterRefresh);
    const bool sameShape =
        before.cursorStart == after.cursorStart && before.cursorEnd == after.cursorEnd;
    if (cursorThen != cursorNow || !sameShape) {
        // Runs after the loop above, which assigns every cell and would wipe these marks. A moved
        // cursor needs both cells, the old one to erase it and the new one to draw it; -1 means
        // none is showing.
        for (const int cell : {cursorThen, cursorNow}) {
            if (cell >= 0) {
                changed[cell] = true;
            }
        }
    }
    return true;
}

// The first and last changed column of `row`, or {-1, -1}.
std::pair<int, int> changedColumns(const ChangedCells& changed, int row) {
    int first = -1, last = -1;
    for (int column = 0; column < columns; ++column) {
        if (changed[row * columns + column]) {
            first = first < 0 ? column : first;
            last = column;
        }
    }
    return {first, last};
}

} // namespace

PictureChanges pictureChanges(const Frame& before, std::uint64_t beforeRefresh, const Frame& after,
                              std::uint64_t afterRefresh) {
    PictureChanges changes;
    ChangedCells changed{};
    if (!markChanges(before, beforeRefresh, after, afterRefresh, changed)) {
        changes.whole = true;
        return changes;
    }
    for (int row = 0; row < rows; ++row) {
        const auto [first, last] = changedColumns(changed, row);
        if (first >= 0) {
            // CellRect's right and bottom are exclusive: changes in columns 3 and 7 give left 3,
            // right 8, with the unchanged cells between them included.
            changes.rows.push_back(CellRect{first, row, last + 1, row + 1});
        }
    }
    return changes;
}

ChangedArea changedArea(const Frame& before, std::uint64_t beforeRefresh, const Frame& after,
                        std::uint64_t afterRefresh) {
    ChangedArea area;
    ChangedCells changed{};
    if (!markChanges(before, beforeRefresh, after, afterRefresh, changed)) {
        area.whole = true;
        area.any = true;
        return area;
    }
    CellRect& box = area.cells;
    for (int row = 0; row < rows; ++row) {
        const auto [first, last] = changedColumns(changed, row);
        if (first < 0) {
            continue;
        }
        // Rows come in ascending order, so the first one fixes the top and the latest sets the
        // bottom. Row 2 with columns 3 to 7, then row 5 with 1 to 4, gives left 1, top 2, right 8,
        // bottom 6.
        box = area.any ? CellRect{std::min(box.left, first), box.top, std::max(box.right, last + 1),
                                  row + 1}
                       : CellRect{first, row, last + 1, row + 1};
        area.any = true;
    }
    return area;
}
