// What a back end shows: one composed picture of the emulated PC's display.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/pc/attribute_controller.h"
#include "platform/pc/dac.h"
#include "platform/pc/text_screen.h"
#include "platform/video.h"

// Mode 10h display memory as a frame shows it: the visible 80 x 350 bytes of
// each of the four planes, plane 0 first.
using EgaPlanes = std::array<std::array<std::uint8_t, egaPlaneBytes>, 4>;

// The driver's graphics cursor as it stands over mode 10h: the image's
// top-left pixel (position less hot spot), which may lie off the screen, and
// the two masks (function 09h: 16 rows of one word; 12h: larger).
struct GraphicsCursorImage {
    bool shown = false;
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::uint8_t wordsPerRow = 1;
    std::uint8_t rows = 16;
    std::vector<std::uint16_t> masks; // screen mask rows, then cursor mask rows
    bool operator==(const GraphicsCursorImage&) const = default;
};

struct Frame {
    std::uint64_t timeNs = 0;               // machine time when it was presented
    std::uint8_t videoMode = TextMode80x25; // or EgaMode640x350
    // Text memory with the driver's text cursor composed over it (AND/XOR of
    // the cell under it); character then attribute per cell.
    std::array<std::uint8_t, TextScreen::columns * TextScreen::rows * bytesPerCell> cells{};
    // Attribute controller palette: text colour n shows DAC register palette[n].
    std::array<std::uint8_t, 16> palette{};
    std::array<std::uint8_t, 256 * 3> dac{}; // 6-bit red, green, blue
    std::uint8_t pixelMask = 0xFF;
    bool blinkEnabled = true;      // attribute bit 7 blinks (else bright background)
    bool lineGraphics = true;      // 0xC0-0xDF repeat their eighth column in the ninth
    std::uint8_t cursorColumn = 1; // 1-based console cursor
    std::uint8_t cursorRow = 1;
    bool cursorVisible = true;
    // The hardware cursor's first and last scan line in the 16-line cell.
    std::uint8_t cursorStart = TextScreen::underlineStart;
    std::uint8_t cursorEnd = TextScreen::underlineEnd;
    // Mode 10h only: the planes as they were when the frame was composed
    // (frames share one copy while the planes do not change), and the
    // driver's graphics cursor over them.
    std::shared_ptr<const EgaPlanes> planes;
    GraphicsCursorImage graphicsCursor;
    // Lines the text screen has scrolled up since the machine started, and
    // the cells nothing has written yet (the previous program's show there).
    std::uint32_t scrolledLines = 0;
    std::bitset<TextScreen::columns * TextScreen::rows> shellCells;
    // The machine's counts of changes to shellCells, and to the colours
    // (palette, DAC, pixel mask), when they were composed: a later frame
    // with the same count has them as this one. 0: not known (compare).
    // Not part of the picture.
    std::uint32_t shellCellsVersion = 0;
    std::uint32_t colourVersion = 0;
    // The rows whose cells may differ from the frame the machine presented
    // before this one (bit row - 1); every row when that is not known. Not
    // part of the picture.
    std::uint32_t rowsChanged = TextScreen::allRows;

    // Equal frames show the same picture; the time is not part of it (the
    // blink phases follow from the time, and the display works them out).
    bool operator==(const Frame& other) const {
        const bool samePlanes =
            planes == other.planes || (planes && other.planes && *planes == *other.planes);
        return videoMode == other.videoMode && cells == other.cells && palette == other.palette &&
               dac == other.dac && pixelMask == other.pixelMask &&
               blinkEnabled == other.blinkEnabled && lineGraphics == other.lineGraphics &&
               cursorColumn == other.cursorColumn && cursorRow == other.cursorRow &&
               cursorVisible == other.cursorVisible && cursorStart == other.cursorStart &&
               cursorEnd == other.cursorEnd && samePlanes &&
               graphicsCursor == other.graphicsCursor && scrolledLines == other.scrolledLines &&
               shellCells == other.shellCells;
    }
};

// The DAC's 6-bit level (0..63) as an 8-bit one (0..255): v * 255 / 63,
// rounded. The one conversion every picture of this machine uses.
constexpr std::uint8_t dacLevelMax = 63;
constexpr std::uint8_t dacLevelTo8Bit(std::uint8_t six) {
    return static_cast<std::uint8_t>(((six & dacLevelMax) * 255 + dacLevelMax / 2) / dacLevelMax);
}

// The 24-bit colour that text colour `colour` (0..15) shows in `frame`:
// palette register, DAC register, pixel mask, 6-bit to 8-bit.
struct Rgb {
    std::uint8_t r, g, b;
    bool operator==(const Rgb&) const = default;
};
// DAC register `index` of `dac` as a 24-bit colour.
inline Rgb dacColour(const std::array<std::uint8_t, 256 * 3>& dac, int index) {
    return {dacLevelTo8Bit(dac[index * 3]), dacLevelTo8Bit(dac[index * 3 + 1]),
            dacLevelTo8Bit(dac[index * 3 + 2])};
}
inline Rgb frameColour(const Frame& frame, int colour) {
    const int index =
        (frame.palette[colour & TextAttribute::foregroundMask] & paletteRegisterMask) &
        frame.pixelMask;
    return dacColour(frame.dac, index);
}

// The colour text colour `colour` (0..15) shows after power-on or a mode
// set: the BIOS's palette registers and DAC. A terminal's 16 ANSI colours
// stand for these.
inline Rgb powerOnTextColour(int colour) {
    return dacColour(biosDefaultDac, biosDefaultPalette[colour & TextAttribute::foregroundMask] &
                                         paletteRegisterMask);
}
