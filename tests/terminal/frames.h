// Frames for the renderer's tests and benchmark: the VGA's text mode as it
// starts, and a full screen of art like the title's.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/pc/frame.h"

namespace frames {

inline void put(Frame& f, int column, int row, std::uint8_t ch, std::uint8_t attr) {
    const int i = ((row - 1) * 80 + (column - 1)) * 2;
    f.cells[i] = ch;
    f.cells[i + 1] = attr;
}

inline void text(Frame& f, int column, int row, std::string_view s, std::uint8_t attr) {
    for (char c : s)
        put(f, column++, row, static_cast<std::uint8_t>(c), attr);
}

// Mode 3 at power-on: the attribute palette and the first 64 DAC registers
// of the VGA BIOS (each EGA colour bit a third or two thirds of 63), every
// cell a light grey space.
inline Frame defaultFrame() {
    Frame f;
    constexpr std::uint8_t palette[16] = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};
    for (int i = 0; i < 16; ++i)
        f.palette[i] = palette[i];
    for (int reg = 0; reg < 64; ++reg) {
        auto level = [reg](int primary, int secondary) {
            return static_cast<std::uint8_t>(((reg >> primary) & 1) * 42 +
                                             ((reg >> secondary) & 1) * 21);
        };
        f.dac[reg * 3 + 0] = level(2, 5);
        f.dac[reg * 3 + 1] = level(1, 4);
        f.dac[reg * 3 + 2] = level(0, 3);
    }
    for (int row = 1; row <= 25; ++row)
        for (int column = 1; column <= 80; ++column)
            put(f, column, row, ' ', 0x07);
    f.cursorVisible = false;
    return f;
}

// A full screen of text art: blocks and shades in bands of colour, a double
// frame, and the menu's four items.
inline Frame titleLikeFrame() {
    Frame f = defaultFrame();
    constexpr std::uint8_t glyphs[] = {0xDB, 0xDC, 0xDF, 0xB0, 0xB1, 0xB2, ' ', 0xFE};
    constexpr std::uint8_t attrs[] = {0x01, 0x09, 0x19, 0x0D, 0x05, 0x5D, 0x0B, 0x03, 0x08, 0x07};
    for (int row = 1; row <= 25; ++row) {
        for (int column = 1; column <= 80; ++column) {
            const int band = (column + row / 3) / 7;
            put(f, column, row, glyphs[(band + row) % 8], attrs[(band * 3 + row / 5) % 10]);
        }
    }
    put(f, 50, 6, 0xC9, 0x0F);
    put(f, 77, 6, 0xBB, 0x0F);
    put(f, 50, 13, 0xC8, 0x0F);
    put(f, 77, 13, 0xBC, 0x0F);
    for (int column = 51; column < 77; ++column) {
        put(f, column, 6, 0xCD, 0x0F);
        put(f, column, 13, 0xCD, 0x0F);
    }
    for (int row = 7; row < 13; ++row) {
        put(f, 50, row, 0xBA, 0x0F);
        put(f, 77, row, 0xBA, 0x0F);
        for (int column = 51; column < 77; ++column)
            put(f, column, row, ' ', 0x00);
    }
    text(f, 54, 8, "(artist             )", 0x5B);
    text(f, 54, 9, "(coder              )", 0x0B);
    text(f, 54, 10, "(courier            )", 0x0B);
    text(f, 54, 11, "(quit               )", 0x0B);
    text(f, 3, 24, "membership application generator", 0x0E);
    return f;
}

// Every DAC register at `percent` of its way from `from` to an even grey, as
// one step of a fade.
inline Frame fadedTowardsGrey(Frame from, int percent) {
    constexpr int grey = 47;
    for (auto& component : from.dac)
        component = static_cast<std::uint8_t>(component + (grey - component) * percent / 100);
    return from;
}

// The picture moved down by `rows`, the rows opened at the top cleared in
// `attr`: one pass of a scroll-away.
inline Frame scrolledDown(const Frame& from, int rows, std::uint8_t attr) {
    Frame f = from;
    for (int row = 25; row >= 1; --row)
        for (int column = 1; column <= 80; ++column) {
            const int i = ((row - 1) * 80 + (column - 1)) * 2;
            if (row > rows) {
                const int j = ((row - 1 - rows) * 80 + (column - 1)) * 2;
                f.cells[i] = from.cells[j];
                f.cells[i + 1] = from.cells[j + 1];
            } else {
                f.cells[i] = ' ';
                f.cells[i + 1] = attr;
            }
        }
    return f;
}

// Pass `shown` (1 to 25) of a closing screen rising from the bottom: its
// first `shown` rows in the bottom rows, the rows above blank in 0x07.
inline Frame risenFromBottom(const Frame& image, int shown) {
    Frame f = defaultFrame();
    for (int row = 26 - shown; row <= 25; ++row)
        for (int column = 1; column <= 80; ++column) {
            const int i = ((row - 1) * 80 + (column - 1)) * 2;
            const int j = ((row - 26 + shown) * 80 + (column - 1)) * 2;
            f.cells[i] = image.cells[j];
            f.cells[i + 1] = image.cells[j + 1];
        }
    return f;
}

} // namespace frames
