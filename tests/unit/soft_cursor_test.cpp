// The EGA software cursor on the headless machine's planes: the window and
// its clipping, the pixels drawn, the bytes put back, the registers left.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <new>

#include "mouse/cursor_shapes.h"
#include "mouse/mouse_device.h"
#include "mouse/soft_cursor.h"
#include "platform/headless/headless.h"
#include "platform/ports.h"
#include "platform/video.h"

namespace {

using Planes = decltype(Ega::planes);

// Every colour in every neighbourhood, so that a pixel drawn or kept wrongly
// shows.
void paintPicture() {
    Planes& planes = headless::pc().vga.ega.planes;
    std::uint32_t seed = 12345;
    for (auto& plane : planes) {
        for (auto& byte : plane) {
            seed = seed * 1103515245 + 12345;
            // The low bits of this generator repeat after a few steps (bit 0 just alternates), so
            // the byte comes from bits 16 to 23.
            byte = static_cast<std::uint8_t>(seed >> 16);
        }
    }
}

// Plane p gives bit p of the colour, and a byte's leftmost pixel is its bit 7: x 10 is byte 1 of
// the row, mask 0x20. Coordinates are not checked, so callers must pass on-screen ones.
int colourAt(const Planes& planes, int x, int y) {
    int colour = 0;
    for (int p = 0; p < 4; ++p) {
        if (planes[p][y * egaBytesPerRow + x / 8] & (0x80 >> (x % 8))) {
            colour |= 1 << p;
        }
    }
    return colour;
}

// The shape's own colour at (sx, sy), or -1 where the screen shows through.
int shapeColour(const SoftCursorShape& s, int sx, int sy) {
    if (sx < 0 || sy < 0 || sx >= s.width || sy >= s.height) {
        return -1;
    }
    // The mask and the planes share one layout, rows of bytesPerRow bytes, so this offset serves
    // them all. A set mask bit means opaque.
    const int at = sy * s.bytesPerRow + sx / 8;
    const int bit = 0x80 >> (sx % 8);
    if (!(s.mask[at] & bit)) {
        return -1;
    }
    int colour = 0;
    for (int p = 0; p < 4; ++p) {
        if (s.planes[p * s.height * s.bytesPerRow + at] & bit) {
            colour |= 1 << p;
        }
    }
    return colour;
}

class SoftCursor : public ::testing::Test {
  protected:
    void SetUp() override {
        headless::reset();
        setVideoMode(EgaMode640x350);
        paintPicture();
        // These are globals that outlive a test. Zeroed, firstRow equals rowEnd, which is a window
        // without rows.
        screenOffset = 0;
        firstColumn = lastColumn = firstRow = rowEnd = 0;
        leftEdgeMask = rightEdgeMask = 0;
    }
    Planes& planes() { return headless::pc().vga.ega.planes; }
    void placeAt(int x, int y) {
        softCursorX = static_cast<std::int16_t>(x);
        softCursorY = static_cast<std::int16_t>(y);
    }
    // Every screen pixel is the shape's where it is opaque, else as before.
    void expectDrawnOver(const Planes& before, const SoftCursorShape& s, int x, int y) {
        const int left = x - s.hotX;
        const int top = y - s.hotY;
        int drawn = 0;
        for (int py = 0; py < egaRows; ++py) {
            for (int px = 0; px < 640; ++px) {
                const int own = shapeColour(s, px - left, py - top);
                const int want = own >= 0 ? own : colourAt(before, px, py);
                drawn += own >= 0;
                // A failed assertion leaves only this helper, at the first wrong pixel; the
                // calling test goes on.
                ASSERT_EQ(colourAt(planes(), px, py), want) << "pixel " << px << "," << py;
            }
        }
        // Without this the check would also pass for a shape wholly off the screen or wholly
        // transparent.
        EXPECT_GT(drawn, 0);
    }
};

struct Place {
    int shape; // index into softCursors
    int x, y;
    const char* what;
};

// Shape 0 has its hot spot at (7, 7) and shape 1 at (19, 4), so x 100 puts the first one's left
// edge at 93, and x 299 puts the banner's at 280, a multiple of 8.
const Place places[] = {
    {0, 100, 100, "unaligned: left 93, shift 5"},
    {0, 103, 100, "aligned: left 96"},
    {1, 300, 200, "banner, unaligned by 1"},
    {1, 299, 200, "banner, aligned"},
    {0, 3, 50, "off the left edge, hotX 7 at x 3"},
    {1, 5, 50, "banner off the left edge by 14"},
    {0, 636, 50, "off the right edge"},
    {1, 630, 50, "banner off the right edge"},
    {0, 200, 2, "off the top"},
    {0, 200, 347, "off the bottom"},
    {0, 0, 0, "top-left corner"},
    {1, 639, 349, "banner at the bottom-right corner"},
};

TEST_F(SoftCursor, DrawPutsOpaquePixelsInTheirPlacesAndRestoreGivesEveryPixelBack) {
    for (const Place& p : places) {
        SCOPED_TRACE(p.what);
        const SoftCursorShape& shape = *softCursors[p.shape];
        const Planes before = planes();
        placeAt(p.x, p.y);
        // Saving comes first: it sets the window that drawing and restoring then work in.
        saveUnder(shape);
        EXPECT_EQ(planes(), before); // saving writes nothing
        drawSoftCursor(shape);
        expectDrawnOver(before, shape, p.x, p.y);
        restoreUnder(shape);
        EXPECT_EQ(planes(), before);
    }
}

TEST_F(SoftCursor, WindowIsClippedAtEachEdge) {
    struct Case {
        int shape, x, y;
        int firstColumn, lastColumn, firstRow, rowEnd, offset, leftEdgeMask;
        const char* what;
    };
    // Columns count the shape's bytes after shifting; lastColumn is inside the window, rowEnd just
    // past it. At x 3 the left edge is -4, which is byte -1 with shift 4: column 0 is lost, the
    // mask is 0xFF >> 4 = 0x0F and the offset starts at byte 0 of row 43. At y 347 the top is 340,
    // so only rows 0 to 9 of the shape fit. A byte-aligned shape keeps its third column, with an
    // empty right mask.
    const Case cases[] = {
        {0, 100, 100, 0, 2, 0, 15, 93 * 80 + 11, 0x07, "inside, left 93: shift 5"},
        {0, 103, 100, 0, 2, 0, 15, 93 * 80 + 12, 0xFF, "inside, byte aligned"},
        {0, 3, 50, 1, 2, 0, 15, 43 * 80, 0x0F, "left = -4: column 0 off the screen"},
        {1, 5, 50, 2, 5, 0, 9, 46 * 80, 0x3F, "left = -14: two columns off"},
        {0, 636, 50, 0, 1, 0, 15, 43 * 80 + 78, 0x07, "left 629: ends at byte 79"},
        {0, 200, 2, 0, 2, 5, 15, 24, 0x7F, "top = -5: five rows off"},
        {0, 200, 347, 0, 2, 0, 10, 340 * 80 + 24, 0x7F, "top 340: ends at row 349"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        placeAt(c.x, c.y);
        saveUnder(*softCursors[c.shape]);
        EXPECT_EQ(firstColumn, c.firstColumn);
        EXPECT_EQ(lastColumn, c.lastColumn);
        EXPECT_EQ(firstRow, c.firstRow);
        EXPECT_EQ(rowEnd, c.rowEnd);
        EXPECT_EQ(screenOffset, c.offset);
        EXPECT_EQ(leftEdgeMask, c.leftEdgeMask);
        // The cast is needed because ~ works on int: ~0x07 is -8, and only its low byte, 0xF8, is
        // the mask.
        EXPECT_EQ(rightEdgeMask, static_cast<std::uint8_t>(~c.leftEdgeMask));
    }
}

TEST_F(SoftCursor, SaveBufferHoldsThePlanesInOrder) {
    placeAt(7, 7); // the cross-hair's top-left pixel at (0, 0): window 3 x 15
    saveUnder(softCrossHairCursor);
    for (int p = 0; p < 4; ++p) {
        for (int row = 0; row < 15; ++row) {
            for (int column = 0; column < 3; ++column) {
                // Each plane takes 3 * 15 = 45 bytes, packed without the screen's row gaps: plane
                // 1, row 2, column 1 is at 45 + 6 + 1 = 52.
                ASSERT_EQ(saveBuffer[p * 45 + row * 3 + column],
                          planes()[p][row * egaBytesPerRow + column]);
            }
        }
    }
}

TEST_F(SoftCursor, TransparentBitKeepsThePixelWhateverTheImageSays) {
    // Left half opaque in colour 15, right half transparent over image bits
    // that are all set.
    std::uint8_t bitmap[5] = {0x0F, 0xFF, 0xFF, 0xFF, 0xFF};
    // In the bitmap handed to the constructor a set bit of the first byte means transparent, the
    // opposite of the shape's own mask as shapeColour reads it. So 0x0F leaves the left four
    // pixels opaque.
    const SoftCursorShape half(0, 0, bitmap, 8, 1);
    const Planes before = planes();
    placeAt(320, 100);
    saveUnder(half);
    drawSoftCursor(half);
    for (int x = 320; x < 328; ++x) {
        SCOPED_TRACE(x);
        EXPECT_EQ(colourAt(planes(), x, 100), x < 324 ? 15 : colourAt(before, x, 100));
    }
    EXPECT_EQ(colourAt(planes(), 319, 100), colourAt(before, 319, 100));
}

TEST_F(SoftCursor, RestoreBeforeAnySaveWritesNothing) {
    const Planes before = planes();
    // A recognisable fill, so that bytes written back by mistake would show up against the painted
    // picture.
    std::memset(saveBuffer, 0xA5, static_cast<std::size_t>(saveBufferSize));
    restoreUnder(softBannerCursor);
    EXPECT_EQ(planes(), before);
}

TEST_F(SoftCursor, RegistersAreLeftAsTheRestOfTheProgramExpects) {
    Ega& ega = headless::pc().vga.ega;
    // Puts the card in read mode 1 with XOR writes and a partial bit mask. Each routine has to set
    // up for itself whatever it relies on, or its pixels and the registers it leaves come out
    // wrong.
    const auto scramble = [&] {
        ega.graphics[GraphicsMode] = 0x08;
        ega.graphics[GraphicsDataRotate] = 0x18;
        ega.graphics[GraphicsBitMask] = 0x55;
        ega.graphicsIndex = GraphicsColorCompare;
        ega.sequencerIndex = 0;
    };
    placeAt(103, 100);
    scramble();
    saveUnder(softCrossHairCursor);
    EXPECT_EQ(ega.graphicsIndex, GraphicsReadMapSelect);
    EXPECT_EQ(ega.graphics[GraphicsReadMapSelect], 3);
    EXPECT_EQ(ega.graphics[GraphicsMode], 0);

    // Scrambling again before each routine keeps restoreUnder from passing on the registers
    // drawSoftCursor left behind.
    for (auto routine : {drawSoftCursor, restoreUnder}) {
        scramble();
        routine(softCrossHairCursor);
        EXPECT_EQ(ega.graphicsIndex, GraphicsBitMask);
        EXPECT_EQ(ega.graphics[GraphicsBitMask], 0xFF);
        EXPECT_EQ(ega.graphics[GraphicsMode], 0);
        EXPECT_EQ(ega.graphics[GraphicsDataRotate], 0);
        EXPECT_EQ(ega.graphics[GraphicsEnableSetReset], 0);
        EXPECT_EQ(ega.sequencerIndex, SequencerMapMask);
        // Plane 3 alone is still selected, as the last one written.
        EXPECT_EQ(ega.mapMask, 0x08);
    }
}

TEST_F(SoftCursor, HotSpotOffTheScreenLeavesAnEmptyWindow) {
    const Planes before = planes();
    for (const auto& [x, y] : {std::pair{700, 100}, std::pair{100, 400}, std::pair{-40, 100}}) {
        SCOPED_TRACE(x);
        placeAt(x, y);
        saveUnder(softBannerCursor);
        drawSoftCursor(softBannerCursor);
        restoreUnder(softBannerCursor);
        // An empty row range is enough to stop all three routines, so the columns and masks are
        // not checked here.
        EXPECT_EQ(rowEnd, firstRow);
        EXPECT_EQ(planes(), before);
    }
}

// theMouse itself, driven through the driver's event call: the software
// cursor follows the hand at interrupt time.
class SoftCursorFollowsTheMouse : public SoftCursor {
  protected:
    void SetUp() override {
        SoftCursor::SetUp();
        softCursorX = softCursorY = -1;
        // A fresh object over the fresh driver, as at start-up.
        theMouse.~MouseDevice();
        // Rebuilding in place keeps the global at its address and leaves a live object for the
        // destructor that runs at program exit.
        new (&theMouse) MouseDevice();
        picture = planes();
    }
    void moveTo(int x, int y) {
        headless::mouseTo(x, y);
        headless::run(10);
    }
    Planes picture;
};

TEST_F(SoftCursorFollowsTheMouse, MovementMovesTheCursorAndQueuesNothingWithoutBit0) {
    theMouse.setHandler(0x7E, driverEventEntry);
    theMouse.enable();
    theMouse.setSoftCursor(softCrossHairCursor);
    theMouse.show(); // no position yet: nothing drawn
    EXPECT_EQ(planes(), picture);
    // The handler asked for 0x7E, without movement. The software cursor needs movement to follow
    // the hand, so bit 0 is added in the driver's mask, while the queue still goes by the
    // handler's own.
    EXPECT_EQ(headless::pc().mouse.eventMask, 0x7F);

    moveTo(200, 100);
    EXPECT_EQ(softCursorX, 200);
    EXPECT_EQ(softCursorY, 100);
    expectDrawnOver(picture, softCrossHairCursor, 200, 100);
    moveTo(333, 150);
    // Comparing with the untouched picture also proves that the cursor at (200, 100) was taken
    // away before this one was drawn.
    expectDrawnOver(picture, softCrossHairCursor, 333, 150);
    EXPECT_FALSE(theMouse.queue.hasEvents());

    theMouse.hide();
    EXPECT_EQ(planes(), picture);
}

TEST_F(SoftCursorFollowsTheMouse, CursorFollowsWithTheQueueFull) {
    theMouse.setHandler(0x7F, driverEventEntry);
    theMouse.enable();
    theMouse.setSoftCursor(softBannerCursor);
    theMouse.show();
    // Each step changes x, so each one is a movement event, and with bit 0 in the mask it is
    // queued. Nothing polls, so the queue fills.
    for (int i = 0; i < 7; ++i) {
        moveTo(100 + i, 100);
    }
    ASSERT_TRUE(theMouse.queue.isFull());
    moveTo(413, 222);
    // The event finds no room in the queue, yet the cursor must still move: drawing may not depend
    // on queueing.
    expectDrawnOver(picture, softBannerCursor, 413, 222);
    EXPECT_TRUE(theMouse.queue.isFull());
}

} // namespace
