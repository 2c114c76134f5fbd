/*
 * Turns a Frame into pixels along one of two paths, chosen by its video mode: text cells expanded
 * through the font, or four bit planes merged into colour numbers with the graphics cursor laid on
 * top. Both paths first resolve the sixteen colours to finished pixel values, so the inner loops
 * only look them up. The whole-screen entry point is the partial one given a rectangle covering
 * every cell. The caller owns the pixel buffer and must size it for the frame's mode.
 */
#include "platform/display/vga_display.h"

#include <algorithm>
#include <array>

#include "platform/console.h"
#include "platform/display/vga_font.h"
#include "platform/video.h"

namespace {

constexpr int textColumns = TextScreen::columns;
constexpr int textRows = TextScreen::rows;
// 80 columns of 9 dots make the 720 pixels of textDisplaySize.width, which drawText uses as its
// row stride, so these must change together.
constexpr int cellWidth = 9;
constexpr int cellHeight = glyphRows;
// With line graphics on, these characters carry their eighth dot into the
// ninth column so that box lines join; every other character has a blank
// ninth column.
constexpr std::uint8_t firstLineGraphic = 0xC0;
constexpr std::uint8_t lastLineGraphic = 0xDF;
constexpr std::uint8_t colourBits = TextAttribute::foregroundMask;

using Colours = std::array<std::uint32_t, 16>;

std::uint32_t pixelValue(Rgb c, PixelFormat format) {
    if (format == PixelFormat::Xrgb8888) {
        return static_cast<std::uint32_t>(c.r) << 16 | static_cast<std::uint32_t>(c.g) << 8 | c.b;
    }
    // Bytes R, G, B, A in memory: assemble them in memory order.
    std::uint32_t value = 0;
    // Storing byte by byte puts red at the lowest address whatever the host's byte order; a
    // shifted value like the one above would not.
    auto* bytes = reinterpret_cast<std::uint8_t*>(&value);
    bytes[0] = c.r;
    bytes[1] = c.g;
    bytes[2] = c.b;
    bytes[3] = 0xFF;
    return value;
}

// The table is rebuilt on each call. After a colour change, a partial text redraw leaves the cells
// outside its rectangle in the old colours.
Colours frameColours(const Frame& frame, PixelFormat format) {
    Colours colours{};
    for (int n = 0; n < 16; ++n) {
        colours[n] = pixelValue(frameColour(frame, n), format);
    }
    return colours;
}

// The rectangle is clipped to the screen, but pixels still points at the whole picture's first
// pixel, not the rectangle's.
void drawText(const Frame& frame, std::uint64_t refresh, const Colours& colours,
              std::uint32_t* pixels, CellRect cells) {
    // At refresh 20, 20 / 8 = 2 is even, so the cursor is on; 20 / 16 = 1 is odd, so blinking
    // characters are hidden.
    const bool cursorOn = (refresh / cursorBlinkRefreshes) % 2 == 0;
    const bool blinkingShown = (refresh / characterBlinkRefreshes) % 2 == 0;
    const int width = textDisplaySize.width;
    for (int row = std::max(0, cells.top); row < std::min(textRows, cells.bottom); ++row) {
        for (int column = std::max(0, cells.left); column < std::min(textColumns, cells.right);
             ++column) {
            const int cell = (row * textColumns + column) * 2;
            const std::uint8_t ch = frame.cells[cell];
            const TextAttribute attr{frame.cells[cell + 1]};
            const std::uint32_t fg = colours[attr.foreground()];
            const std::uint32_t bg = colours[attr.background(frame.blinkEnabled)];
            const bool hidden = frame.blinkEnabled && attr.blinkBitSet() && !blinkingShown;
            const bool ninthRepeats =
                frame.lineGraphics && ch >= firstLineGraphic && ch <= lastLineGraphic;
            // The frame's cursor position counts from 1, the loops from 0.
            const bool cursorHere = frame.cursorVisible && cursorOn &&
                                    column + 1 == frame.cursorColumn && row + 1 == frame.cursorRow;
            const Glyph& glyph = vgaFont[ch];
            std::uint32_t* out = pixels + row * cellHeight * width + column * cellWidth;
            for (int line = 0; line < cellHeight; ++line, out += width) {
                // Both scan line limits are inclusive, and a start below the end line draws no
                // cursor. The bar ignores the glyph bits, so it shows even over a hidden
                // character.
                if (cursorHere && line >= frame.cursorStart && line <= frame.cursorEnd) {
                    for (int dot = 0; dot < cellWidth; ++dot) {
                        out[dot] = fg;
                    }
                    continue;
                }
                // A hidden character loses only its dots; its cell is still painted in the
                // background colour.
                const std::uint8_t bits = hidden ? 0 : glyph[line];
                for (int dot = 0; dot < 8; ++dot) {
                    out[dot] = (bits & (0x80 >> dot)) ? fg : bg;
                }
                out[8] = (ninthRepeats && (bits & 0x01)) ? fg : bg;
            }
        }
    }
}

// The colour number of pixel (x, y): bit p from plane p.
std::uint8_t planePixel(const Frame& frame, int x, int y) {
    if (!frame.planes) {
        return 0;
    }
    // Bit 7 is the leftmost pixel of a byte: x = 10 falls in byte 1 of its row, with shift 5.
    const int offset = y * egaBytesPerRow + x / 8;
    const int shift = 7 - x % 8;
    std::uint8_t colour = 0;
    for (int plane = 0; plane < 4; ++plane) {
        colour |=
            static_cast<std::uint8_t>((((*frame.planes)[plane][offset] >> shift) & 1) << plane);
    }
    return colour;
}

void drawPlanes(const Frame& frame, const Colours& colours, std::uint32_t* pixels) {
    if (!frame.planes) {
        std::fill_n(pixels, egaDisplaySize.width * egaDisplaySize.height, colours[0]);
        return;
    }
    const EgaPlanes& planes = *frame.planes;
    for (int offset = 0; offset < egaPlaneBytes; ++offset) {
        const std::uint8_t p0 = planes[0][offset], p1 = planes[1][offset];
        const std::uint8_t p2 = planes[2][offset], p3 = planes[3][offset];
        // Plane bytes map straight to runs of 8 pixels, which relies on plane rows having no
        // padding and egaPlaneBytes not exceeding 640 x 350 / 8 = 28,000.
        std::uint32_t* out = pixels + offset * 8;
        for (int dot = 0; dot < 8; ++dot) {
            const int shift = 7 - dot;
            out[dot] = colours[((p0 >> shift) & 1) | ((p1 >> shift) & 1) << 1 |
                               ((p2 >> shift) & 1) << 2 | ((p3 >> shift) & 1) << 3];
        }
    }
}

// Screen mask 1 and cursor mask 0: the screen shows; 0 0 black; 0 1 white;
// 1 1 the screen's colour inverted. The driver works on colour numbers, so
// the result goes through the palette and the DAC like the planes do.
void drawGraphicsCursor(const Frame& frame, const Colours& colours, std::uint32_t* pixels) {
    const GraphicsCursorImage& cursor = frame.graphicsCursor;
    if (!cursor.shown) {
        return;
    }
    const int words = cursor.wordsPerRow;
    const std::size_t half = static_cast<std::size_t>(words) * cursor.rows;
    // The masks hold all screen words, then all cursor words. One word by 16 rows needs 32 words;
    // a shorter array draws nothing, which keeps the indexing below in bounds.
    if (cursor.masks.size() < 2 * half) {
        return;
    }
    const int width = egaDisplaySize.width, height = egaDisplaySize.height;
    for (int row = 0; row < cursor.rows; ++row) {
        const int y = cursor.top + row;
        // The cursor may hang over any edge, so it is clipped pixel by pixel.
        if (y < 0 || y >= height) {
            continue;
        }
        for (int col = 0; col < words * 16; ++col) {
            const int x = cursor.left + col;
            if (x < 0 || x >= width) {
                continue;
            }
            const std::uint16_t bit = static_cast<std::uint16_t>(0x8000 >> (col & 15));
            const std::size_t word = static_cast<std::size_t>(row) * words + col / 16;
            const bool screen = cursor.masks[word] & bit;
            const bool image = cursor.masks[half + word] & bit;
            if (screen && !image) {
                continue;
            }
            // The colour number is read again from the planes because pixels already holds final
            // colours. Inverting colour 5 gives 5 ^ 15 = 10; with the screen bit clear, 0 ^ 15
            // gives 15.
            const std::uint8_t under = screen ? planePixel(frame, x, y) : 0;
            pixels[y * width + x] = colours[(under ^ (image ? colourBits : 0)) & colourBits];
        }
    }
}

} // namespace

DisplaySize displaySize(const Frame& frame) {
    // Any mode other than EgaMode640x350 counts as text, the same test drawFrameCells makes; if
    // they differed, the buffer would not fit the drawing.
    return frame.videoMode == EgaMode640x350 ? egaDisplaySize : textDisplaySize;
}

void drawFrame(const Frame& frame, std::uint64_t refresh, std::uint32_t* pixels,
               PixelFormat format) {
    drawFrameCells(frame, refresh, pixels, CellRect{0, 0, textColumns, textRows}, format);
}

void drawFrameCells(const Frame& frame, std::uint64_t refresh, std::uint32_t* pixels,
                    CellRect cells, PixelFormat format) {
    const Colours colours = frameColours(frame, format);
    if (frame.videoMode == EgaMode640x350) {
        drawPlanes(frame, colours, pixels);
        drawGraphicsCursor(frame, colours, pixels);
    } else {
        drawText(frame, refresh, colours, pixels, cells);
    }
}
