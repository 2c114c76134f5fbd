// The text console of the real PC: text memory at B800:0000 for the
// program's direct writes, the BIOS cursor (INT 10h, and the data area where
// the BIOS keeps it), standard output through DOS, keys through INT 16h and
// waits through INT 15h.
#include "platform/console.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "platform/bios.h"
#include "platform/dos/dos_machine.h"
#include "platform/dos/text_memory.h"

namespace {

enum BiosFunction : std::uint16_t {
    SetCursorType = 0x0100,     // INT 10h: CH start line, CL end line
    SetCursorPosition = 0x0200, // INT 10h: DH row, DL column, BH page
    TeletypeOutput = 0x0E00,    // INT 10h: AL the character
    ReadKeystroke = 0x0000,     // INT 16h: AL ASCII, AH scan code
    KeystrokeWaiting = 0x0100,  // INT 16h: ZF clear when one is
    WaitMicroseconds = 0x8600,  // INT 15h: CX:DX microseconds
    WriteToHandle = 0x4000,     // INT 21h: BX handle, CX bytes, DS:DX
};

enum BiosDataOffset : std::uint16_t {
    CursorColumnOffset = 0x50, // page 0: column, then row, from 0
    CursorRowOffset = 0x51,
};

enum CursorLines : std::uint16_t {
    CursorOff = 0x2000,       // bit 5 of the start line: no cursor
    CursorUnderline = 0x0607, // scan lines 6 to 7 of the 8x16 cell as mode 3 sets it
};

enum ControlCharacter : char {
    Bell = 0x07,
    Backspace = 0x08,
    LineFeed = 0x0A,
    CarriageReturn = 0x0D,
};

constexpr std::uint16_t standardOutput = 1;
constexpr std::uint8_t blankAttribute = 0x07;
constexpr std::uint8_t ctrlCAscii = 0x03;
constexpr std::uint32_t usPerMs = 1000;
constexpr std::uint32_t usPerTick = 55 * usPerMs;
// The longest wait asked of the BIOS at once, well below CX:DX = 1:0000h.
constexpr std::uint32_t longestBiosWaitUs = 50 * usPerMs;

std::uint8_t currentAttribute = blankAttribute;
// The second byte of an extended key, for the next readKey.
int pendingScan = -1;

int cursorColumn() {
    return farRead8(BiosDataSegment, CursorColumnOffset) + 1;
}

int cursorRow() {
    return farRead8(BiosDataSegment, CursorRowOffset) + 1;
}

void moveCursor(int column, int row) {
    DosRegisters r;
    r.ax = SetCursorPosition;
    r.dx = static_cast<std::uint16_t>((row - 1) << 8 | (column - 1));
    interruptCall<VideoBios>(r);
}

std::uint16_t cell(std::uint8_t character, std::uint8_t attribute) {
    return static_cast<std::uint16_t>(attribute << 8 | character);
}

// The new bottom row is blank in the current attribute, as the BIOS scroll
// fills it.
void scrollUp(TextWrite& screen) {
    for (int row = 1; row < screenRows; ++row) {
        for (int column = 1; column <= screenColumns; ++column) {
            screen.put(column, row, readTextCell(column, row + 1));
        }
    }
    for (int column = 1; column <= screenColumns; ++column) {
        screen.put(column, screenRows, cell(' ', currentAttribute));
    }
}

void beep() {
    DosRegisters r;
    r.ax = static_cast<std::uint16_t>(TeletypeOutput | static_cast<std::uint8_t>(Bell));
    interruptCall<VideoBios>(r);
}

// The direct-video path: character and current attribute at the cursor;
// BEL, BS, CR and LF are controls (LF moves down only), the rest glyphs.
void consoleWrite(const char* text) {
    int column = cursorColumn();
    int row = cursorRow();
    TextWrite screen;
    for (const char* c = text; *c != '\0'; ++c) {
        switch (*c) {
        case Bell:
            beep();
            continue;
        case Backspace:
            if (column > 1) {
                --column;
            }
            continue;
        case CarriageReturn:
            column = 1;
            continue;
        case LineFeed:
            break;
        default:
            screen.put(column, row, cell(static_cast<std::uint8_t>(*c), currentAttribute));
            if (column < screenColumns) {
                ++column;
                continue;
            }
            column = 1;
            break;
        }
        if (row == screenRows) {
            scrollUp(screen);
        } else {
            ++row;
        }
    }
    moveCursor(column, row);
}

// Standard output is DOS's: the console device (which writes the character
// and keeps the cell's attribute) or wherever it was redirected. Each LF goes
// out as CR LF, as a C library's text mode writes it.
void standardOutputWrite(const char* text) {
    char chunk[128];
    std::size_t n = 0;
    auto flush = [&] {
        DosRegisters r;
        r.ax = WriteToHandle;
        r.bx = standardOutput;
        r.cx = static_cast<std::uint16_t>(n);
        r.dx = static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(chunk));
        interruptCall<DosServices>(r);
        n = 0;
    };
    for (const char* c = text; *c != '\0'; ++c) {
        if (n + 2 > sizeof chunk) {
            flush();
        }
        if (*c == LineFeed) {
            chunk[n++] = CarriageReturn;
        }
        chunk[n++] = *c;
    }
    if (n > 0) {
        flush();
    }
    forgetTextMemory();
}

// Formats into a buffer of the right size (the heap's when the stack's is
// too small) and hands the text on.
void formatted(void (*write)(const char*), const char* format, va_list args) {
    char small[160];
    va_list copy;
    va_copy(copy, args);
    const int n = std::vsnprintf(small, sizeof small, format, copy);
    va_end(copy);
    if (n < 0) {
        return;
    }
    if (static_cast<std::size_t>(n) < sizeof small) {
        write(small);
        return;
    }
    char* large = static_cast<char*>(std::malloc(static_cast<std::size_t>(n) + 1));
    if (large == nullptr) {
        return;
    }
    std::vsnprintf(large, static_cast<std::size_t>(n) + 1, format, args);
    write(large);
    std::free(large);
}

bool onScreen(int column, int row) {
    return column >= 1 && column <= screenColumns && row >= 1 && row <= screenRows;
}

// The rectangle operations take a rectangle wholly on the screen, left not
// right of right and top not below bottom, or do nothing.
bool validRect(int left, int top, int right, int bottom) {
    return onScreen(left, top) && onScreen(right, bottom) && left <= right && top <= bottom;
}

bool keystrokeWaiting() {
    DosRegisters r;
    r.ax = KeystrokeWaiting;
    interruptCall<KeyboardBios>(r);
    return !r.zero;
}

// Until the next interrupt: the timer's within 55 ms, the keyboard's at once.
void waitForInterrupt() {
    asm volatile("sti\n\thlt" : : : "memory");
}

// One key as INT 16h gives it: ASCII in the low byte, scan code above. The
// wait is the program's own, not the BIOS's: a BIOS that puts no key in the
// buffer for Ctrl+Break (DOSBox's) would keep its INT 16h waiting after one,
// and Ctrl+Break ends the program at once.
int takeKeystroke() {
    while (!keystrokeWaiting()) {
        checkBreak();
        waitForInterrupt();
    }
    DosRegisters r;
    r.ax = ReadKeystroke;
    interruptCall<KeyboardBios>(r);
    return r.ax;
}

} // namespace

void consoleSetAttr(std::uint8_t attr) {
    checkBreak();
    currentAttribute = attr;
}

void consoleGoto(int column, int row) {
    checkBreak();
    if (onScreen(column, row)) {
        moveCursor(column, row);
    }
}

void consolePrint(const char* format, ...) {
    checkBreak();
    va_list args;
    va_start(args, format);
    formatted(consoleWrite, format, args);
    va_end(args);
}

void ttyPrint(const char* format, ...) {
    checkBreak();
    va_list args;
    va_start(args, format);
    formatted(standardOutputWrite, format, args);
    va_end(args);
}

void consolePutRect(int left, int top, int right, int bottom, const ScreenImage* image) {
    checkBreak();
    if (!validRect(left, top, right, bottom)) {
        return;
    }
    TextWrite screen;
    const int width = right - left + 1;
    for (int row = top; row <= bottom; ++row) {
        for (int column = left; column <= right; ++column) {
            const ScreenImage* in = image + ((row - top) * width + (column - left)) * bytesPerCell;
            screen.put(column, row, cell(in[0], in[1]));
        }
    }
}

void consoleGetRect(int left, int top, int right, int bottom, ScreenImage* image) {
    checkBreak();
    if (!validRect(left, top, right, bottom)) {
        return;
    }
    const int width = right - left + 1;
    for (int row = top; row <= bottom; ++row) {
        for (int column = left; column <= right; ++column) {
            const std::uint16_t held = readTextCell(column, row);
            ScreenImage* out = image + ((row - top) * width + (column - left)) * bytesPerCell;
            out[0] = static_cast<std::uint8_t>(held);
            out[1] = static_cast<std::uint8_t>(held >> 8);
        }
    }
}

void consoleClear() {
    checkBreak();
    TextWrite screen;
    for (int row = 1; row <= screenRows; ++row) {
        for (int column = 1; column <= screenColumns; ++column) {
            screen.put(column, row, cell(' ', currentAttribute));
        }
    }
    moveCursor(1, 1);
}

void consoleCursorShape(CursorShape shape) {
    checkBreak();
    DosRegisters r;
    r.ax = SetCursorType;
    r.cx = shape == CursorShape::normal ? CursorUnderline : CursorOff;
    interruptCall<VideoBios>(r);
}

// INT 15h AH=86h waits CX:DX microseconds (the AT BIOS's RTC wait). It is
// asked for less than 65,536 at a time, CX 0: with CX above 0 DOSBox 0.74
// runs on into AH=87h's block copy and writes over memory, and no BIOS with
// that fault can do harm then. Where the BIOS refuses the wait, the tick
// count is watched instead, to 55 ms.
bool biosWait(std::uint16_t us) {
    DosRegisters r;
    r.ax = WaitMicroseconds;
    r.cx = 0;
    r.dx = us;
    interruptCall<SystemBios>(r);
    return !r.carry;
}

void tickWait(std::uint32_t us) {
    const std::uint32_t start = biosTickCount();
    const std::uint32_t ticks = (us + usPerTick - 1) / usPerTick;
    while (biosTickCount() - start < ticks && biosTickCount() >= start) {
        checkBreak();
    }
}

void delayMs(unsigned ms) {
    checkBreak();
    std::uint32_t left = static_cast<std::uint32_t>(ms) * usPerMs;
    while (left > 0) {
        const std::uint32_t chunk = left < longestBiosWaitUs ? left : longestBiosWaitUs;
        if (!biosWait(static_cast<std::uint16_t>(chunk))) {
            tickWait(left);
            break;
        }
        left -= chunk;
        checkBreak();
    }
    checkBreak();
}

// Extended keys come as 0, then their scan code. Ctrl+C ends the program as
// Ctrl+Break does (the keys go through the BIOS, not DOS, so DOS never sees
// it to raise INT 23h).
int readKey() {
    checkBreak();
    if (pendingScan >= 0) {
        const int scan = pendingScan;
        pendingScan = -1;
        return scan;
    }
    const int key = takeKeystroke();
    checkBreak();
    const int ascii = key & 0xFF;
    if (ascii == ctrlCAscii) {
        breakOff();
    }
    if (ascii == 0) {
        pendingScan = key >> 8;
    }
    return ascii;
}

int keyReady() {
    checkBreak();
    if (pendingScan >= 0) {
        return 1;
    }
    return keystrokeWaiting() ? 1 : 0;
}

std::uint8_t consoleAttr() {
    return currentAttribute;
}

int consoleCursorColumn() {
    return cursorColumn();
}

int consoleCursorRow() {
    return cursorRow();
}

// As the terminal leaves the shell after an interruption: below the
// picture. DOS starts its prompt on a new line (CR LF first), so the cursor
// waits on the last row, in its normal shape, and the prompt's line feed
// moves the whole picture up a row and leaves the prompt a clean line under
// it.
void consoleGiveBack() {
    moveCursor(1, screenRows);
    consoleCursorShape(CursorShape::normal);
}
