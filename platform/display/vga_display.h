// The VGA's picture: a presented Frame in, the pixels that the card puts out
// to its monitor out. Pure: no I/O, no machine, no state between calls, so
// every back end that shows pixels (the headless machine's pictures, the
// window, the web page) draws the same picture.
//
//   Mode 3:   720 x 400, 80 x 25 cells of 9 x 16 dots (the font in vga_font.h),
//             the hardware cursor and character blink at the VGA's rates.
//   Mode 10h: 640 x 350 from the four planes, the driver's graphics cursor over it.
//
// A back end calls it once per picture it shows:
//
//   const DisplaySize size = displaySize(frame);
//   std::vector<std::uint32_t> pixels(size.width * size.height);
//   drawFrame(frame, refreshAt(frame.timeNs), pixels.data(), PixelFormat::Xrgb8888);
//
// A back end that shows the picture at its own 70 Hz passes its own count of
// refreshes instead of refreshAt(frame.timeNs): the blink phases follow it.
#pragma once

#include <cstdint>

#include "platform/pc/frame.h"

struct DisplaySize {
    int width;
    int height;
    bool operator==(const DisplaySize&) const = default;
};

constexpr DisplaySize textDisplaySize{720, 400};
constexpr DisplaySize egaDisplaySize{640, 350};
constexpr int maxDisplayWidth = 720;
constexpr int maxDisplayHeight = 400;

// Mode 3 and mode 10h both refresh at 70 Hz. The card divides the vertical
// refresh by 16 for the hardware cursor (8 refreshes on, 8 off: about 114 ms
// each) and by 32 for blinking characters (16 shown, 16 hidden: about 229 ms).
constexpr int refreshHz = 70;
constexpr std::uint64_t cursorBlinkRefreshes = 8;
constexpr std::uint64_t characterBlinkRefreshes = 16;

// The number of refreshes the card has made by machine time `timeNs`.
constexpr std::uint64_t refreshAt(std::uint64_t timeNs) {
    return timeNs * refreshHz / 1'000'000'000;
}

enum class PixelFormat : std::uint8_t {
    Xrgb8888, // each pixel one 32-bit value 0x00RRGGBB (SDL_PIXELFORMAT_XRGB8888)
    Rgba8888, // each pixel the bytes R, G, B, 255 in memory order (a canvas's ImageData)
};

// The picture's size for the frame's video mode.
DisplaySize displaySize(const Frame& frame);

// Draws `frame` as the card shows it at refresh number `refresh` into
// `pixels`: displaySize(frame).width x height pixels, rows from the top, no
// padding between rows.
void drawFrame(const Frame& frame, std::uint64_t refresh, std::uint32_t* pixels,
               PixelFormat format = PixelFormat::Xrgb8888);

// Cells of the text screen: columns [left, right), rows [top, bottom).
struct CellRect {
    int left, top, right, bottom;
};

// As drawFrame, but in text mode only the cells of `cells` (the rest of
// `pixels` is left as it was): a back end that keeps its last picture
// redraws what changed. Mode 10h is drawn whole.
void drawFrameCells(const Frame& frame, std::uint64_t refresh, std::uint32_t* pixels,
                    CellRect cells, PixelFormat format = PixelFormat::Xrgb8888);
