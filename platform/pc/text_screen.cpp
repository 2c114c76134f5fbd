#include "platform/pc/text_screen.h"

#include "platform/keys.h"

void TextScreen::reset() {
    for (int i = 0; i < columns * rows; ++i) {
        cells[i * 2] = ' ';
        cells[i * 2 + 1] = defaultAttribute;
    }
    cursorColumn = 1;
    cursorRow = 1;
    currentAttribute = defaultAttribute;
    cursorVisible = true;
    cursorStart = underlineStart;
    cursorEnd = underlineEnd;
    scrolledLines = 0;
    shellCells.set();
    ++shellCellsChanges;
    markAll();
}

void TextScreen::clear() {
    shellCells.reset();
    ++shellCellsChanges;
    markAll();
    for (int i = 0; i < columns * rows; ++i) {
        cells[i * 2] = ' ';
        cells[i * 2 + 1] = currentAttribute;
    }
    cursorColumn = 1;
    cursorRow = 1;
}

// The new bottom row is blank in the current attribute, as the BIOS scroll
// that the console uses fills it.
void TextScreen::scrollUp() {
    ++scrolledLines;
    markAll();
    // The new bottom row is the console's own.
    shellCells >>= columns;
    ++shellCellsChanges;
    constexpr int rowBytes = columns * 2;
    for (int i = 0; i < (rows - 1) * rowBytes; ++i) {
        cells[i] = cells[i + rowBytes];
    }
    for (int i = (rows - 1) * rowBytes; i < rows * rowBytes; i += 2) {
        cells[i] = ' ';
        cells[i + 1] = currentAttribute;
    }
}

void TextScreen::lineFeed() {
    if (cursorRow == rows) {
        scrollUp();
    } else {
        ++cursorRow;
    }
}

void TextScreen::advance() {
    if (cursorColumn == columns) {
        cursorColumn = 1;
        lineFeed();
    } else {
        ++cursorColumn;
    }
}

// The console path writes character and attribute; the teletype output that
// DOS's console device ends in (standard output) writes the character only
// and makes each LF a CR LF. BEL, BS, CR and LF are controls on both, every
// other byte is a glyph.
bool TextScreen::write(std::uint8_t ch, bool teletype) {
    switch (ch) {
    case AsciiBell:
        return true;
    case AsciiBackspace:
        if (cursorColumn > 1) {
            --cursorColumn;
        }
        return false;
    case AsciiCarriageReturn:
        cursorColumn = 1;
        return false;
    case AsciiLineFeed:
        if (teletype) {
            cursorColumn = 1;
        }
        lineFeed();
        return false;
    default:
        written(cursorColumn, cursorRow);
        cells[index(cursorColumn, cursorRow)] = ch;
        if (!teletype) {
            cells[index(cursorColumn, cursorRow) + 1] = currentAttribute;
        }
        advance();
        return false;
    }
}
