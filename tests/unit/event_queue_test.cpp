// The event ring and the way events reach it: recordEvent's stamps, shift
// bits and repeat slots, the software cursor's branch, and driverEventEntry
// delivering into theMouse.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "mouse/cursor_shapes.h"
#include "mouse/mouse_device.h"
#include "mouse/soft_cursor.h"
#include "platform/console.h"
#include "platform/headless/headless.h"
#include "platform/pc/bios_data.h"
#include "platform/pc/mouse_driver_device.h"

namespace {

TEST(EventQueue, HoldsSevenEventsAndIndicesWrapFromSevenToZero) {
    EventQueue q;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        for (int i = 0; i < 7; ++i) {
            EXPECT_FALSE(q.isFull());
            q.push(static_cast<std::uint8_t>(i), 0, static_cast<std::uint16_t>(round), 0, 0, 0, 0);
        }
        EXPECT_TRUE(q.isFull());
        for (int i = 0; i < 7; ++i) {
            ASSERT_TRUE(q.hasEvents());
            const MouseEvent e = q.pop();
            EXPECT_EQ(e.flags, i);
            EXPECT_EQ(e.x, round);
        }
        EXPECT_FALSE(q.hasEvents());
    }
    // Three rounds of seven: both indices have passed slot 7 twice.
    EXPECT_EQ(q.head.load(), 21 % 8);
    EXPECT_EQ(q.tail.load(), 21 % 8);
}

TEST(EventQueue, PopReturnsEveryFieldAsPushed) {
    EventQueue q;
    q.push(RightPressed, 0x4A, 639, 199, -5, 12, 0xFFFFFFF0u);
    const MouseEvent e = q.pop();
    EXPECT_EQ(e.flags, RightPressed);
    EXPECT_EQ(e.buttons, 0x4A);
    EXPECT_EQ(e.x, 639);
    EXPECT_EQ(e.y, 199);
    EXPECT_EQ(e.mickeysX, -5);
    EXPECT_EQ(e.mickeysY, 12);
    EXPECT_EQ(e.time, 0xFFFFFFF0u);
    q.push(0, 0, 0, 0, 0, 0, 0);
    q.clear();
    EXPECT_FALSE(q.hasEvents());
    EXPECT_EQ(q.head.load(), 0);
    EXPECT_EQ(q.tail.load(), 0);
}

class EventCapture : public ::testing::Test {
  protected:
    void SetUp() override {
        headless::reset();
        mouse.emplace();
        bios().tickCount = 1000;
    }
    BiosData& bios() { return headless::pc().bios; }
    void press(std::uint16_t bits, std::uint16_t buttons) {
        mouse->recordEvent(bits, buttons, 80, 40, 0, 0);
    }
    std::optional<MouseDevice> mouse;
};

TEST_F(EventCapture, TheEighthEventIsDroppedWithoutStampOrRepeatReset) {
    for (int i = 0; i < 7; ++i) {
        mouse->recordEvent(MouseMoved, 0, static_cast<std::uint16_t>(8 * i), 0, 0, 0);
    }
    mouse->repeats[0] = {5, 77};
    press(LeftPressed, LeftButton);
    EXPECT_EQ(mouse->repeats[0].count, 5);
    EXPECT_EQ(mouse->repeats[0].lastTime, 77u);

    mouse->queue.pop();
    press(LeftPressed, LeftButton);
    EXPECT_EQ(mouse->repeats[0].count, 0);
    EXPECT_TRUE(mouse->queue.isFull());
    MouseEvent last{};
    while (mouse->queue.hasEvents()) {
        last = mouse->queue.pop();
    }
    EXPECT_EQ(last.flags, LeftPressed);
}

// The BIOS shift byte comes in shifted up four bits, plus bit 3 for either
// shift key; the lock and Insert bits fall off the top.
TEST_F(EventCapture, APressCarriesTheKeyboardShiftState) {
    struct Case {
        const char* name;
        std::uint8_t shift;
        std::uint8_t buttons;
    };
    const Case cases[] = {
        {"none", 0, 0x01},
        {"left shift", LeftShiftDown, 0x01 | 0x08 | 0x20},
        {"right shift", RightShiftDown, 0x01 | 0x08 | 0x10},
        {"Ctrl and Alt", CtrlDown | AltDown, 0x01 | 0x40 | 0x80},
        {"both shifts", LeftShiftDown | RightShiftDown, 0x01 | 0x08 | 0x10 | 0x20},
        {"Caps and Num Lock", CapsLockOn | NumLockOn, 0x01},
        {"Scroll Lock and Insert", ScrollLockOn | InsertOn, 0x01},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bios().shiftFlags = c.shift;
        press(LeftPressed, LeftButton);
        const MouseEvent e = mouse->queue.pop();
        EXPECT_EQ(e.buttons, c.buttons);
        EXPECT_EQ(e.time, 55u * 1000);
    }
}

TEST_F(EventCapture, ReleasesAndMovesCarryNoTimeAndNoKeyboardBits) {
    bios().shiftFlags = LeftShiftDown | CtrlDown | AltDown;
    mouse->repeats[0] = {3, 99};
    for (std::uint16_t bits : {std::uint16_t{LeftReleased}, std::uint16_t{MouseMoved},
                               std::uint16_t{RightReleased | MouseMoved}}) {
        SCOPED_TRACE(bits);
        mouse->recordEvent(bits, LeftButton, 80, 40, 0xFFFE, 3);
        const MouseEvent e = mouse->queue.pop();
        EXPECT_EQ(e.flags, bits);
        EXPECT_EQ(e.buttons, LeftButton);
        EXPECT_EQ(e.time, 0u);
        EXPECT_EQ(e.mickeysX, -2);
        EXPECT_EQ(e.mickeysY, 3);
    }
    EXPECT_EQ(mouse->repeats[0].count, 3);
    EXPECT_EQ(mouse->repeats[0].lastTime, 99u);
}

TEST_F(EventCapture, EachPressedButtonsRepeatSlotRestartsFromTheOneStamp) {
    for (ButtonTiming& r : mouse->repeats) {
        r = {9, 1};
    }
    bios().tickCount = 4321;
    press(LeftPressed | MiddlePressed | RightReleased, LeftButton | MiddleButton);
    EXPECT_EQ(mouse->repeats[0].count, 0);
    EXPECT_EQ(mouse->repeats[0].lastTime, 55u * 4321);
    EXPECT_EQ(mouse->repeats[1].count, 9);
    EXPECT_EQ(mouse->repeats[1].lastTime, 1u);
    EXPECT_EQ(mouse->repeats[2].count, 0);
    EXPECT_EQ(mouse->repeats[2].lastTime, 55u * 4321);
}

TEST_F(EventCapture, StampsAre55TimesTheTickCountInThirtyTwoBits) {
    for (std::uint32_t ticks : {0u, 1u, ticksPerDay - 1}) {
        SCOPED_TRACE(ticks);
        bios().tickCount = ticks;
        press(RightPressed, RightButton);
        EXPECT_EQ(mouse->queue.pop().time, 55u * ticks);
    }
}

TEST_F(EventCapture, ClearCurrentKeepsTheTimeAndClearQueueEmpties) {
    mouse->current = {LeftPressed, 0x29, 100, 50, -1, 1, 5500};
    mouse->clearCurrent();
    EXPECT_EQ(mouse->current.flags, 0);
    EXPECT_EQ(mouse->current.buttons, 0);
    EXPECT_EQ(mouse->current.x, 0);
    EXPECT_EQ(mouse->current.y, 0);
    EXPECT_EQ(mouse->current.mickeysX, 0);
    EXPECT_EQ(mouse->current.mickeysY, 0);
    EXPECT_EQ(mouse->current.time, 5500u);
    press(LeftPressed, LeftButton);
    mouse->clearQueue();
    EXPECT_FALSE(mouse->queue.hasEvents());
}

// With the software cursor in use the driver reports every movement; the
// cursor follows it whatever the queue does, and a handler that did not ask
// for movement gets none of those events, buttons and all.
TEST_F(EventCapture, SoftCursorFollowsMovementThatTheQueueDoesNotTake) {
    mouse->softCursor = &softCrossHairCursor;
    mouse->softCursorActive = 1;
    mouse->handler = HandlerSpec{0x7E, driverEventEntry};
    mouse->recordEvent(MouseMoved, 0, 100, 50, 0, 0);
    mouse->recordEvent(MouseMoved | LeftPressed, LeftButton, 104, 52, 0, 0);
    EXPECT_EQ(softCursorX, 104);
    EXPECT_EQ(softCursorY, 52);
    EXPECT_FALSE(mouse->queue.hasEvents());
    mouse->recordEvent(LeftReleased, 0, 104, 52, 0, 0);
    EXPECT_TRUE(mouse->queue.hasEvents());

    // A full queue drops the event but not the cursor's move.
    mouse->handler.eventMask = 0xFF;
    while (!mouse->queue.isFull()) {
        mouse->queue.push(0, 0, 0, 0, 0, 0, 0);
    }
    mouse->recordEvent(MouseMoved, 0, 200, 60, 0, 0);
    EXPECT_EQ(softCursorX, 200);
    EXPECT_EQ(softCursorY, 60);
}

// Bytes of any plane that are not 0 in rows top..top+14 and byte columns
// left..left+2: the cross-hair's window at a position.
int drawnBytesNear(int x, int y) {
    const auto& planes = headless::pc().vga.ega.planes;
    int n = 0;
    for (int p = 0; p < 4; ++p) {
        for (int row = y - 7; row <= y + 7; ++row) {
            for (int col = (x - 7) / 8; col <= (x - 7) / 8 + 2; ++col) {
                n += planes[p][row * 80 + col] != 0;
            }
        }
    }
    return n;
}

// While visible, each movement puts back the screen at the old place and
// draws at the new one.
TEST_F(EventCapture, VisibleSoftCursorIsRedrawnAtTheNewPosition) {
    mouse->softCursor = &softCrossHairCursor;
    mouse->softCursorActive = 1;
    mouse->visible = 1;
    mouse->handler = HandlerSpec{0x7E, driverEventEntry};
    // The first movement restores what the last save took: make that the
    // blank screen at the first place.
    softCursorX = 100;
    softCursorY = 50;
    saveUnder(softCrossHairCursor);

    mouse->recordEvent(MouseMoved, 0, 100, 50, 0, 0);
    EXPECT_GT(drawnBytesNear(100, 50), 0);
    mouse->recordEvent(MouseMoved, 0, 300, 200, 0, 0);
    EXPECT_EQ(drawnBytesNear(100, 50), 0);
    EXPECT_GT(drawnBytesNear(300, 200), 0);
}

// Whoever installed it, driverEventEntry records into theMouse, AX, BX, CX,
// DX as flags, buttons, x, y and DI, SI as the two motion counts.
TEST_F(EventCapture, DriverEventEntryRecordsIntoTheMouse) {
    theMouse.softCursorActive = 0; // whatever an earlier test left in the global object
    theMouse.clearQueue();
    mouse->setHandler(0xFF, driverEventEntry);
    headless::mouseTo(320 + 16, 96 + 16); // 16 mickeys per 8 pixels down, 8 across
    headless::press(LeftButton);
    consoleSetAttr(0x07); // a safe point: the input arrives
    ASSERT_TRUE(theMouse.queue.hasEvents());
    const MouseEvent moved = theMouse.queue.pop();
    EXPECT_EQ(moved.flags, MouseMoved);
    EXPECT_EQ(moved.x, 336);
    EXPECT_EQ(moved.y, 112);
    EXPECT_EQ(moved.mickeysX, 16);
    EXPECT_EQ(moved.mickeysY, 32);
    ASSERT_TRUE(theMouse.queue.hasEvents());
    const MouseEvent pressed = theMouse.queue.pop();
    EXPECT_EQ(pressed.flags, LeftPressed);
    EXPECT_EQ(pressed.buttons, LeftButton);
    EXPECT_NE(pressed.time, 0u);
    EXPECT_FALSE(mouse->queue.hasEvents());
    mouse->removeHandler();
    theMouse.clearQueue();
}

} // namespace
