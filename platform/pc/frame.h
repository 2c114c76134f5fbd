// What a back end shows: one composed picture of the emulated PC's display.
#pragma once

#include <array>
#include <cstdint>

struct Frame {
    std::uint64_t timeNs = 0;   // machine time when it was presented
    std::uint8_t videoMode = 3; // 3 text, 0x10 EGA graphics (planes not carried)
    // Text memory with the driver's text cursor composed over it (AND/XOR of
    // the cell under it); character then attribute per cell.
    std::array<std::uint8_t, 80 * 25 * 2> cells{};
    // Attribute controller palette: text colour n shows DAC register palette[n].
    std::array<std::uint8_t, 16> palette{};
    std::array<std::uint8_t, 256 * 3> dac{}; // 6-bit red, green, blue
    std::uint8_t pixelMask = 0xFF;
    bool blinkEnabled = true;      // attribute bit 7 blinks (else bright background)
    std::uint8_t cursorColumn = 1; // 1-based console cursor
    std::uint8_t cursorRow = 1;
    bool cursorVisible = true;
    // Lines the text screen has scrolled up since the machine started.
    std::uint32_t scrolledLines = 0;

    bool operator==(const Frame& other) const {
        return videoMode == other.videoMode && cells == other.cells && palette == other.palette &&
               dac == other.dac && pixelMask == other.pixelMask &&
               blinkEnabled == other.blinkEnabled && cursorColumn == other.cursorColumn &&
               cursorRow == other.cursorRow && cursorVisible == other.cursorVisible &&
               scrolledLines == other.scrolledLines;
    }
};

// The 24-bit colour that text colour `colour` (0..15) shows in `frame`:
// palette register, DAC register, pixel mask, 6-bit to 8-bit.
struct Rgb {
    std::uint8_t r, g, b;
    bool operator==(const Rgb&) const = default;
};
Rgb frameColour(const Frame& frame, int colour);
