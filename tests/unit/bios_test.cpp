// The tick count, the INT 1Ch chain and the vectors.
#include <gtest/gtest.h>

#include "platform/bios.h"
#include "platform/console.h"
#include "platform/headless/headless.h"

namespace {

int ticksSeen = 0;
void countTick() {
    ++ticksSeen;
}

TEST(BiosTicks, RunAt18Point2PerSecondAndRunTheUserVectorOncePerTick) {
    headless::reset();
    ticksSeen = 0;
    const std::uint32_t start = biosTickCount();
    setInterruptVector(UserTimerTick, countTick);
    delayMs(10'000);
    const std::uint32_t elapsed = biosTickCount() - start;
    EXPECT_GE(elapsed, 181u);
    EXPECT_LE(elapsed, 183u);
    EXPECT_EQ(ticksSeen, static_cast<int>(elapsed));
}

TEST(BiosTicks, CountStartsFromTheTimeOfDay) {
    headless::Options options;
    options.machine.startTimeOfDay = 3600; // 01:00
    headless::reset(options);
    EXPECT_EQ(biosTickCount(), 65543u); // 3600 s at 18.2065 a second
}

TEST(BiosTicks, CountWrapsAtMidnight) {
    headless::Options options;
    options.machine.startTimeOfDay = 86400.0 - 0.1;
    headless::reset(options);
    EXPECT_GE(biosTickCount(), ticksPerDay - 2);
    delayMs(300);
    EXPECT_LT(biosTickCount(), 6u);
    EXPECT_EQ(headless::pc().bios.midnightFlag, 1);
}

// With only the BIOS's own handler on INT 1Ch a wait for a key does not end
// for ticks: the count is brought up to date when the key comes, past
// midnight too.
TEST(BiosTicks, CountCaughtUpAcrossMidnightAfterAWaitWithoutTicks) {
    headless::Options options;
    options.machine.startTimeOfDay = 86400.0 - 5;
    headless::reset(options);
    headless::wait(10'000);
    headless::key('x');
    EXPECT_EQ(readKey(), 'x');
    EXPECT_NEAR(static_cast<double>(biosTickCount()), 91.0, 1.0); // 5 s after midnight
    EXPECT_EQ(headless::pc().bios.midnightFlag, 1);
}

TEST(BiosVectors, StartWithTheBiosReturnAndReadBackWhatWasSet) {
    headless::reset();
    const InterruptRoutine original = getInterruptVector(UserTimerTick);
    EXPECT_NE(original, nullptr);
    setInterruptVector(UserTimerTick, countTick);
    EXPECT_EQ(getInterruptVector(UserTimerTick), countTick);
    setInterruptVector(UserTimerTick, original);
    EXPECT_EQ(getInterruptVector(UserTimerTick), original);
}

// Ticks that come while interrupts are masked set one request in the
// interrupt controller: a single interrupt at the next safe point, and the
// BIOS counts one tick, as a PC does; the ticks after it run as usual.
TEST(InterruptGuard, TicksHeldWhileMaskedAreOnePendingInterrupt) {
    headless::reset();
    ticksSeen = 0;
    setInterruptVector(UserTimerTick, countTick);
    const std::uint32_t start = biosTickCount();
    {
        InterruptGuard guard;
        headless::pc().delay(200'000'000); // about 3.6 ticks
        EXPECT_EQ(ticksSeen, 0);
        { InterruptGuard nested; }
        headless::pc().delay(100'000'000);
    }
    EXPECT_EQ(ticksSeen, 0); // nothing until a safe point
    consoleSetAttr(7);
    EXPECT_EQ(ticksSeen, 1);
    EXPECT_EQ(biosTickCount() - start, 1u);
    delayMs(1000);
    EXPECT_GE(ticksSeen, 1 + 18);
    EXPECT_LE(ticksSeen, 1 + 19);
    EXPECT_EQ(biosTickCount() - start, static_cast<std::uint32_t>(ticksSeen));
}

// A tick due before the guard began is not merged into the held one.
TEST(InterruptGuard, TickDueBeforeTheGuardIsDeliveredApart) {
    headless::reset();
    ticksSeen = 0;
    setInterruptVector(UserTimerTick, countTick);
    headless::pc().delay(headless::pc().nextTickTime() - headless::nowNs() - 1000);
    const int before = ticksSeen;
    // The machine's own time moves on without a safe point: the tick comes due.
    headless::pc().chargePortAccess();
    headless::pc().chargePortAccess();
    {
        InterruptGuard guard;
        headless::pc().delay(200'000'000);
    }
    consoleSetAttr(7);
    EXPECT_EQ(ticksSeen - before, 2);
}

TEST(ShiftFlags, ReachTheDataAreaWhenDelivered) {
    headless::reset();
    headless::shiftFlags(LeftShiftDown | CtrlDown);
    EXPECT_EQ(biosShiftFlags(), 0);
    consoleSetAttr(7);
    EXPECT_EQ(biosShiftFlags(), LeftShiftDown | CtrlDown);
}

} // namespace

namespace {

// Waits end at every tick boundary, whatever the time of day: the tick times
// and the tick count are two conversions of one clock and must agree.
TEST(BiosTicks, ShortWaitsAlwaysEndAndTicksKeepTheirRate) {
    for (double start : {0.0, 1234.5678, 43210.987654321, 86399.99}) {
        SCOPED_TRACE(start);
        headless::Options options;
        options.machine.startTimeOfDay = start;
        headless::reset(options);
        ticksSeen = 0;
        setInterruptVector(UserTimerTick, countTick);
        for (int i = 0; i < 20'000; ++i) {
            delayMs(5);
        }
        EXPECT_GE(ticksSeen, 1820);
        EXPECT_LE(ticksSeen, 1822);
    }
}

} // namespace
