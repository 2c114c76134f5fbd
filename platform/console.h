// The text console of the emulated PC: 80x25 colour text, one cursor, one
// current attribute, the keyboard and the millisecond clock.
//
// Two write paths reach the screen. consolePrint is the direct-video path: it
// writes character and current attribute. ttyPrint is standard output: on the
// console it replaces only the character and keeps the cell's attribute; when
// standard output is redirected the text goes there and not to the screen.
#pragma once

#include <cstdint>

constexpr int screenColumns = 80;
constexpr int screenRows = 25;
constexpr int bytesPerCell = 2; // character (code page 437), then attribute

// A text cell's attribute byte: bits 0-3 the foreground colour, bits 4-6 the
// background, bit 7 blink. With blinking off (the attribute controller's mode
// control) bit 7 is the background's fourth bit instead: 16 backgrounds.
struct TextAttribute {
    static constexpr std::uint8_t foregroundMask = 0x0F;
    static constexpr int backgroundShift = 4;
    static constexpr std::uint8_t backgroundMask = 0x07; // bits 4-6, shifted down
    static constexpr std::uint8_t blinkBit = 0x80;

    std::uint8_t byte;

    constexpr int foreground() const { return byte & foregroundMask; }
    constexpr bool blinkBitSet() const { return (byte & blinkBit) != 0; }
    // The background colour: 0-7 while bit 7 blinks, 0-15 when it does not.
    constexpr int background(bool blinkEnabled) const {
        return blinkEnabled ? (byte >> backgroundShift) & backgroundMask : byte >> backgroundShift;
    }
};

// Light grey on black: what the BIOS clears the screen with and the console
// writes in until the program sets another.
constexpr std::uint8_t defaultAttribute = 0x07;

// A row-major array of text cells, 80 per row, each cell character then
// attribute. Images are arrays of bytes; a pointer to their first byte is
// what the rectangle operations take.
using ScreenImage = std::uint8_t;

enum class CursorShape : std::uint8_t {
    hidden, // hardware cursor off
    normal, // underline, scan lines 6 to 7 of the cell
};

void consoleSetAttr(std::uint8_t attr);
void consoleGoto(int column, int row);
void consolePrint(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void ttyPrint(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void consolePutRect(int left, int top, int right, int bottom, const ScreenImage* image);
void consoleGetRect(int left, int top, int right, int bottom, ScreenImage* image);
void consoleClear();
void consoleCursorShape(CursorShape shape);
void delayMs(unsigned ms);
int readKey();
int keyReady();

// The current attribute, as the program's gettextinfo would read it.
std::uint8_t consoleAttr();

// The cursor, as the program's wherex/wherey would read it (1-based).
int consoleCursorColumn();
int consoleCursorRow();
