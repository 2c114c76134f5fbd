// Where the picture goes in the window and what is drawn again: the first
// size on desktops large and small, --scale beyond the desktop, the picture
// letterboxed in any window; the desktop pointer's place as the driver's
// coordinates; the cells a change, the cursor and the blink leave to redraw.
#include <gtest/gtest.h>

#include "platform/display/picture_changes.h"
#include "platform/pc/attribute_controller.h"
#include "platform/pc/dac.h"
#include "platform/pc/driver_position.h"
#include "platform/video.h"
#include "platform/window/picture_fit.h"
#include "tests/support/text_frame.h"

namespace {

const Area fourThree = pictureAspect(textDisplaySize, false);

TEST(PictureFit, FirstSizeIsTheLargestWholeScaleThatFits) {
    struct Case {
        Area room;
        Area expected;
    };
    const Case cases[] = {
        {{1364, 743}, {720, 540}},    // 1366x768 less a frame: scale 2 is too high
        {{1918, 1055}, {720, 540}},   // 1920x1080 less panel and frame: 1080 is too high
        {{1920, 1080}, {1440, 1080}}, // exactly scale 2
        {{3840, 2100}, {2160, 1620}}, {{798, 555}, {720, 540}},
        {{638, 455}, {607, 455}}, // not even scale 1: the largest 4:3 that fits
        {{500, 800}, {500, 375}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(firstWindowSize(c.room, fourThree), c.expected)
            << c.room.width << "x" << c.room.height;
    }
    EXPECT_EQ(firstWindowSize({1364, 743}, pictureAspect(textDisplaySize, true)), (Area{720, 400}));
}

TEST(PictureFit, AskedScaleIsKeptOnlyWhenItFitsAndSaysSoOtherwise) {
    std::string said;
    EXPECT_EQ(askedWindowSize({1918, 1055}, fourThree, 1, said), (Area{720, 540}));
    EXPECT_EQ(said, "");
    EXPECT_EQ(askedWindowSize({1364, 743}, fourThree, 3, said), (Area{720, 540}));
    EXPECT_NE(said.find("--scale 3"), std::string::npos) << said;
    EXPECT_NE(said.find("2160x1620"), std::string::npos) << said;
    EXPECT_NE(said.find("720x540"), std::string::npos) << said;
}

TEST(PictureFit, PictureFillsTheWindowAtItsShapeCentred) {
    struct Case {
        Area window;
        Placement expected;
    };
    const Case cases[] = {
        {{720, 540}, {0, 0, 720, 540}},
        {{800, 600}, {0, 0, 800, 600}},
        {{1366, 768}, {171, 0, 1024, 768}}, // full screen: the whole height
        {{1000, 600}, {100, 0, 800, 600}},  // bars at the sides
        {{800, 1000}, {0, 200, 800, 600}},  // bars above and below
        {{1, 1}, {0, 0, 1, 1}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fitPicture(c.window, fourThree), c.expected)
            << c.window.width << "x" << c.window.height;
    }
}

// The pointer in a full-screen 1366x768 (the text picture 1024x768 with bars
// of 171 at the sides): the dot under it, the edge dot off the picture, and
// the driver's coordinates of it in text mode and in mode 10h.
TEST(PictureFit, PointerOnThePictureInDriverCoordinates) {
    const Placement fullScreen{171, 0, 1024, 768};
    struct Case {
        int x, y;
        PointerOnPicture expected;
        DriverPosition text;
    };
    const Case cases[] = {
        {171, 0, {true, 0, 0}, {0, 0}},
        {1194, 767, {true, 719, 399}, {639, 199}},      // the last pixel
        {171 + 512, 384, {true, 360, 200}, {320, 100}}, // the middle
        {170, 384, {false, 0, 200}, {0, 100}},          // the bar at the left
        {1195, -5, {false, 719, 0}, {639, 0}},          // right bar, above
        {171 + 11, 100, {true, 8, 52}, {7, 26}},        // pixel 11 shows dot 8
    };
    for (const Case& c : cases) {
        const PointerOnPicture at = pointerOnPicture(fullScreen, textDisplaySize, c.x, c.y);
        EXPECT_EQ(at, c.expected) << c.x << ", " << c.y;
        EXPECT_EQ(driverPosition(TextMode80x25, textDisplaySize.width, textDisplaySize.height,
                                 at.dotX, at.dotY),
                  c.text)
            << c.x << ", " << c.y;
    }
    // Mode 10h counts pixels, whatever the window.
    const DisplaySize ega{640, 350};
    const PointerOnPicture at = pointerOnPicture(Placement{0, 0, 1280, 700}, ega, 1279, 351);
    EXPECT_EQ(at, (PointerOnPicture{true, 639, 175}));
    EXPECT_EQ(driverPosition(EgaMode640x350, ega.width, ega.height, at.dotX, at.dotY),
              (DriverPosition{639, 175}));
    // Nothing drawn yet: nowhere on a picture.
    EXPECT_FALSE(pointerOnPicture(Placement{0, 0, 0, 0}, textDisplaySize, 5, 5).inside);
}

void put(Frame& f, int column, int row, std::uint8_t ch, std::uint8_t attr) {
    const std::size_t at = (static_cast<std::size_t>(row) * 80 + column) * 2;
    f.cells[at] = ch;
    f.cells[at + 1] = attr;
}

std::vector<std::array<int, 4>> rects(const PictureChanges& c) {
    std::vector<std::array<int, 4>> out;
    for (const CellRect& r : c.rows) {
        out.push_back({r.left, r.top, r.right, r.bottom});
    }
    return out;
}

TEST(PictureChanges, OnlyTheCellsThatLookDifferent) {
    Frame before = textFrame();
    Frame after = before;
    put(after, 12, 8, '|', 0x0B); // a spinner's step
    put(after, 40, 8, 'k', 0x0B);
    put(after, 3, 20, 'x', 0x07);
    PictureChanges c = pictureChanges(before, 0, after, 1);
    EXPECT_FALSE(c.whole);
    EXPECT_EQ(rects(c), (std::vector<std::array<int, 4>>{{12, 8, 41, 9}, {3, 20, 4, 21}}));
    EXPECT_TRUE(pictureChanges(after, 0, after, 1).rows.empty());

    // The cursor: where it was and where it is; its blink phase alone.
    before.cursorVisible = after.cursorVisible = true;
    before.cursorColumn = 5, before.cursorRow = 2;
    Frame moved = before;
    moved.cursorColumn = 6;
    EXPECT_EQ(rects(pictureChanges(before, 0, moved, 1)),
              (std::vector<std::array<int, 4>>{{4, 1, 6, 2}}));
    EXPECT_EQ(rects(pictureChanges(before, 7, before, 8)),
              (std::vector<std::array<int, 4>>{{4, 1, 5, 2}}));
    EXPECT_TRUE(pictureChanges(before, 8, before, 15).rows.empty());

    // Blinking characters at the character phase.
    Frame blinking = textFrame();
    put(blinking, 70, 24, '*', 0x87);
    EXPECT_TRUE(pictureChanges(blinking, 0, blinking, 15).rows.empty());
    EXPECT_EQ(rects(pictureChanges(blinking, 15, blinking, 16)),
              (std::vector<std::array<int, 4>>{{70, 24, 71, 25}}));
}

// The page's one rectangle: around every change, from the first changed
// row to the last and the leftmost column to the rightmost.
TEST(PictureChanges, OneAreaAroundThemAll) {
    const Frame before = textFrame();
    Frame after = before;
    put(after, 40, 8, 'k', 0x0B);
    put(after, 3, 20, 'x', 0x07);
    const ChangedArea area = changedArea(before, 0, after, 1);
    EXPECT_TRUE(area.any);
    EXPECT_FALSE(area.whole);
    EXPECT_EQ(
        (std::array<int, 4>{area.cells.left, area.cells.top, area.cells.right, area.cells.bottom}),
        (std::array<int, 4>{3, 8, 41, 21}));
    EXPECT_FALSE(changedArea(after, 0, after, 1).any);
    Frame graphics = before;
    graphics.videoMode = EgaMode640x350;
    EXPECT_TRUE(changedArea(before, 0, graphics, 0).whole);
}

TEST(PictureChanges, OtherColoursOrModeRedrawEverything) {
    const Frame before = textFrame();
    Frame faded = before;
    faded.dac[7 * 3] = 10; // colour 7's red
    EXPECT_TRUE(pictureChanges(before, 0, faded, 0).whole);
    Frame graphics = before;
    graphics.videoMode = EgaMode640x350;
    EXPECT_TRUE(pictureChanges(before, 0, graphics, 0).whole);
    Frame bright = before;
    bright.blinkEnabled = false;
    EXPECT_TRUE(pictureChanges(before, 0, bright, 0).whole);
}

} // namespace
