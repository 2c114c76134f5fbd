// Text memory of mode 3 (B800:0000) and the console state kept beside it:
// one cursor, one current attribute and the hardware cursor's shape.
#pragma once

#include <array>
#include <bit>
#include <bitset>
#include <cstdint>

#include "platform/console.h"

class TextScreen {
  public:
    static constexpr int columns = screenColumns;
    static constexpr int rows = screenRows;

    void reset();

    std::uint8_t character(int column, int row) const { return cells[index(column, row)]; }
    std::uint8_t attribute(int column, int row) const { return cells[index(column, row) + 1]; }
    static int index(int column, int row) {
        return ((row - 1) * columns + (column - 1)) * bytesPerCell;
    }

    // The console path: character and current attribute. BS, CR, LF and BEL
    // are controls; everything else is a glyph. Returns true for BEL.
    bool consoleWrite(std::uint8_t ch) { return write(ch, false); }
    // The standard-output path: the cell keeps its attribute; LF is CR LF.
    // Returns true for BEL.
    bool ttyWrite(std::uint8_t ch) { return write(ch, true); }
    void clear();

    // Whoever writes cells marks their rows (markRow, markAll): the machine
    // composes only the rows marked since its last look.
    std::array<std::uint8_t, columns * rows * bytesPerCell> cells{};
    static constexpr std::uint32_t allRows = (1u << rows) - 1;
    static constexpr std::uint32_t rowBit(int row) { return 1u << (row - 1); }
    // The lowest row in `rows` (bit row - 1, not 0), and `rows` without it:
    // a loop over the rows that changed visits those alone, top down.
    static int firstRow(std::uint32_t rows) { return std::countr_zero(rows) + 1; }
    static std::uint32_t withoutFirstRow(std::uint32_t rows) { return rows & (rows - 1); }
    std::uint32_t changedRows = allRows; // bit row - 1
    void markRow(int row) { changedRows |= rowBit(row); }
    void markAll() { changedRows = allRows; }
    int cursorColumn = 1;
    int cursorRow = 1;
    std::uint8_t currentAttribute = defaultAttribute;
    bool cursorVisible = true;
    // The hardware cursor's scan lines in the 16-line cell of mode 3: the
    // BIOS's underline (its 6-7 of an 8-line cell, scaled as a VGA BIOS does).
    static constexpr std::uint8_t underlineStart = 13;
    static constexpr std::uint8_t underlineEnd = 14;
    std::uint8_t cursorStart = underlineStart;
    std::uint8_t cursorEnd = underlineEnd;
    // Lines the whole screen has moved up since reset (a line feed on the
    // bottom row): a back end that shows more than our cells scrolls them too.
    std::uint32_t scrolledLines = 0;
    // Cells nothing has written since reset: there a back end on a real
    // terminal keeps what the previous program (the shell) left.
    std::bitset<columns * rows> shellCells;
    // Counts the changes to shellCells: a frame that took them at the same
    // count has them as they are.
    std::uint32_t shellCellsChanges = 1;
    void written(int column, int row) {
        cellWritten(static_cast<std::size_t>(index(column, row) / bytesPerCell));
        markRow(row);
    }
    void cellWritten(std::size_t cell) {
        if (shellCells[cell]) {
            shellCells.reset(cell);
            ++shellCellsChanges;
        }
    }

  private:
    bool write(std::uint8_t ch, bool teletype);
    void advance();
    void lineFeed();
    void scrollUp();
};
