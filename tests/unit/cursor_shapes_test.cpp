// The cursor shape records, the start-up catalogue and its save buffer, and
// the three setters of MouseDevice against the headless machine's driver.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "mouse/cursor_shapes.h"
#include "mouse/mouse_device.h"
#include "mouse/soft_cursor.h"
#include "platform/headless/headless.h"
#include "platform/mouse_driver.h"
#include "platform/video.h"

namespace {

// Checks the cursor shape records and their catalogue, then the buffer that soft cursors save the
// screen in, then how MouseDevice hands shapes to the mouse driver. Building a soft shape has side
// effects: it inverts the caller's bitmap in place and may replace the global save buffer with a
// larger one, so tests that build such shapes must leave the start-up buffer in force. The setter
// tests build a new device on a freshly reset machine and judge it by the driver's call counts,
// masks and hot spot, and by the screen planes.
TEST(CursorShapeSizes, WordsAndBytesPerRowRoundUp) {
    struct Case {
        int width, words, bytes;
    };
    for (const Case c : {Case{1, 1, 1}, Case{8, 1, 1}, Case{9, 1, 2}, Case{15, 1, 2},
                         Case{16, 1, 2}, Case{17, 2, 3}, Case{39, 3, 5}}) {
        SCOPED_TRACE(c.width);
        EXPECT_EQ(wordsPerRowFor(c.width), c.words);
        EXPECT_EQ(bytesPerRowFor(c.width), c.bytes);
        const std::uint16_t bitmap[2] = {};
        const GraphicsCursorShape shape(0, 0, bitmap, static_cast<std::uint8_t>(c.width), 1, 1);
        EXPECT_EQ(shape.wordsPerRow, c.words);
    }
}

TEST(CursorCatalogue, TextCursorsCarryTheirMasks) {
    struct Case {
        const TextCursorShape& shape;
        std::uint16_t screenMask, cursorMask;
    };
    const Case cases[] = {
        {textInverseCursor, 0x77FF, 0x7700},
        {textSunCursor, 0x0000, 0x0E0F},
        {textSunOnBackgroundCursor, 0x7000, 0x0E0F},
        {textSunInverseCursor, 0x7F00, 0xFF0F},
        {textFlipCursor, 0x00FF, 0x0FD4},
    };
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(textCursorNames[i]);
        // Addresses are compared, so the table must point at the named record itself and in this
        // order, not at an equal copy.
        EXPECT_EQ(textCursors[i], &cases[i].shape);
        EXPECT_EQ(cases[i].shape.type, 0);
        EXPECT_EQ(cases[i].shape.screenMask, cases[i].screenMask);
        EXPECT_EQ(cases[i].shape.cursorMask, cases[i].cursorMask);
    }
}

TEST(CursorCatalogue, GraphicsCursorsHaveTheirSizesAndHotSpots) {
    struct Case {
        int hotX, hotY, width, height, large, words;
    };
    const Case cases[12] = {
        {1, 1, 11, 16, 0, 1}, {6, 8, 16, 10, 0, 1}, {7, 7, 15, 15, 0, 1}, {7, 7, 15, 15, 0, 1},
        {2, 1, 16, 11, 0, 1}, {4, 0, 16, 16, 0, 1}, {7, 7, 15, 16, 0, 1}, {5, 7, 11, 16, 0, 1},
        {7, 7, 16, 16, 0, 1}, {7, 0, 15, 16, 0, 1}, {7, 7, 16, 14, 0, 1}, {19, 4, 39, 9, 1, 3},
    };
    for (int i = 0; i < 12; ++i) {
        SCOPED_TRACE(graphicsCursorNames[i]);
        const GraphicsCursorShape& s = *graphicsCursors[i];
        EXPECT_EQ(s.hotX, cases[i].hotX);
        EXPECT_EQ(s.hotY, cases[i].hotY);
        EXPECT_EQ(s.width, cases[i].width);
        EXPECT_EQ(s.height, cases[i].height);
        EXPECT_EQ(s.large, cases[i].large);
        EXPECT_EQ(s.wordsPerRow, cases[i].words);
        // A small shape has 16 rows of one word whatever its height says, so the rows below its
        // height are checked too. A large one has just its own rows and words.
        const int rows = s.large ? s.height : 16;
        const int words = s.large ? s.wordsPerRow : 1;
        // Nothing is drawn outside width x height.
        for (int y = 0; y < rows; ++y) {
            for (int x = 0; x < 16 * words; ++x) {
                if (x < s.width && y < s.height) {
                    continue;
                }
                // In the banner, 3 words a row, pixel (39, 2) is in word 2 * 3 + 2 = 8, under bit
                // 0x8000 >> 7 = 0x0100.
                const int w = y * words + x / 16;
                const std::uint16_t b = static_cast<std::uint16_t>(0x8000 >> (x % 16));
                // The cursor mask follows the whole screen mask, 27 words on for the banner. A 1
                // in the screen mask with a 0 in the cursor mask leaves the screen pixel as it is.
                ASSERT_TRUE((s.bitmap[w] & b) && !(s.bitmap[words * rows + w] & b))
                    << "pixel " << x << "," << y;
            }
        }
    }
}

TEST(CursorCatalogue, SoftCursorsAreBuiltWithTheirMasksInverted) {
    struct Case {
        const SoftCursorShape& shape;
        int hotX, hotY, width, height, bytesPerRow;
    };
    const Case cases[] = {{softCrossHairCursor, 7, 7, 15, 15, 2},
                          {softBannerCursor, 19, 4, 39, 9, 5}};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(softCursorNames[i]);
        const SoftCursorShape& s = cases[i].shape;
        EXPECT_EQ(softCursors[i], &s);
        EXPECT_EQ(s.hotX, cases[i].hotX);
        EXPECT_EQ(s.hotY, cases[i].hotY);
        EXPECT_EQ(s.width, cases[i].width);
        EXPECT_EQ(s.height, cases[i].height);
        EXPECT_EQ(s.bytesPerRow, cases[i].bytesPerRow);
        // The opaque mask comes first and the planes directly after it: 15 * 2 = 30 bytes on for
        // the cross-hair, 9 * 5 = 45 for the banner.
        EXPECT_EQ(s.planes, s.mask + s.height * s.bytesPerRow);
        // After construction 1 is a cursor pixel; the bits past the width in
        // each row's last byte are 0.
        const int last = s.bytesPerRow - 1;
        // The banner uses 39 - 32 = 7 bits of its last byte, so 0xFF >> 7 leaves 0x01, the one bit
        // that must be clear. The cross-hair, with 15 - 8 = 7, gives the same.
        const std::uint8_t pastWidth = static_cast<std::uint8_t>(0xFF >> (s.width - 8 * last));
        for (int y = 0; y < s.height; ++y) {
            EXPECT_EQ(s.mask[y * s.bytesPerRow + last] & pastWidth, 0) << "row " << y;
        }
    }
    // The cross-hair's opaque area is a plus with arms five pixels wide.
    const SoftCursorShape& cross = softCrossHairCursor;
    EXPECT_EQ(cross.mask[0], 0x07); // row 0: pixels 5 to 9
    EXPECT_EQ(cross.mask[1], 0xC0);
    EXPECT_EQ(cross.mask[7 * 2], 0xFF); // row 7: all 15
    EXPECT_EQ(cross.mask[7 * 2 + 1], 0xFE);
}

TEST(SaveBuffer, EndsAt216BytesAfterStartUp) {
    // The banner sets this size: 4 planes of 9 rows of 5 + 1 bytes. The cross-hair needs only 4 *
    // 15 * 3 = 180. A test that left a larger buffer behind would break this one.
    EXPECT_EQ(saveBufferSize, 216);
    EXPECT_NE(saveBuffer, nullptr);
}

TEST(SaveBuffer, GrowsForALargerShapeOnlyAndTwoShapesOverOneBitmapInvertTwice) {
    // Work on a copy so the start-up buffer is back for the other tests.
    std::uint8_t* const startUpBuffer = saveBuffer;
    const std::int16_t startUpSize = saveBufferSize;
    // Only the size is taken over, not the contents. The block comes from malloc because a
    // constructor may replace it and the test frees the result.
    saveBuffer = static_cast<std::uint8_t*>(std::malloc(static_cast<std::size_t>(startUpSize)));
    std::uint8_t* const copy = saveBuffer;

    // Five parts of two one-byte rows: the mask and four planes.
    std::uint8_t small[5 * 2 * 1] = {0xF0, 0x0F};
    const SoftCursorShape first(0, 0, small, 8, 2); // needs 16
    EXPECT_EQ(saveBuffer, copy);
    EXPECT_EQ(saveBufferSize, startUpSize);
    // The constructor has inverted the caller's own bytes, 0xF0 to 0x0F. It keeps no separate
    // copy, so the bitmap must be writable.
    EXPECT_EQ(small[0], 0x0F);
    // A second shape over the same bytes inverts them again, which also undoes the first one's
    // sense. A bitmap should therefore serve one shape only.
    const SoftCursorShape second(0, 0, small, 8, 2);
    EXPECT_EQ(small[0], 0xF0); // back to the stored sense
    EXPECT_EQ(small[1], 0x0F);

    std::vector<std::uint8_t> large(5 * 20 * 5, 0xFF);
    const SoftCursorShape wide(0, 0, large.data(), 40, 20); // 4 x 20 x 6
    // 40 pixels are 5 bytes, and one more a row makes 4 * 20 * 6 = 480, above the 216 so far.
    EXPECT_EQ(saveBufferSize, 480);
    EXPECT_NE(saveBuffer, copy);

    std::free(saveBuffer);
    // Pointer and size go back together; a size that did not belong to the block would mislead the
    // next shape built.
    saveBuffer = startUpBuffer;
    saveBufferSize = startUpSize;
}

// A fresh driver and a fresh object for each test: the object is built after
// the machine is reset, as at start-up.
class CursorSetters : public ::testing::Test {
  protected:
    void SetUp() override {
        headless::reset();
        // These are globals that outlive a device. -1 stands for no position yet, and a value left
        // by an earlier test would let show() draw.
        softCursorX = -1;
        softCursorY = -1;
        mouse = std::make_unique<MouseDevice>();
    }
    // The device goes before the next SetUp resets the machine beneath it.
    void TearDown() override { mouse.reset(); }

    MouseDriverDevice& driver() { return headless::pc().mouse; }
    std::uint32_t shows() { return driver().callCount[MouseShowCursor]; }
    std::uint32_t hides() { return driver().callCount[MouseHideCursor]; }

    std::unique_ptr<MouseDevice> mouse;
};

TEST_F(CursorSetters, WhileHiddenNoShowOrHideAndTheShapeShowsAtTheNextShow) {
    mouse->enable();
    mouse->setTextCursor(textSunCursor);
    mouse->setGraphicsCursor(arrowCursor);
    EXPECT_EQ(shows(), 0u);
    EXPECT_EQ(hides(), 0u);
    // The masks reach the driver even while the cursor is hidden, so the next show needs no
    // further setup.
    EXPECT_EQ(driver().screenMask, 0x0000);
    EXPECT_EQ(driver().cursorMask, 0x0E0F);
    EXPECT_EQ(driver().hotX, 1);
    mouse->setSoftCursor(softCrossHairCursor);
    EXPECT_EQ(driver().callCount[MouseGetState], 0u); // the position is not read
    EXPECT_EQ(softCursorX, -1);
    EXPECT_EQ(mouse->softCursorActive, 1);
    mouse->show(); // no position yet: nothing drawn, the driver's cursor stays off
    EXPECT_EQ(mouse->visible, 1);
    EXPECT_EQ(shows(), 0u);
}

TEST_F(CursorSetters, WhileShownHideAroundTheDriverCallAndShowOnce) {
    mouse->enable();
    mouse->show();
    ASSERT_EQ(shows(), 1u);
    mouse->setTextCursor(textFlipCursor);
    EXPECT_EQ(hides(), 1u);
    // The first show came from show(), the second from the setter. Each setter adds one hide and
    // one show, so the driver's own count of hides stays balanced.
    EXPECT_EQ(shows(), 2u);
    EXPECT_TRUE(driver().cursorShown());
    EXPECT_EQ(driver().screenMask, 0x00FF);
    EXPECT_EQ(driver().cursorMask, 0x0FD4);

    mouse->setGraphicsCursor(bannerCursor);
    EXPECT_EQ(hides(), 2u);
    EXPECT_EQ(shows(), 3u);
    // A large shape goes through a driver function of its own. The count of 1 for the ordinary
    // function further down confirms that the banner did not use it.
    EXPECT_EQ(driver().callCount[MouseSetLargeGraphicsCursor], 1u);
    EXPECT_EQ(driver().hotX, 19);
    EXPECT_EQ(driver().hotY, 4);
    EXPECT_EQ(driver().graphicsWordsPerRow, 3);
    EXPECT_EQ(driver().graphicsRows, 9);
    EXPECT_EQ(mouse->graphicsCursor, &bannerCursor);

    mouse->setGraphicsCursor(checkCursor);
    EXPECT_EQ(driver().callCount[MouseSetGraphicsCursor], 1u);
    EXPECT_EQ(driver().hotX, 6);
    EXPECT_EQ(driver().hotY, 8);
    // Sixteen screen mask words and sixteen cursor mask words; the first and the last show that
    // both halves arrived.
    ASSERT_GE(driver().graphicsMasks.size(), 32u);
    EXPECT_EQ(driver().graphicsMasks[0], checkCursor.bitmap[0]);
    EXPECT_EQ(driver().graphicsMasks[31], checkCursor.bitmap[31]);
}

TEST_F(CursorSetters, TextCursorKeepsTheLastGraphicsCursor) {
    mouse->setTextCursor(textInverseCursor);
    EXPECT_EQ(mouse->graphicsCursor, nullptr);
    mouse->setGraphicsCursor(faceCursor);
    mouse->setTextCursor(textInverseCursor);
    // Setting a text cursor does not clear the remembered graphics cursor, so the two are kept
    // independently.
    EXPECT_EQ(mouse->graphicsCursor, &faceCursor);
    EXPECT_EQ(mouse->softCursorActive, 0);
}

TEST_F(CursorSetters, NoDriverMeansNoCall) {
    mouse.reset(); // one object at a time owns the timer tick
    headless::Options options;
    options.machine.mouseDriverLoaded = false;
    headless::reset(options);
    mouse = std::make_unique<MouseDevice>();
    mouse->setGraphicsCursor(arrowCursor);
    mouse->setSoftCursor(softBannerCursor);
    // With no driver the setters return before they record the shape, so both pointers keep their
    // initial null.
    EXPECT_EQ(mouse->graphicsCursor, nullptr);
    EXPECT_EQ(mouse->softCursor, nullptr);
    EXPECT_EQ(driver().callCount[MouseSetGraphicsCursor], 0u);
}

TEST_F(CursorSetters, FromSoftToTextCursorRestoresTheScreenAndTheHandlersOwnMask) {
    setVideoMode(EgaMode640x350);
    mouse.reset();                           // one object at a time owns the timer tick
    mouse = std::make_unique<MouseDevice>(); // the driver's ranges of mode 10h
    auto& planes = headless::pc().vga.ega.planes;
    for (int p = 0; p < 4; ++p) {
        for (std::size_t i = 0; i < planes[p].size(); ++i) {
            // Each plane gets its own pattern: byte 10 is 30 in plane 0 and 10 * 4 + 71 = 111 in
            // plane 1. A restore to the wrong plane or offset would therefore show.
            planes[p][i] = static_cast<std::uint8_t>(i * (p + 3) + p * 71);
        }
    }
    // This is a copy, not a second reference, so it keeps the picture from before the cursor is
    // drawn.
    const auto picture = planes;
    mouse->setHandler(0x7E, driverEventEntry);
    mouse->enable();
    mouse->show();
    ASSERT_TRUE(driver().cursorShown());

    mouse->setSoftCursor(softCrossHairCursor);
    EXPECT_FALSE(driver().cursorShown());
    // The handler asked for 0x7E, without bit 0, the driver's movement event. The soft cursor has
    // to follow the mouse, so that bit is added while it is active.
    EXPECT_EQ(driver().eventMask, 0x7F);
    EXPECT_EQ(softCursorX, 320); // where the driver held the cursor
    EXPECT_NE(planes, picture);  // drawn there

    mouse->setTextCursor(textInverseCursor);
    EXPECT_EQ(planes, picture);
    EXPECT_EQ(driver().eventMask, 0x7E);
    // The device keeps the handler's mask as it was given, which is how the added bit can be
    // dropped again.
    EXPECT_EQ(mouse->handler.eventMask, 0x7E);
    EXPECT_TRUE(driver().cursorShown());
    EXPECT_EQ(mouse->visible, 1);
}

TEST_F(CursorSetters, SoftCursorRefusesAShapeThatTheSaveBufferCannotHold) {
    std::vector<std::uint8_t> bitmap(5 * 255 * 32, 0xFF);
    // 255 pixels are 32 bytes, so the shape would need 4 * 255 * 33 = 33660 bytes, more than the
    // 16-bit size can express. The buffer stays at 216.
    const SoftCursorShape huge(0, 0, bitmap.data(), 255, 255); // 4 x 255 x 33 > 32767
    EXPECT_EQ(saveBufferSize, 216);
    mouse->setSoftCursor(huge);
    // The setter has to refuse the shape, as the area under it would not fit in the buffer when
    // drawn.
    EXPECT_EQ(mouse->softCursor, nullptr);
    EXPECT_EQ(mouse->softCursorActive, 0);
}

} // namespace
