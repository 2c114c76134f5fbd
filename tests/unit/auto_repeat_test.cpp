// Auto-repeat on the timer tick. Most tests play the tick themselves: the
// BIOS count moves on by one and onTimerTick of the test's own object runs,
// as timerTickEntry would run it for theMouse.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "mouse/mouse_device.h"
#include "platform/pc/bios_data.h"
#include "platform/headless/headless.h"
#include "platform/pc/mouse_driver_device.h"

namespace {

constexpr std::uint32_t pressTick = 1000;

class AutoRepeat : public ::testing::Test {
  protected:
    void SetUp() override {
        headless::reset();
        mouse.emplace();
        ticks() = pressTick;
    }

    MouseDriverDevice& driver() { return headless::pc().mouse; }
    std::uint32_t& ticks() { return headless::pc().bios.tickCount; }
    std::uint32_t stateCalls() { return driver().callCount[MouseGetState]; }

    // The hand presses `button` at the current tick: the driver sees it
    // down and its press is recorded and taken off the queue.
    void pressAndHold(std::uint8_t button, std::uint16_t pressBit) {
        driver().buttonsDown = static_cast<std::uint8_t>(driver().buttonsDown | button);
        mouse->recordEvent(pressBit, driver().buttonsDown, 0, 0, 0, 0);
        mouse->queue.pop();
    }

    // One timer tick; returns the event it queued, if any.
    std::optional<MouseEvent> tick() {
        ++ticks();
        mouse->onTimerTick();
        if (!mouse->queue.hasEvents()) {
            return std::nullopt;
        }
        return mouse->queue.pop();
    }

    // The ticks, counted from the press, on which `n` ticks queue a repeat.
    std::vector<std::uint32_t> repeatTicks(int n) {
        std::vector<std::uint32_t> at;
        for (int i = 0; i < n; ++i) {
            if (tick()) {
                at.push_back(ticks() - pressTick);
            }
        }
        return at;
    }

    std::optional<MouseDevice> mouse;
};

// With the defaults (1000 ms, then 200 ms) on 55 ms ticks: the 19th tick
// after the press (1045 ms), then every 4th (220 ms).
TEST_F(AutoRepeat, HeldLeftRepeatsAfter19TicksThenEvery4) {
    mouse->setAutoRepeat(LeftButton, 1000, 200);
    driver().x = 120;
    driver().y = 64;
    pressAndHold(LeftButton, LeftPressed);
    EXPECT_EQ(repeatTicks(40), (std::vector<std::uint32_t>{19, 23, 27, 31, 35, 39}));
    EXPECT_EQ(mouse->repeats[0].count, 6);
    EXPECT_EQ(mouse->repeats[0].lastTime, 55u * (pressTick + 39));
}

// A repeat is a press of the repeating button alone, with every button
// that is down and the keyboard bits, the position at that tick, no motion,
// and the tick's stamp.
TEST_F(AutoRepeat, RepeatEventCarriesTheStateAtItsTick) {
    mouse->setAutoRepeat(LeftButton, 0, 55);
    pressAndHold(LeftButton, LeftPressed);
    driver().buttonsDown = LeftButton | MiddleButton;
    driver().x = 200;
    driver().y = 48;
    headless::pc().bios.shiftFlags = LeftShiftDown | CtrlDown;
    const std::optional<MouseEvent> e = tick();
    ASSERT_TRUE(e);
    EXPECT_EQ(e->flags, LeftPressed);
    EXPECT_EQ(e->buttons, LeftButton | MiddleButton | 0x08 | 0x20 | 0x40);
    EXPECT_EQ(e->x, 200);
    EXPECT_EQ(e->y, 48);
    EXPECT_EQ(e->mickeysX, 0);
    EXPECT_EQ(e->mickeysY, 0);
    EXPECT_EQ(e->time, 55u * (pressTick + 1));
}

// One button a tick, left first: right waits until left is let go, and its
// delay runs from its own press.
TEST_F(AutoRepeat, WithLeftAndRightHeldOnlyLeftRepeats) {
    mouse->setAutoRepeat(LeftButton | RightButton, 1000, 200);
    pressAndHold(LeftButton, LeftPressed);
    ticks() += 5;
    pressAndHold(RightButton, RightPressed);
    for (int i = 0; i < 30; ++i) {
        const std::optional<MouseEvent> e = tick();
        if (e) {
            EXPECT_EQ(e->flags, LeftPressed);
        }
    }
    driver().buttonsDown = RightButton;
    const std::optional<MouseEvent> e = tick();
    ASSERT_TRUE(e); // 26 ticks since the right press: past its delay
    EXPECT_EQ(e->flags, RightPressed);
    EXPECT_EQ(mouse->repeats[1].count, 1);
}

TEST_F(AutoRepeat, ZeroIntervalSwitchesTheTickWorkOff) {
    mouse->setAutoRepeat(LeftButton, 0, 0);
    pressAndHold(LeftButton, LeftPressed);
    const std::uint32_t before = stateCalls();
    EXPECT_TRUE(repeatTicks(100).empty());
    EXPECT_EQ(stateCalls(), before);
}

TEST_F(AutoRepeat, WithoutRepeatMaskTheDriverIsAskedAndNothingQueued) {
    pressAndHold(LeftButton, LeftPressed);
    const std::uint32_t before = stateCalls();
    EXPECT_TRUE(repeatTicks(40).empty());
    EXPECT_EQ(stateCalls(), before + 40);
}

// A full queue stops the tick before the driver is asked; the repeat comes
// once there is room, measured from the same press.
TEST_F(AutoRepeat, FullQueueSkipsTheDriverCall) {
    mouse->setAutoRepeat(LeftButton, 1000, 200);
    pressAndHold(LeftButton, LeftPressed);
    while (!mouse->queue.isFull()) {
        mouse->queue.push(MouseMoved, 0, 0, 0, 0, 0, 0);
    }
    const std::uint32_t before = stateCalls();
    for (int i = 0; i < 25; ++i) {
        ++ticks();
        mouse->onTimerTick();
    }
    EXPECT_EQ(stateCalls(), before);
    mouse->clearQueue();
    const std::optional<MouseEvent> e = tick();
    ASSERT_TRUE(e);
    EXPECT_EQ(e->time, 55u * (pressTick + 26));
}

// The count restarts at midnight: the time since the press turns negative
// and the held button stops repeating.
TEST_F(AutoRepeat, MidnightMakesElapsedNegative) {
    mouse->setAutoRepeat(LeftButton, 0, 55);
    ticks() = ticksPerDay - 3;
    pressAndHold(LeftButton, LeftPressed);
    EXPECT_TRUE(tick());
    EXPECT_TRUE(tick());
    ticks() = 0; // the BIOS wrapped
    mouse->onTimerTick();
    EXPECT_FALSE(mouse->queue.hasEvents());
    EXPECT_TRUE(repeatTicks(200).empty());
}

// After 256 repeats the count is back at 0, so the next one waits the
// delay again.
TEST_F(AutoRepeat, After256RepeatsTheDelayComesAgain) {
    mouse->setAutoRepeat(LeftButton, 1000, 55);
    pressAndHold(LeftButton, LeftPressed);
    int repeats = 0;
    while (repeats < 256) {
        ASSERT_LT(ticks() - pressTick, 400u);
        repeats += tick() ? 1 : 0;
    }
    EXPECT_EQ(mouse->repeats[0].count, 0);
    int ticksToNext = 1;
    while (!tick()) {
        ++ticksToNext;
    }
    EXPECT_EQ(ticksToNext, 19);
}

// poll takes repeats as stamped presses: the first starts a new sequence
// (1045 ms after the press), the next, 220 ms later, makes a double click.
TEST_F(AutoRepeat, RepeatsCountAsClicks) {
    mouse->setAutoRepeat(LeftButton, 1000, 200);
    mouse->enable();
    driver().buttonsDown = LeftButton;
    mouse->recordEvent(LeftPressed, LeftButton, 0, 0, 0, 0);
    mouse->poll();
    EXPECT_EQ(mouse->clickCount(LeftButton), 1);
    std::vector<std::uint16_t> counts;
    std::vector<std::uint16_t> doubles;
    for (int i = 0; i < 27; ++i) {
        ++ticks();
        mouse->onTimerTick();
        if (mouse->queue.hasEvents()) {
            mouse->poll();
            counts.push_back(mouse->clickCount(LeftButton));
            doubles.push_back(mouse->isDoubleClick(LeftButton));
        }
    }
    EXPECT_EQ(counts, (std::vector<std::uint16_t>{1, 2, 3}));
    EXPECT_EQ(doubles, (std::vector<std::uint16_t>{0, 1, 0}));
}

// On the machine's own ticks: INT 1Ch runs the handler found before, then
// the repeat work of theMouse, which asks the driver for its state.
void countingTimerHandler();
std::vector<std::uint32_t> stateCallsSeenByPrevious;
void countingTimerHandler() {
    stateCallsSeenByPrevious.push_back(headless::pc().mouse.callCount[MouseGetState]);
}

TEST(TimerTickEntry, ChainsToThePreviousHandlerBeforeTheRepeatWork) {
    headless::reset();
    headless::pc().bios.vectors[UserTimerTick] = countingTimerHandler;
    stateCallsSeenByPrevious.clear();
    theMouse.clearQueue();
    const std::uint16_t interval = theMouse.repeatInterval;
    theMouse.repeatInterval = 200;
    {
        MouseDevice mouse;
        EXPECT_EQ(previousTimerHandler, countingTimerHandler);
        const std::uint32_t before = headless::pc().mouse.callCount[MouseGetState];
        headless::run(1000);
        ASSERT_GE(stateCallsSeenByPrevious.size(), 18u);
        for (std::size_t i = 0; i < stateCallsSeenByPrevious.size(); ++i) {
            EXPECT_EQ(stateCallsSeenByPrevious[i], before + i);
        }
        EXPECT_EQ(headless::pc().mouse.callCount[MouseGetState],
                  before + stateCallsSeenByPrevious.size());
    }
    EXPECT_EQ(headless::pc().bios.vectors[UserTimerTick], countingTimerHandler);
    theMouse.repeatInterval = interval;
}

} // namespace
