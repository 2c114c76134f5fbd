// The main line's side of the mouse: poll and click counting, the button
// and rectangle queries, hideInRect.
#include <gtest/gtest.h>

#include <optional>

#include "mouse/cursor_shapes.h"
#include "mouse/mouse_device.h"
#include "platform/pc/bios_data.h"
#include "platform/headless/headless.h"
#include "platform/pc/mouse_driver_device.h"

namespace {

class Polling : public ::testing::Test {
  protected:
    void start(const MachineConfig& config = {}) {
        headless::Options options;
        options.machine = config;
        headless::reset(options);
        mouse.emplace();
        mouse->enable();
    }
    void SetUp() override { start(); }

    MouseDriverDevice& driver() { return headless::pc().mouse; }
    std::uint32_t& ticks() { return headless::pc().bios.tickCount; }

    // A press recorded at `tick` and polled at once.
    void pressAt(std::uint32_t tick, std::uint16_t bits = LeftPressed) {
        ticks() = tick;
        mouse->recordEvent(bits, 0, 0, 0, 0, 0);
        mouse->poll();
    }

    std::optional<MouseDevice> mouse;
};

TEST_F(Polling, EmptyPollClearsFlagsAndMotionAndKeepsTheRest) {
    mouse->setHandler(0xFF, driverEventEntry);
    ticks() = 100;
    mouse->recordEvent(LeftPressed | MouseMoved, LeftButton, 424, 72, 5, -6);
    mouse->poll();
    EXPECT_EQ(mouse->current.flags, LeftPressed | MouseMoved);
    EXPECT_EQ(mouse->current.mickeysX, 5);
    mouse->poll();
    EXPECT_EQ(mouse->current.flags, 0);
    EXPECT_EQ(mouse->current.mickeysX, 0);
    EXPECT_EQ(mouse->current.mickeysY, 0);
    EXPECT_EQ(mouse->current.buttons, LeftButton);
    EXPECT_EQ(mouse->current.x, 424);
    EXPECT_EQ(mouse->current.y, 72);
    EXPECT_EQ(mouse->current.time, 5500u);
    EXPECT_EQ(mouse->readPresses(LeftButton), 0);
    EXPECT_EQ(mouse->inRect(424, 72, 568, 72), 1);
}

TEST_F(Polling, PollTakesOneEventACallInOrder) {
    mouse->recordEvent(MouseMoved, 0, 8, 0, 0, 0);
    mouse->recordEvent(MouseMoved, 0, 16, 0, 0, 0);
    mouse->poll();
    EXPECT_EQ(mouse->current.x, 8);
    mouse->poll();
    EXPECT_EQ(mouse->current.x, 16);
    EXPECT_FALSE(mouse->queue.hasEvents());
}

// Two left presses `ticks` apart with a window of `window` ms: presses less
// than the window apart add to the count, the window's end itself does not.
TEST_F(Polling, SecondPressCountsOnlyInsideTheWindow) {
    struct Case {
        const char* name;
        std::uint32_t ticksApart;
        std::uint16_t window;
        std::uint8_t secondCount;
    };
    const Case cases[] = {
        {"220 ms, default window", 4, 250, 2},
        {"275 ms, default window", 5, 250, 1},
        {"220 ms, window 220", 4, 220, 1},
        {"220 ms, window 221", 4, 221, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start();
        mouse->setDoubleClickTime(c.window);
        pressAt(1000);
        EXPECT_EQ(mouse->clickCount(LeftButton), 1);
        pressAt(1000 + c.ticksApart);
        EXPECT_EQ(mouse->clickCount(LeftButton), c.secondCount);
        EXPECT_EQ(mouse->isDoubleClick(LeftButton), c.secondCount == 2 ? 1 : 0);
    }
}

// Just before midnight, then just after: the count restarted at 0, the
// stamp is earlier than the last one, and a new sequence begins.
TEST_F(Polling, PressAfterMidnightStartsANewSequence) {
    MachineConfig config;
    config.startTimeOfDay = 86400.0 - 0.1;
    start(config);
    mouse->recordEvent(LeftPressed, 0, 0, 0, 0, 0);
    mouse->poll();
    const std::uint32_t before = mouse->clicks[0].lastTime;
    headless::run(250);
    ASSERT_GT(ticks(), 0u); // a press at tick 0 would not count at all
    ASSERT_LT(ticks(), 5u);
    mouse->recordEvent(LeftPressed, 0, 0, 0, 0, 0);
    mouse->poll();
    EXPECT_LT(mouse->clicks[0].lastTime, before);
    EXPECT_EQ(mouse->clickCount(LeftButton), 1);
}

TEST_F(Polling, EachButtonCountsInItsOwnSlot) {
    pressAt(100, LeftPressed);
    pressAt(101, RightPressed);
    pressAt(102, LeftPressed);
    EXPECT_EQ(mouse->clickCount(LeftButton), 2);
    EXPECT_EQ(mouse->clickCount(RightButton), 1);
    EXPECT_EQ(mouse->clickCount(MiddleButton), 0);
    pressAt(103, LeftPressed | RightPressed);
    EXPECT_EQ(mouse->clickCount(LeftButton), 3);
    EXPECT_EQ(mouse->isDoubleClick(LeftButton), 0);
    EXPECT_EQ(mouse->clickCount(RightButton), 2);
    EXPECT_EQ(mouse->isDoubleClick(RightButton), 1);
}

TEST_F(Polling, CountWrapsAfter256PressesAndAPressAtTickZeroIsNotCounted) {
    for (int i = 0; i < 256; ++i) {
        pressAt(100 + static_cast<std::uint32_t>(i));
    }
    EXPECT_EQ(mouse->clickCount(LeftButton), 0);
    pressAt(100 + 256);
    EXPECT_EQ(mouse->clickCount(LeftButton), 1);

    // Stamped 0 like an event that is no press at all.
    pressAt(0, RightPressed);
    EXPECT_EQ(mouse->clickCount(RightButton), 0);
}

TEST_F(Polling, ResetClicksClearsTheGivenButtonsOnly) {
    pressAt(100, LeftPressed | RightPressed | MiddlePressed);
    mouse->resetClicks(LeftButton | MiddleButton);
    EXPECT_EQ(mouse->clickCount(LeftButton), 0);
    EXPECT_EQ(mouse->clickCount(RightButton), 1);
    EXPECT_EQ(mouse->clickCount(MiddleButton), 0);
    EXPECT_EQ(mouse->clicks[0].lastTime, 5500u);
}

// With the handler installed the answer is the polled event's bit for that
// button; without it the driver's counter for that button.
TEST_F(Polling, ButtonQueriesAnswerFromTheEventOrFromTheDriver) {
    mouse->setHandler(0xFF, driverEventEntry);
    mouse->recordEvent(RightPressed | MiddleReleased, RightButton, 0, 0, 0, 0);
    mouse->poll();
    EXPECT_EQ(mouse->readPresses(RightButton), RightPressed);
    EXPECT_EQ(mouse->readPresses(LeftButton), 0);
    EXPECT_EQ(mouse->readReleases(MiddleButton), MiddleReleased);
    EXPECT_EQ(mouse->readReleases(RightButton), 0);
    EXPECT_EQ(driver().callCount[MouseGetPresses], 0u);

    mouse->removeHandler();
    driver().buttonsDown = LeftButton;
    driver().counters[1] = {3, 0, 40, 48, 0, 0};
    EXPECT_EQ(mouse->readPresses(RightButton), 3);
    EXPECT_EQ(mouse->current.buttons, LeftButton);
    EXPECT_EQ(mouse->current.x, 40);
    EXPECT_EQ(mouse->current.y, 48);
    // Nothing since: the position stays where the last answer put it.
    driver().counters[1].lastPressX = 200;
    EXPECT_EQ(mouse->readPresses(RightButton), 0);
    EXPECT_EQ(mouse->current.x, 40);
    driver().counters[2] = {0, 2, 0, 0, 16, 24};
    EXPECT_EQ(mouse->readReleases(MiddleButton), 2);
    EXPECT_EQ(mouse->current.x, 16);
}

TEST_F(Polling, QueriesAnswerZeroOnADisabledObject) {
    mouse->setHandler(0xFF, driverEventEntry);
    pressAt(100, LeftPressed);
    mouse->current.x = mouse->current.y = 10;
    mouse->disable();
    mouse->recordEvent(LeftReleased, 0, 0, 0, 0, 0);
    mouse->poll();
    EXPECT_TRUE(mouse->queue.hasEvents());
    EXPECT_EQ(mouse->readPresses(LeftButton), 0);
    EXPECT_EQ(mouse->readReleases(LeftButton), 0);
    EXPECT_EQ(mouse->inRect(0, 0, 639, 199), 0);
    mouse->clicks[0].count = 2;
    EXPECT_EQ(mouse->clickCount(LeftButton), 0);
    EXPECT_EQ(mouse->isDoubleClick(LeftButton), 0);
    mouse->resetClicks(LeftButton);
    EXPECT_EQ(mouse->clicks[0].count, 2);
    EXPECT_EQ(driver().callCount[MouseGetReleases], 0u);
}

TEST_F(Polling, InRectIncludesBothBounds) {
    struct Case {
        std::uint16_t x, y;
        std::uint16_t left, top, right, bottom;
        std::uint16_t inside;
    };
    const Case cases[] = {
        {424, 72, 424, 72, 568, 72, 1}, {568, 72, 424, 72, 568, 72, 1},
        {423, 72, 424, 72, 568, 72, 0}, {569, 72, 424, 72, 568, 72, 0},
        {500, 71, 424, 72, 568, 72, 0}, {500, 73, 424, 72, 568, 72, 0},
        {30, 40, 30, 40, 30, 40, 1},    {31, 40, 30, 40, 30, 40, 0},
        {30, 40, 31, 40, 29, 40, 0},    {0, 0, 0, 0, 0xFFFF, 0xFFFF, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.x << "," << c.y << " in " << c.left << "," << c.top
                                          << "-" << c.right << "," << c.bottom);
        mouse->current.x = c.x;
        mouse->current.y = c.y;
        EXPECT_EQ(mouse->inRect(c.left, c.top, c.right, c.bottom), c.inside);
    }
}

// The cursor's image from the shape in use, hot spot included; with only a
// text cursor ever set it is the 8 by 8 cell from the position. Rectangles
// at the left and top edges of the screen.
TEST_F(Polling, HideInRectHidesWhileTheImageTouchesTheRectangle) {
    static const std::uint16_t bitmap[32] = {};
    static const GraphicsCursorShape wide(7, 7, bitmap, 15, 15, 0);
    struct Case {
        const char* name;
        const GraphicsCursorShape* shape;
        std::uint16_t x, y;
        std::uint16_t left, top, right, bottom;
        bool hidden;
    };
    const Case cases[] = {
        {"text cell right of a left strip", nullptr, 8, 100, 0, 0, 7, 199, false},
        {"text cell on a left strip", nullptr, 0, 100, 0, 0, 7, 199, true},
        {"text cell's last column on a strip", nullptr, 3, 100, 10, 0, 20, 199, true},
        {"text cell below a top strip", nullptr, 100, 8, 0, 0, 639, 7, false},
        {"text cell on a top strip", nullptr, 100, 7, 0, 0, 639, 7, true},
        {"hot spot right of a left strip", &wide, 14, 100, 0, 0, 7, 199, true},
        {"image clear of a left strip", &wide, 15, 100, 0, 0, 7, 199, false},
        {"hot spot below a top strip", &wide, 300, 14, 0, 0, 639, 7, true},
        {"image clear of a top strip", &wide, 300, 15, 0, 0, 639, 7, false},
        {"image off the left edge", &wide, 2, 100, 20, 0, 40, 199, false},
        {"image hanging off the left edge onto x 0", &wide, 3, 100, 0, 0, 0, 199, true},
        {"image hanging off the top edge onto y 0", &wide, 300, 3, 0, 0, 639, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start();
        if (c.shape) {
            mouse->setGraphicsCursor(*c.shape);
        }
        mouse->show();
        mouse->current.x = c.x;
        mouse->current.y = c.y;
        mouse->hideInRect(c.left, c.top, c.right, c.bottom);
        EXPECT_EQ(mouse->visible, c.hidden ? 0 : 1);
        EXPECT_EQ(driver().cursorShown(), !c.hidden);
        // And back when the cursor moves far away.
        mouse->current.x = 600;
        mouse->current.y = 180;
        mouse->hideInRect(c.left, c.top, c.right, c.bottom);
        EXPECT_EQ(mouse->visible, 1);
    }
}

// A text cursor chosen after a graphics one leaves the graphics shape's
// extent in force.
TEST_F(Polling, HideInRectKeepsTheLastGraphicsShapeUnderATextCursor) {
    mouse->setGraphicsCursor(crossHairCursor);
    mouse->setTextCursor(textInverseCursor);
    mouse->show();
    // The cross-hair reaches back to x 100; a text cell would start at 107.
    mouse->current.x = 100 + crossHairCursor.hotX;
    mouse->current.y = 50;
    mouse->hideInRect(0, 0, 100, 199);
    EXPECT_EQ(mouse->visible, 0);
}

} // namespace
