// INT 33h on the headless machine: each function's answer and its effect,
// and the event call.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "platform/console.h"
#include "platform/headless/headless.h"
#include "platform/mouse_driver.h"
#include "platform/video.h"

namespace {

MouseRegisters call(std::uint16_t ax, std::uint16_t bx = 0, std::uint16_t cx = 0,
                    std::uint16_t dx = 0) {
    MouseRegisters r;
    r.ax = ax;
    r.bx = bx;
    r.cx = cx;
    r.dx = dx;
    int33(r);
    return r;
}

std::vector<MouseRegisters> calls;
void record(const MouseRegisters& r) {
    calls.push_back(r);
}

class MouseDriver : public ::testing::Test {
  protected:
    void SetUp() override {
        headless::reset();
        calls.clear();
        call(MouseReset);
    }
    MouseDriverDevice& driver() { return headless::pc().mouse; }
    void deliver() { consoleSetAttr(7); } // any platform call is a safe point
};

TEST_F(MouseDriver, ResetAnswersPresentAndRestoresDefaults) {
    call(MouseShowCursor);
    call(MouseSetColumnRange, 0, 8, 100);
    const MouseRegisters r = call(MouseReset);
    EXPECT_EQ(r.ax, 0xFFFF);
    EXPECT_EQ(r.bx, 3);
    EXPECT_FALSE(driver().cursorShown());
    EXPECT_EQ(driver().hideCounter, 1);
    EXPECT_EQ(driver().maxX, 639);
    EXPECT_EQ(driver().maxY, 199);
    const MouseRegisters state = call(MouseGetState);
    EXPECT_EQ(state.cx, 320);
    EXPECT_EQ(state.dx, 96);
    EXPECT_EQ(driver().screenMask, 0x77FF);
    EXPECT_EQ(driver().cursorMask, 0x7700);
    EXPECT_EQ(call(MouseGetPage).bx, 0);
}

TEST(MouseDriverAbsent, ResetLeavesAxZeroAndNothingChanges) {
    headless::Options options;
    options.machine.mouseDriverLoaded = false;
    headless::reset(options);
    EXPECT_EQ(call(MouseReset).ax, 0);
    EXPECT_EQ(call(MouseSoftwareReset).ax, MouseSoftwareReset); // the IRET leaves AX as it came
    const MouseRegisters v = call(MouseGetVersion, 0x1234, 0x5678);
    EXPECT_EQ(v.bx, 0x1234);
    EXPECT_EQ(v.cx, 0x5678);
}

TEST_F(MouseDriver, ShowAndHideCount) {
    call(MouseHideCursor);
    call(MouseShowCursor);
    EXPECT_FALSE(driver().cursorShown()); // one hide still outstanding
    call(MouseShowCursor);
    EXPECT_TRUE(driver().cursorShown());
    call(MouseShowCursor); // the counter does not go past shown
    call(MouseHideCursor);
    EXPECT_FALSE(driver().cursorShown());
}

// In text mode the position is snapped to its cell first and then kept
// inside the ranges, so a range that does not begin on a cell still holds.
TEST_F(MouseDriver, PositionIsSnappedToItsCellThenKeptInsideTheRanges) {
    struct Case {
        const char* name;
        std::uint16_t lo, hi, set, expected;
    } cases[] = {
        {"inside, snapped down", 100, 200, 131, 128},
        {"above the range", 100, 200, 500, 200},
        {"below a range starting on a cell", 16, 180, 3, 16},
        {"below a range starting inside a cell", 20, 180, 3, 20},
        {"above a range ending inside a cell", 0, 100, 300, 100},
        {"range given the wrong way round", 180, 20, 3, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        call(MouseSetColumnRange, 0, c.lo, c.hi);
        call(MouseSetRowRange, 0, c.lo, c.hi);
        call(MouseSetPosition, 0, c.set, c.set);
        const MouseRegisters s = call(MouseGetState);
        EXPECT_EQ(s.cx, c.expected);
        EXPECT_EQ(s.dx, c.expected);
    }
}

TEST_F(MouseDriver, GraphicsModePositionIsNotSnapped) {
    setVideoMode(EgaMode640x350);
    call(MouseReset);
    call(MouseSetPosition, 0, 131, 77);
    const MouseRegisters s = call(MouseGetState);
    EXPECT_EQ(s.cx, 131);
    EXPECT_EQ(s.dx, 77);
}

TEST_F(MouseDriver, PressAndReleaseCountersAreClearedByTheRead) {
    headless::mouseToCell(10, 3);
    headless::press(LeftButton);
    headless::release(LeftButton);
    headless::mouseToCell(20, 4);
    headless::press(LeftButton);
    headless::press(RightButton);
    deliver();
    MouseRegisters p = call(MouseGetPresses, 0);
    EXPECT_EQ(p.ax, LeftButton | RightButton);
    EXPECT_EQ(p.bx, 2);
    EXPECT_EQ(p.cx, 152);
    EXPECT_EQ(p.dx, 24);
    EXPECT_EQ(call(MouseGetPresses, 0).bx, 0);
    const MouseRegisters r = call(MouseGetReleases, 0);
    EXPECT_EQ(r.bx, 1);
    EXPECT_EQ(r.cx, 72);
    EXPECT_EQ(r.dx, 16);
    EXPECT_EQ(call(MouseGetPresses, 1).bx, 1);
}

TEST_F(MouseDriver, MotionCountersInMickeysAreClearedByTheRead) {
    headless::mouseTo(320 + 16, 96 + 8);
    deliver();
    MouseRegisters m = call(MouseReadMotion);
    EXPECT_EQ(static_cast<std::int16_t>(m.cx), 16);
    EXPECT_EQ(static_cast<std::int16_t>(m.dx), 16); // 16 mickeys per 8 rows
    m = call(MouseReadMotion);
    EXPECT_EQ(m.cx, 0);
    EXPECT_EQ(m.dx, 0);
}

// At 3 mickeys per 8 pixels one pixel is 3/8 of a mickey: the parts add up
// across moves and across reads instead of being dropped at each move.
TEST_F(MouseDriver, MotionCountersCarryFractionsOfAMickey) {
    call(MouseSetRatio, 0, 3, 3);
    for (int step = 1; step <= 4; ++step) {
        headless::mouseTo(320 + step, 96 - step);
    }
    deliver();
    MouseRegisters m = call(MouseReadMotion);
    EXPECT_EQ(static_cast<std::int16_t>(m.cx), 1); // 12/8: one whole, 4/8 kept
    EXPECT_EQ(static_cast<std::int16_t>(m.dx), -1);
    for (int step = 5; step <= 8; ++step) {
        headless::mouseTo(320 + step, 96 - step);
    }
    deliver();
    m = call(MouseReadMotion);
    EXPECT_EQ(static_cast<std::int16_t>(m.cx), 2); // 3 mickeys for the 8 pixels in all
    EXPECT_EQ(static_cast<std::int16_t>(m.dx), -2);
    // Back to the start: the same 3 mickeys the other way, nothing left over.
    for (int step = 7; step >= 0; --step) {
        headless::mouseTo(320 + step, 96 - step);
    }
    deliver();
    m = call(MouseReadMotion);
    EXPECT_EQ(static_cast<std::int16_t>(m.cx), -3);
    EXPECT_EQ(static_cast<std::int16_t>(m.dx), 3);
}

// A button number the driver does not have: zeros, and the left button's
// counts are still there afterwards.
TEST_F(MouseDriver, PressesAndReleasesOfAnUnknownButtonAnswerZerosAndClearNothing) {
    headless::mouseToCell(10, 3);
    headless::press(LeftButton);
    headless::release(LeftButton);
    headless::press(LeftButton);
    deliver();
    for (std::uint16_t function : {MouseGetPresses, MouseGetReleases}) {
        for (std::uint16_t button : {3, 4, 0x8000, 0xFFFF}) {
            SCOPED_TRACE(testing::Message() << "function " << function << " button " << button);
            const MouseRegisters r = call(function, button, 0x1111, 0x2222);
            EXPECT_EQ(r.ax, LeftButton); // the buttons down, whatever the number
            EXPECT_EQ(r.bx, 0);
            EXPECT_EQ(r.cx, 0);
            EXPECT_EQ(r.dx, 0);
        }
    }
    EXPECT_EQ(call(MouseGetPresses, 0).bx, 2);
    EXPECT_EQ(call(MouseGetReleases, 0).bx, 1);
}

TEST_F(MouseDriver, SoftwareResetAnswersAsResetAndRestoresDefaults) {
    MouseRegisters r;
    r.ax = MouseSwapEventRoutine;
    r.cx = 0x7E;
    r.esDxRoutine = record;
    int33(r);
    call(MouseShowCursor);
    call(MouseSetColumnRange, 0, 8, 100);
    const MouseRegisters reset = call(MouseSoftwareReset);
    EXPECT_EQ(reset.ax, 0xFFFF);
    EXPECT_EQ(reset.bx, 3);
    EXPECT_FALSE(driver().cursorShown());
    EXPECT_EQ(driver().maxX, 639);
    EXPECT_EQ(driver().routine, nullptr);
    EXPECT_EQ(driver().eventMask, 0);
}

// 0Ch installs as 14h does but gives nothing back: CX and ES:DX stay.
TEST_F(MouseDriver, OlderEventRoutineCallInstallsWithoutTheSwap) {
    MouseRegisters r;
    r.ax = MouseSetEventRoutine;
    r.cx = LeftPressed;
    r.esDxRoutine = record;
    int33(r);
    EXPECT_EQ(r.cx, LeftPressed);
    EXPECT_EQ(r.esDxRoutine, record);
    headless::press(LeftButton);
    deliver();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].ax, LeftPressed);
    // Replaced by the next 0Ch, and a 14h then gives back the last one.
    MouseRegisters none;
    none.ax = MouseSetEventRoutine;
    int33(none);
    MouseRegisters swap;
    swap.ax = MouseSwapEventRoutine;
    int33(swap);
    EXPECT_EQ(swap.cx, 0);
    EXPECT_EQ(swap.esDxRoutine, nullptr);
}

// The functions beyond the program's own answer what a real driver does;
// one the driver lacks leaves every register as it came.
TEST_F(MouseDriver, FurtherFunctionsAnswerAsARealDriver) {
    call(MouseSetSensitivity, 30, 40, 60);
    const MouseRegisters sensitivity = call(MouseGetSensitivity);
    EXPECT_EQ(sensitivity.bx, 30);
    EXPECT_EQ(sensitivity.cx, 40);
    EXPECT_EQ(sensitivity.dx, 60);
    EXPECT_EQ(call(MouseGetLanguage, 0x55).bx, 0);
    const MouseRegisters maximum = call(MouseGetMaximumCoordinates, 0x55);
    EXPECT_EQ(maximum.bx, 0);
    EXPECT_EQ(maximum.cx, 639);
    EXPECT_EQ(maximum.dx, 199);
    const MouseRegisters hidden = call(MouseGetCursorHotSpot);
    EXPECT_EQ(static_cast<std::int16_t>(hidden.ax), -1); // hidden once since the reset
    EXPECT_EQ(hidden.dx, Ps2Mouse);
    call(MouseShowCursor);
    EXPECT_EQ(call(MouseGetCursorHotSpot).ax, 0);
    const MouseRegisters unknown = call(0x35, 0x1234, 0x5678, 0x9ABC);
    EXPECT_EQ(unknown.ax, 0x35);
    EXPECT_EQ(unknown.bx, 0x1234);
    EXPECT_EQ(unknown.cx, 0x5678);
    EXPECT_EQ(unknown.dx, 0x9ABC);
}

TEST_F(MouseDriver, SwapReturnsThePreviousRoutineAndMask) {
    MouseRegisters r;
    r.ax = MouseSwapEventRoutine;
    r.cx = 0x7E;
    r.esDxRoutine = record;
    int33(r);
    EXPECT_EQ(r.cx, 0);
    EXPECT_EQ(r.esDxRoutine, nullptr);
    MouseRegisters back;
    back.ax = MouseSwapEventRoutine;
    int33(back);
    EXPECT_EQ(back.cx, 0x7E);
    EXPECT_EQ(back.esDxRoutine, record);
}

TEST_F(MouseDriver, EventRoutineGetsTheRegistersOnlyForItsMask) {
    MouseRegisters r;
    r.ax = MouseSwapEventRoutine;
    r.cx = LeftPressed | LeftReleased | MouseMoved;
    r.esDxRoutine = record;
    int33(r);
    headless::mouseToCell(5, 6);   // moved
    headless::press(RightButton);  // not in the mask
    headless::press(LeftButton);   // pressed
    headless::release(LeftButton); // released
    deliver();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].ax, MouseMoved);
    EXPECT_EQ(calls[0].cx, 32);
    EXPECT_EQ(calls[0].dx, 40);
    EXPECT_EQ(static_cast<std::int16_t>(calls[0].di), -288);
    EXPECT_EQ(static_cast<std::int16_t>(calls[0].si), -112);
    EXPECT_EQ(calls[1].ax, LeftPressed);
    EXPECT_EQ(calls[1].bx, LeftButton | RightButton);
    EXPECT_EQ(calls[2].ax, LeftReleased);
    EXPECT_EQ(calls[2].bx, RightButton);
}

TEST_F(MouseDriver, VersionTypeAndPage) {
    const MouseRegisters v = call(MouseGetVersion);
    EXPECT_EQ(v.cx >> 8, Ps2Mouse);
    EXPECT_EQ(v.cx & 0xFF, 0); // PS/2 mice have no IRQ of their own to report
    EXPECT_GT(v.bx >> 8, 0);
    call(MouseSetPage, 0, 1);
    EXPECT_EQ(call(MouseGetPage).bx, 0);
    MouseRegisters p;
    p.ax = MouseSetPage;
    p.bx = 1;
    int33(p);
    EXPECT_EQ(call(MouseGetPage).bx, 1);
}

TEST_F(MouseDriver, TextCursorIsComposedAsAndXorWithoutTouchingTextMemory) {
    consoleGoto(41, 13);
    consoleSetAttr(0x1E);
    consolePrint("A");
    call(MouseSetPosition, 0, 320, 96);
    call(MouseShowCursor);
    const Frame f = headless::pc().compose();
    const int i = (12 * 80 + 40) * 2;
    EXPECT_EQ(f.cells[i], 'A');
    EXPECT_EQ(f.cells[i + 1], (0x1E & 0x77) ^ 0x77);
    EXPECT_EQ(headless::pc().text.attribute(41, 13), 0x1E);
    call(MouseSetTextCursor, 0, 0x0000, 0x0E0F);
    EXPECT_EQ(headless::pc().compose().cells[i], 0x0F);
}

// 12h answers FFFFh in AX and takes its hot spot as signed bytes.
TEST_F(MouseDriver, GraphicsCursorsStandardAndLarge) {
    std::uint16_t masks[2 * 3 * 9] = {};
    MouseRegisters r;
    r.ax = MouseSetLargeGraphicsCursor;
    r.bx = 19 | (3 << 8);
    r.cx = 0xFC | (9 << 8); // -4
    r.esDxData = masks;
    int33(r);
    EXPECT_EQ(r.ax, 0xFFFF);
    EXPECT_EQ(driver().hotX, 19);
    EXPECT_EQ(driver().hotY, -4);
    EXPECT_EQ(driver().graphicsWordsPerRow, 3);
    EXPECT_EQ(driver().graphicsRows, 9);
    EXPECT_EQ(driver().graphicsMasks.size(), 54u);
    std::uint16_t standard[32] = {};
    MouseRegisters s;
    s.ax = MouseSetGraphicsCursor;
    s.bx = 1;
    s.cx = 2;
    s.esDxData = standard;
    int33(s);
    EXPECT_EQ(driver().graphicsMasks.size(), 32u);
    EXPECT_EQ(driver().hotY, 2);
}

// 13h: DX mickeys a second; 0 asks for the default, 64.
TEST_F(MouseDriver, DoubleSpeedThresholdZeroMeansTheDefault) {
    for (const auto& [dx, threshold] :
         {std::pair<std::uint16_t, std::uint16_t>{200, 200}, {0, 64}, {1, 1}}) {
        SCOPED_TRACE(dx);
        const MouseRegisters r = call(MouseSetDoubleSpeed, 0, 0, dx);
        EXPECT_EQ(driver().doubleSpeedThreshold, threshold);
        EXPECT_EQ(r.ax, MouseSetDoubleSpeed); // nothing is answered
    }
}

} // namespace

// A relative mouse's reports: mickeys become pixels at the ratio of 0Fh,
// doubled above the threshold of 13h, fractions carried, kept in the range;
// in text mode the cell moves once the motion adds up to 8 pixels.
TEST(MouseDriverReports, MickeysMoveThePointerAtTheRatioAndTheDoubleSpeed) {
    constexpr std::uint64_t second = 1'000'000'000, fast = 10'000'000;
    struct Report {
        std::int32_t dx, dy;
        std::uint64_t afterNs;
    };
    struct Case {
        const char* name;
        std::uint8_t mode;
        std::uint16_t per8X, per8Y, threshold;
        std::vector<Report> reports;
        std::int32_t x, y; // from 320, 100
    };
    const Case cases[] = {
        {"slow, default ratio", EgaMode640x350, 8, 16, 64, {{8, 16, second}}, 328, 108},
        {"ratio 16 and 32", EgaMode640x350, 16, 32, 64, {{8, 16, second}}, 324, 104},
        {"fractions carried",
         EgaMode640x350,
         16,
         16,
         64,
         {{3, 3, second}, {3, -3, second}},
         323,
         100},
        // Speed is taken over the time since the report before.
        {"fast: doubled", EgaMode640x350, 8, 16, 64, {{0, 0, second}, {10, -20, fast}}, 340, 80},
        {"fast under a high threshold",
         EgaMode640x350,
         8,
         16,
         5000,
         {{0, 0, second}, {10, -20, fast}},
         330,
         90},
        {"first report after a rest", EgaMode640x350, 8, 16, 64, {{10, -20, 5 * second}}, 330, 90},
        {"clamped to the range", EgaMode640x350, 8, 8, 64, {{-900, 900, second}}, 0, 349},
        {"text mode: whole cells",
         TextMode80x25,
         8,
         8,
         64,
         {{4, 0, second}, {4, 0, second}, {3, 0, second}},
         328,
         96},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MouseDriverDevice d;
        d.configure(true, Ps2Mouse, 3);
        d.resetState(c.mode);
        if (c.mode == EgaMode640x350) {
            d.maxY = 349;
            d.y = 100;
        }
        d.mickeysPer8X = c.per8X;
        d.mickeysPer8Y = c.per8Y;
        d.doubleSpeedThreshold = c.threshold;
        std::uint64_t now = 5 * second;
        std::int32_t mickeysX = 0;
        for (const Report& r : c.reports) {
            now += r.afterNs;
            const bool motion = r.dx != 0 || r.dy != 0;
            EXPECT_EQ(d.hostReport(r.dx, r.dy, 0, now) & MouseMoved, motion ? MouseMoved : 0);
            mickeysX += r.dx;
        }
        EXPECT_EQ(d.x, c.x);
        EXPECT_EQ(d.y, c.y);
        EXPECT_EQ(d.mickeyX, mickeysX); // 0Bh counts the mouse's own mickeys
    }
}

// A report carries the buttons too: a press there is the driver's press,
// counted at the place the motion reached.
TEST(MouseDriverReports, ButtonsInAReportArePressesAtTheNewPlace) {
    MouseDriverDevice d;
    d.configure(true, Ps2Mouse, 3);
    d.resetState(EgaMode640x350);
    const std::uint8_t bits = d.hostReport(8, 0, LeftButton, 1'000'000'000);
    EXPECT_EQ(bits, MouseMoved | LeftPressed);
    EXPECT_EQ(d.counters[0].presses, 1);
    EXPECT_EQ(d.counters[0].lastPressX, 328);
    EXPECT_EQ(d.hostReport(0, 0, 0, 2'000'000'000), LeftReleased);
}
