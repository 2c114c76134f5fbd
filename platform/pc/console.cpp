// The console operations over the emulated text screen.
#include "platform/console.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/pc/machine.h"
#include "platform/pc/time_units.h"

namespace {

std::string format(const char* fmt, std::va_list args) {
    // Most text the program prints has nothing to format.
    if (std::strchr(fmt, '%') == nullptr) {
        return fmt;
    }
    std::va_list copy;
    va_copy(copy, args);
    const int n = std::vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    if (n <= 0) {
        return {};
    }
    std::string out(static_cast<std::size_t>(n) + 1, '\0');
    std::vsnprintf(out.data(), out.size(), fmt, args);
    out.resize(static_cast<std::size_t>(n));
    return out;
}

bool onScreen(int column, int row) {
    return column >= 1 && column <= screenColumns && row >= 1 && row <= screenRows;
}

// The rectangle operations take a rectangle wholly on the screen, left not
// right of right and top not below bottom, or do nothing.
bool validRect(int left, int top, int right, int bottom) {
    return onScreen(left, top) && onScreen(right, bottom) && left <= right && top <= bottom;
}

} // namespace

void consoleSetAttr(std::uint8_t attr) {
    Machine& m = machine();
    m.safePoint();
    m.text.currentAttribute = attr;
}

void consoleGoto(int column, int row) {
    Machine& m = machine();
    m.safePoint();
    if (onScreen(column, row)) {
        m.noteDisplayWrite();
        m.text.cursorColumn = column;
        m.text.cursorRow = row;
    }
}

namespace {

enum class PrintPath : std::uint8_t {
    Console, // direct video: character and current attribute
    Stdout,  // standard output: the console device, or its redirection target
};

// Standard output on the console: each LF is CR LF (the console device's
// teletype output); a redirection target gets the text as it is.
void print(PrintPath path, const std::string& text) {
    Machine& m = machine();
    m.safePoint();
    if (path == PrintPath::Stdout && !backend().stdoutIsConsole()) {
        backend().writeRedirectedStdout(text.data(), text.size());
        return;
    }
    m.noteDisplayWrite();
    for (unsigned char c : text) {
        const bool bell = path == PrintPath::Console ? m.text.consoleWrite(c) : m.text.ttyWrite(c);
        if (bell) {
            backend().bell();
        }
    }
}

} // namespace

void consolePrint(const char* fmt, ...) {
    std::va_list args;
    va_start(args, fmt);
    print(PrintPath::Console, format(fmt, args));
    va_end(args);
}

void ttyPrint(const char* fmt, ...) {
    std::va_list args;
    va_start(args, fmt);
    print(PrintPath::Stdout, format(fmt, args));
    va_end(args);
}

// Image cell i of the rectangle is screen cell `screen`, row by row, the
// image's rows as wide as the rectangle.
template <typename CopyCell>
void forEachRectCell(int left, int top, int right, int bottom, CopyCell copy) {
    machine().safePoint();
    if (!validRect(left, top, right, bottom)) {
        return;
    }
    const int width = right - left + 1;
    for (int row = top; row <= bottom; ++row) {
        for (int column = left; column <= right; ++column) {
            copy(((row - top) * width + (column - left)) * bytesPerCell,
                 TextScreen::index(column, row));
        }
    }
}

void consolePutRect(int left, int top, int right, int bottom, const ScreenImage* image) {
    TextScreen& text = machine().text;
    forEachRectCell(left, top, right, bottom, [&](int i, int screen) {
        text.cells[screen] = image[i];
        text.cells[screen + 1] = image[i + 1];
        text.cellWritten(static_cast<std::size_t>(screen / bytesPerCell));
        text.markRow(screen / (bytesPerCell * TextScreen::columns) + 1);
    });
    machine().noteDisplayWrite();
}

void consoleGetRect(int left, int top, int right, int bottom, ScreenImage* image) {
    const auto& cells = machine().text.cells;
    forEachRectCell(left, top, right, bottom, [&](int i, int screen) {
        image[i] = cells[screen];
        image[i + 1] = cells[screen + 1];
    });
}

void consoleClear() {
    Machine& m = machine();
    m.safePoint();
    m.noteDisplayWrite();
    m.text.clear();
}

void consoleCursorShape(CursorShape shape) {
    Machine& m = machine();
    m.safePoint();
    m.noteDisplayWrite();
    m.text.cursorVisible = shape == CursorShape::normal;
}

void delayMs(unsigned ms) {
    machine().delay(static_cast<std::uint64_t>(ms) * nsPerMs);
}

int readKey() {
    Machine& m = machine();
    m.waitingSafePoint();
    if (!m.keyboard.ready()) {
        m.waitForKey();
    }
    return m.keyboard.take();
}

int keyReady() {
    Machine& m = machine();
    m.waitingSafePoint();
    if (m.keyboard.ready()) {
        return 1;
    }
    m.pollFoundNothing();
    return m.keyboard.ready() ? 1 : 0;
}

std::uint8_t consoleAttr() {
    return machine().text.currentAttribute;
}

int consoleCursorColumn() {
    return machine().text.cursorColumn;
}
int consoleCursorRow() {
    return machine().text.cursorRow;
}
