// The VGA display against hand-checked dots: the ninth column, the cursor's
// and the characters' blink, colours through the palette and the DAC, the
// graphics cursor over mode 10h.
#include <gtest/gtest.h>

#include <vector>

#include "platform/display/vga_display.h"
#include "platform/display/vga_font.h"
#include "platform/headless/headless.h"
#include "platform/mouse_driver.h"
#include "platform/pc/vga.h"
#include "platform/video.h"
#include "tests/support/text_frame.h"

namespace {

constexpr std::uint32_t black = 0x000000, lightGrey = 0xAAAAAA, white = 0xFFFFFF;
constexpr std::uint32_t blue = 0x0000AA, darkGrey = 0x555555, yellow = 0xFFFF55;

void putCell(Frame& f, int column, int row, std::uint8_t ch, std::uint8_t attr) {
    const int i = ((row - 1) * 80 + (column - 1)) * 2;
    f.cells[i] = ch;
    f.cells[i + 1] = attr;
}

struct Picture {
    DisplaySize size{};
    std::vector<std::uint32_t> pixels;
    std::uint32_t at(int x, int y) const { return pixels[y * size.width + x]; }
};

Picture draw(const Frame& f, std::uint64_t refresh = 0,
             PixelFormat format = PixelFormat::Xrgb8888) {
    Picture p;
    p.size = displaySize(f);
    p.pixels.assign(static_cast<std::size_t>(p.size.width) * p.size.height, 0xDEADBEEF);
    drawFrame(f, refresh, p.pixels.data(), format);
    return p;
}

// Dot (dx, dy) of the cell at (column, row), 1-based: 9 x 16 dots a cell.
std::uint32_t cellDot(const Picture& p, int column, int row, int dx, int dy) {
    return p.at((column - 1) * 9 + dx, (row - 1) * 16 + dy);
}

TEST(VgaDisplay, SizeFollowsTheMode) {
    Frame f = textFrame();
    EXPECT_EQ(displaySize(f), (DisplaySize{720, 400}));
    f.videoMode = EgaMode640x350;
    EXPECT_EQ(displaySize(f), (DisplaySize{640, 350}));
}

TEST(VgaDisplay, GlyphDotsInForegroundTheRestInBackground) {
    Frame f = textFrame();
    putCell(f, 80, 25, 'A', 0x1E); // yellow on blue, the last cell
    const Picture p = draw(f);
    for (int dy = 0; dy < 16; ++dy) {
        for (int dx = 0; dx < 8; ++dx) {
            const bool dot = vgaFont['A'][dy] & (0x80 >> dx);
            ASSERT_EQ(cellDot(p, 80, 25, dx, dy), dot ? yellow : blue) << dx << "," << dy;
        }
    }
    EXPECT_EQ(p.at(0, 0), black);
}

bool fontDot(std::uint8_t ch, int row, int dot) {
    return (vgaFont[ch][row] & (0x80 >> dot)) != 0;
}

// The four glyphs where the console font the display starts from is not the
// VGA's: the zero 8 dots wide with two dots at its centre, symmetric left to
// right (no slash); '@' from row 3; '-' one row of 7 dots from dot 0; F4h
// with its stem alone from the sixth row down.
TEST(VgaFont, TheFourGlyphsAreTheVgasOwn) {
    constexpr std::uint8_t vgaZero[glyphRows] = {0x00, 0x00, 0x3C, 0x66, 0xC3, 0xC3, 0xDB, 0xDB,
                                                 0xC3, 0xC3, 0x66, 0x3C, 0x00, 0x00, 0x00, 0x00};
    for (int row = 0; row < glyphRows; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(vgaFont['0'][row], vgaZero[row]);
        for (int dot = 0; dot < 8; ++dot) {
            EXPECT_EQ(fontDot('0', row, dot), fontDot('0', row, 7 - dot)) << dot;
        }
    }
    EXPECT_NE(vgaFont['0'], vgaFont['O']);

    for (int row = 0; row < glyphRows; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(vgaFont['@'][row] != 0, row >= 3 && row <= 11);
        EXPECT_EQ(vgaFont['-'][row], row == 7 ? 0xFE : 0x00);
        if (row >= 5) {
            EXPECT_EQ(vgaFont[0xF4][row], 0x18); // the stem, dots 3 and 4
        }
    }
    EXPECT_EQ(vgaFont['@'][3], 0x7C);
    EXPECT_EQ(vgaFont['@'][11], 0x7C);
    EXPECT_EQ(vgaFont[0xF4][4], 0x1B); // the hook's last row
}

// The ninth column repeats the eighth for 0xC0-0xDF while line graphics are
// on, and is background for every other character.
TEST(VgaDisplay, NinthColumnRepeatsTheEighthOnlyForLineGraphics) {
    for (const bool lineGraphics : {true, false}) {
        SCOPED_TRACE(lineGraphics);
        Frame f = textFrame();
        f.lineGraphics = lineGraphics;
        for (int ch = 0; ch < 256; ++ch) {
            putCell(f, ch % 80 + 1, ch / 80 + 1, static_cast<std::uint8_t>(ch), 0x0F);
        }
        const Picture p = draw(f);
        for (int ch = 0; ch < 256; ++ch) {
            const bool repeats = lineGraphics && ch >= 0xC0 && ch <= 0xDF;
            for (int dy = 0; dy < 16; ++dy) {
                const std::uint32_t eighth = cellDot(p, ch % 80 + 1, ch / 80 + 1, 7, dy);
                const std::uint32_t ninth = cellDot(p, ch % 80 + 1, ch / 80 + 1, 8, dy);
                ASSERT_EQ(ninth, repeats ? eighth : black) << "char " << ch << " line " << dy;
            }
        }
    }
    // Hand-checked: the horizontal line's stroke runs through the ninth
    // column, so neighbouring cells join.
    Frame f = textFrame();
    putCell(f, 1, 1, 0xC4, 0x07);
    const Picture p = draw(f);
    int strokeLines = 0;
    for (int dy = 0; dy < 16; ++dy) {
        strokeLines += cellDot(p, 1, 1, 8, dy) == lightGrey;
    }
    EXPECT_GE(strokeLines, 1);
}

// On for 8 refreshes, off for 8 (the card's refresh divided by 16), on its
// scan lines, in the cell's foreground colour.
TEST(VgaDisplay, HardwareCursorBlinksOnItsScanLines) {
    Frame f = textFrame();
    putCell(f, 5, 3, ' ', 0x1E);
    f.cursorVisible = true;
    f.cursorColumn = 5;
    f.cursorRow = 3;
    struct Case {
        std::uint64_t refresh;
        bool on;
    };
    for (const Case c : {Case{0, true}, Case{7, true}, Case{8, false}, Case{15, false},
                         Case{16, true}, Case{16 * 1000 + 8, false}}) {
        SCOPED_TRACE(c.refresh);
        const Picture p = draw(f, c.refresh);
        for (int dy = 0; dy < 16; ++dy) {
            const bool cursorLine = c.on && dy >= 13 && dy <= 14;
            for (int dx = 0; dx < 9; ++dx) {
                ASSERT_EQ(cellDot(p, 5, 3, dx, dy), cursorLine ? yellow : blue) << dx << "," << dy;
            }
        }
    }
    // A block cursor from the frame's shape; hidden, none at all.
    f.cursorStart = 0;
    f.cursorEnd = 15;
    EXPECT_EQ(cellDot(draw(f), 5, 3, 4, 0), yellow);
    f.cursorVisible = false;
    EXPECT_EQ(cellDot(draw(f), 5, 3, 4, 14), blue);
}

// Bit 7 blinks the character (16 refreshes shown, 16 hidden: the refresh
// divided by 32) while blink is enabled; with blink off it makes the
// background bright instead.
TEST(VgaDisplay, CharacterBlinkOrBrightBackground) {
    Frame f = textFrame();
    putCell(f, 1, 1, 0xDB, 0x9E); // full block, yellow on blue, blinking
    struct Case {
        std::uint64_t refresh;
        bool shown;
    };
    for (const Case c :
         {Case{0, true}, Case{15, true}, Case{16, false}, Case{31, false}, Case{32, true}}) {
        SCOPED_TRACE(c.refresh);
        EXPECT_EQ(cellDot(draw(f, c.refresh), 1, 1, 3, 3), c.shown ? yellow : blue);
    }
    f.blinkEnabled = false;
    putCell(f, 1, 1, ' ', 0x9E);
    EXPECT_EQ(cellDot(draw(f, 32), 1, 1, 3, 3), 0x5555FF); // background 9, light blue
}

TEST(VgaDisplay, DacLevelsScaleByTwoFiveFiveOverSixtyThreeRounded) {
    struct Case {
        std::uint8_t six, eight;
    };
    for (const Case c : {Case{0, 0}, Case{1, 4}, Case{15, 61}, Case{21, 85}, Case{32, 130},
                         Case{42, 170}, Case{62, 251}, Case{63, 255}}) {
        SCOPED_TRACE(static_cast<int>(c.six));
        EXPECT_EQ(dacLevelTo8Bit(c.six), c.eight);
    }
}

// A colour goes through the attribute palette register, the pixel mask and
// the DAC register, and comes out in the format asked for.
TEST(VgaDisplay, ColourFollowsAChangedDac) {
    Frame f = textFrame();
    putCell(f, 1, 1, ' ', 0x10); // background colour 1
    f.palette[1] = 0x21;
    f.dac[0x21 * 3 + 0] = 63;
    f.dac[0x21 * 3 + 1] = 15;
    f.dac[0x21 * 3 + 2] = 1;
    EXPECT_EQ(cellDot(draw(f), 1, 1, 0, 0), 0xFF3D04u);
    const std::uint32_t rgba = cellDot(draw(f, 0, PixelFormat::Rgba8888), 1, 1, 0, 0);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&rgba);
    EXPECT_EQ(bytes[0], 0xFF);
    EXPECT_EQ(bytes[1], 0x3D);
    EXPECT_EQ(bytes[2], 0x04);
    EXPECT_EQ(bytes[3], 0xFF);
    // The pixel mask drops bit 5: register 01h, the BIOS's blue.
    f.pixelMask = 0x1F;
    EXPECT_EQ(cellDot(draw(f), 1, 1, 0, 0), blue);
}

Frame egaFrame(std::uint8_t colourEverywhere) {
    Frame f = textFrame();
    f.videoMode = EgaMode640x350;
    auto planes = std::make_shared<EgaPlanes>();
    for (int plane = 0; plane < 4; ++plane) {
        (*planes)[plane].fill((colourEverywhere >> plane) & 1 ? 0xFF : 0x00);
    }
    f.planes = planes;
    // The BIOS palette of mode 10h is the EGA's: register n shows DAC n.
    for (int n = 0; n < 16; ++n) {
        f.palette[n] = static_cast<std::uint8_t>(n < 8 ? n : n + 0x30);
    }
    f.palette[6] = 0x14;
    return f;
}

TEST(VgaDisplay, PlanesGiveEachPixelItsColour) {
    Frame f = egaFrame(0);
    auto planes = std::make_shared<EgaPlanes>(*f.planes);
    // Pixel (9, 2): byte 2 * 80 + 1, bit 6. Colour 0101b = magenta; (639, 349)
    // colour 1000b = dark grey.
    (*planes)[0][2 * 80 + 1] = 0x40;
    (*planes)[2][2 * 80 + 1] = 0x40;
    (*planes)[3][349 * 80 + 79] = 0x01;
    f.planes = planes;
    const Picture p = draw(f);
    EXPECT_EQ(p.at(9, 2), 0xAA00AAu);
    EXPECT_EQ(p.at(8, 2), black);
    EXPECT_EQ(p.at(10, 2), black);
    EXPECT_EQ(p.at(639, 349), darkGrey);
}

// Screen mask / cursor mask: 1 0 the screen, 0 0 black, 0 1 white, 1 1 the
// screen inverted; whatever falls off the screen is not drawn.
TEST(VgaDisplay, GraphicsCursorMasksAndClippingAtTheEdges) {
    Frame f = egaFrame(1); // blue everywhere
    GraphicsCursorImage& c = f.graphicsCursor;
    c.shown = true;
    c.wordsPerRow = 1;
    c.rows = 16;
    c.masks.assign(32, 0);
    for (int row = 0; row < 16; ++row) {
        c.masks[row] = 0x00FF;      // screen mask: right half keeps the screen
        c.masks[16 + row] = 0x0F0F; // cursor mask
    }
    struct Case {
        int left, top;
    };
    for (const Case at : {Case{100, 100}, Case{-5, -3}, Case{630, 340}}) {
        SCOPED_TRACE(testing::Message() << at.left << "," << at.top);
        c.left = at.left;
        c.top = at.top;
        const Picture p = draw(f);
        for (int row = 0; row < 16; ++row) {
            for (int col = 0; col < 16; ++col) {
                const int x = at.left + col, y = at.top + row;
                if (x < 0 || x >= 640 || y < 0 || y >= 350) {
                    continue;
                }
                const std::uint32_t expected = col < 4    ? black
                                               : col < 8  ? white
                                               : col < 12 ? blue
                                                          : yellow; // 1 ^ 15 = 14
                ASSERT_EQ(p.at(x, y), expected) << col << "," << row;
            }
        }
        // Just outside the image: the screen.
        if (at.left > 0) {
            EXPECT_EQ(p.at(at.left - 1, std::max(at.top, 0)), blue);
        }
    }
    c.shown = false;
    EXPECT_EQ(draw(f).at(100, 100), blue);
}

// The machine's frame of mode 10h carries the planes and the driver's cursor:
// function 09h's shape at the position less the hot spot, gone when hidden.
TEST(VgaDisplay, MachineFrameCarriesPlanesAndTheDriversCursor) {
    headless::reset();
    setVideoMode(EgaMode640x350);
    std::uint16_t masks[32];
    for (int row = 0; row < 16; ++row) {
        masks[row] = 0x0000;
        masks[16 + row] = 0xFFFF; // a solid white square
    }
    MouseRegisters r;
    r.ax = MouseReset;
    int33(r);
    r = {};
    r.ax = MouseSetGraphicsCursor;
    r.bx = 3;
    r.cx = 2;
    r.esDxData = masks;
    int33(r);
    r = {};
    r.ax = MouseSetPosition;
    r.cx = 0;
    r.dx = 0;
    int33(r);
    r = {};
    r.ax = MouseShowCursor;
    int33(r);
    const Frame shown = headless::pc().compose();
    ASSERT_TRUE(shown.planes);
    EXPECT_EQ(shown.graphicsCursor.left, -3);
    EXPECT_EQ(shown.graphicsCursor.top, -2);
    Picture p = draw(shown);
    EXPECT_EQ(p.at(0, 0), white);
    EXPECT_EQ(p.at(12, 13), white);
    EXPECT_EQ(p.at(13, 13), black);
    EXPECT_EQ(p.at(12, 14), black);

    r = {};
    r.ax = MouseHideCursor;
    int33(r);
    p = draw(headless::pc().compose());
    EXPECT_EQ(p.at(0, 0), black);
    // Frames share the planes while they do not change.
    EXPECT_EQ(headless::pc().compose().planes, shown.planes);
    displayWrite(0, 0xFF);
    EXPECT_NE(headless::pc().compose().planes, shown.planes);
}

} // namespace
