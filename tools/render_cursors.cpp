// Renders the catalogue's twelve graphics cursors and two software cursors,
// as built at start-up, magnified into one PNG: usage render_cursors out.png
//
// Each cursor sits on a checker of teal and grey, so that the four kinds of
// graphics cursor pixel can be told apart: the checker shows through, black,
// white, and the checker inverted (pink and dark grey). The yellow frame is
// the shape's width x height, the red square its hot spot. Order: left to
// right, top to bottom, as in the catalogue.
#include <cstdio>

#include "mouse/cursor_shapes.h"
#include "platform/pc/frame.h"
#include "platform/pc/vga.h"
#include "tools/png_file.h"

namespace {

constexpr int scale = 8;
constexpr int cellPixels = 40; // wide enough for the banners
constexpr int cellRows = 16;
constexpr int margin = 16;
constexpr int gridColumns = 4;
constexpr int cellWidth = cellPixels * scale + margin;
constexpr int cellHeight = cellRows * scale + margin;

struct Colour {
    std::uint8_t r, g, b;
};

// A software cursor pixel's colour number as the BIOS's palette and DAC show it.
Colour egaColour(int colour) {
    Frame bios;
    bios.palette = biosDefaultPalette;
    bios.dac = biosDefaultDac;
    const Rgb c = frameColour(bios, colour);
    return {c.r, c.g, c.b};
}

Colour checker(int x, int y) {
    return ((x + y) & 1) ? Colour{0x30, 0x90, 0x90} : Colour{0xA0, 0xA0, 0xA0};
}

void pixel(RgbImage& image, int left, int top, int x, int y, Colour c) {
    image.fill(left + x * scale, top + y * scale, scale, scale, c.r, c.g, c.b);
}

void frame(RgbImage& image, int x, int y, int w, int h, int thickness, Colour c) {
    image.fill(x, y, w, thickness, c.r, c.g, c.b);
    image.fill(x, y + h - thickness, w, thickness, c.r, c.g, c.b);
    image.fill(x, y, thickness, h, c.r, c.g, c.b);
    image.fill(x + w - thickness, y, thickness, h, c.r, c.g, c.b);
}

void marks(RgbImage& image, int left, int top, int width, int height, int hotX, int hotY) {
    frame(image, left - 2, top - 2, width * scale + 4, height * scale + 4, 2, {0xFF, 0xE0, 0x00});
    frame(image, left + hotX * scale, top + hotY * scale, scale, scale, 2, {0xFF, 0x00, 0x00});
}

void drawGraphics(RgbImage& image, int left, int top, const GraphicsCursorShape& shape) {
    // A standard cursor is always 16 x 16 in the driver, whatever its size says.
    const int words = shape.large ? shape.wordsPerRow : 1;
    const int rows = shape.large ? shape.height : 16;
    const std::uint16_t* screenMask = shape.bitmap;
    const std::uint16_t* cursorMask = shape.bitmap + words * rows;
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < 16 * words; ++x) {
            const int at = y * words + x / 16;
            const std::uint16_t bit = static_cast<std::uint16_t>(0x8000 >> (x % 16));
            const bool screen = screenMask[at] & bit;
            const bool cursor = cursorMask[at] & bit;
            Colour c = checker(x, y);
            if (!screen) {
                c = cursor ? Colour{0xFF, 0xFF, 0xFF} : Colour{0x00, 0x00, 0x00};
            } else if (cursor) {
                c = {static_cast<std::uint8_t>(~c.r), static_cast<std::uint8_t>(~c.g),
                     static_cast<std::uint8_t>(~c.b)};
            }
            pixel(image, left, top, x, y, c);
        }
    }
    marks(image, left, top, shape.width, shape.height, shape.hotX, shape.hotY);
}

void drawSoft(RgbImage& image, int left, int top, const SoftCursorShape& shape) {
    const int blockSize = shape.height * shape.bytesPerRow;
    for (int y = 0; y < shape.height; ++y) {
        for (int x = 0; x < 8 * shape.bytesPerRow; ++x) {
            const int at = y * shape.bytesPerRow + x / 8;
            const std::uint8_t bit = static_cast<std::uint8_t>(0x80 >> (x % 8));
            Colour c = checker(x, y);
            // After construction a mask bit of 1 is a cursor pixel.
            if (shape.mask[at] & bit) {
                int colour = 0;
                for (int plane = 0; plane < 4; ++plane) {
                    if (shape.planes[plane * blockSize + at] & bit) {
                        colour |= 1 << plane;
                    }
                }
                c = egaColour(colour);
            }
            pixel(image, left, top, x, y, c);
        }
    }
    marks(image, left, top, shape.width, shape.height, shape.hotX, shape.hotY);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s out.png\n", argv[0]);
        return 2;
    }
    const int cells = 12 + 2;
    const int gridRows = (cells + gridColumns - 1) / gridColumns;
    RgbImage image(gridColumns * cellWidth + margin, gridRows * cellHeight + margin);
    image.fill(0, 0, image.width, image.height, 0x20, 0x20, 0x28);
    for (int i = 0; i < cells; ++i) {
        const int left = margin + (i % gridColumns) * cellWidth;
        const int top = margin + (i / gridColumns) * cellHeight;
        if (i < 12) {
            drawGraphics(image, left, top, *graphicsCursors[i]);
        } else {
            drawSoft(image, left, top, *softCursors[i - 12]);
        }
    }
    return writePng(argv[1], image) ? 0 : 1;
}
