// MouseDevice over the headless machine's driver: construction and
// destruction, switching on and off, the cursor, the event routine and the
// wrappers' guards. Each test builds its own object on a fresh machine.
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "mouse/cursor_shapes.h"
#include "mouse/mouse_device.h"
#include "mouse/soft_cursor.h"
#include "platform/console.h"
#include "platform/headless/headless.h"
#include "platform/pc/bios_data.h"
#include "platform/pc/mouse_driver_device.h"

namespace {

void otherTimerHandler() {}
void someRoutine(const MouseRegisters&) {}

// The driver's event call, for an object other than theMouse.
MouseDevice* eventTarget = nullptr;
void forwardEvent(const MouseRegisters& r) {
    eventTarget->recordEvent(r.ax, r.bx, r.cx, r.dx, r.di, r.si);
}

// Bytes of any plane that are not 0: the software cursor drawn somewhere.
int drawnBytes() {
    int n = 0;
    for (const auto& plane : headless::pc().vga.ega.planes) {
        for (std::uint8_t b : plane) {
            n += b != 0;
        }
    }
    return n;
}

// Bytes not 0 in the window of a 15-pixel cursor with its hot spot at (x, y).
int drawnBytesNear(int x, int y) {
    int n = 0;
    for (const auto& plane : headless::pc().vga.ega.planes) {
        for (int row = y - 7; row <= y + 7; ++row) {
            for (int col = (x - 7) / 8; col <= (x - 7) / 8 + 2; ++col) {
                n += plane[row * 80 + col] != 0;
            }
        }
    }
    return n;
}

class MouseDeviceTest : public ::testing::Test {
  protected:
    void start(const MachineConfig& config = {}) {
        headless::Options options;
        options.machine = config;
        headless::reset(options);
    }
    void SetUp() override { start(); }

    MouseDriverDevice& driver() { return headless::pc().mouse; }
    std::uint32_t calls(MouseFunction f) { return driver().callCount[f]; }
    std::uint32_t allCalls() {
        std::uint32_t n = 0;
        for (std::uint32_t c : driver().callCount) {
            n += c;
        }
        return n;
    }
    InterruptRoutine tickVector() { return headless::pc().bios.vectors[UserTimerTick]; }

    std::optional<MouseDevice> mouse;
};

TEST_F(MouseDeviceTest, WithoutDriverTheObjectIsInertAndTheVectorsStayAlone) {
    MachineConfig config;
    config.mouseDriverLoaded = false;
    start(config);
    headless::pc().bios.vectors[UserTimerTick] = otherTimerHandler;
    mouse.emplace();
    const std::uint32_t callsAfterConstruction = allCalls();

    EXPECT_EQ(mouse->installed, 0);
    EXPECT_EQ(mouse->mouseType, 0);
    EXPECT_EQ(mouse->versionMajor, 0);
    mouse->setHandler(0xFF, someRoutine);
    mouse->enable();
    mouse->show();
    mouse->setRowRange(0, 100);
    mouse->setPosition(8, 8);
    EXPECT_EQ(mouse->getPage(), 0);
    EXPECT_EQ(mouse->enabled, 0);
    EXPECT_EQ(mouse->visible, 0);
    EXPECT_EQ(mouse->handler.eventMask, 0);
    EXPECT_EQ(mouse->handlerInstalled, 0);
    EXPECT_EQ(allCalls(), callsAfterConstruction);
    EXPECT_EQ(tickVector(), otherTimerHandler);

    mouse.reset();
    EXPECT_EQ(allCalls(), callsAfterConstruction);
    EXPECT_EQ(tickVector(), otherTimerHandler);
}

TEST_F(MouseDeviceTest, ConstructionReadsTheDriverAndHooksTheTimerTick) {
    MachineConfig config;
    config.mouseType = SerialMouse;
    config.mouseButtons = 2;
    start(config);
    headless::pc().bios.vectors[UserTimerTick] = otherTimerHandler;
    mouse.emplace();

    EXPECT_EQ(mouse->installed, 1);
    EXPECT_EQ(mouse->buttonCount, 2);
    EXPECT_EQ(mouse->mouseType, SerialMouse);
    EXPECT_EQ(mouse->versionMajor, driver().versionMajor);
    EXPECT_EQ(mouse->versionMinor, driver().versionMinor);
    EXPECT_EQ(mouse->irq, driver().irq);
    EXPECT_EQ(mouse->enabled, 0);
    EXPECT_EQ(mouse->visible, 0);
    EXPECT_EQ(mouse->doubleClickTime, 250);
    EXPECT_EQ(mouse->repeatDelay, 1000);
    EXPECT_EQ(mouse->repeatInterval, 200);
    EXPECT_EQ(mouse->repeatMask, 0);
    EXPECT_EQ(mouse->savedHandler.eventMask, 0);
    EXPECT_EQ(driver().routine, nullptr);
    EXPECT_EQ(previousTimerHandler, otherTimerHandler);
    EXPECT_EQ(tickVector(), timerTickEntry);
}

// An earlier program's routine is taken out of the driver at construction
// and given back, with its mask, at destruction; the tick vector goes back
// to what it was. With no routine found, the driver is left holding none.
TEST_F(MouseDeviceTest, DestructionGivesBackWhatTheDriverAndTheTickHeld) {
    for (std::uint8_t resident : {std::uint8_t{0x1E}, std::uint8_t{0}}) {
        SCOPED_TRACE(resident);
        MachineConfig config;
        config.preinstalledRoutineMask = resident;
        start(config);
        const MouseEventRoutine routineBefore = driver().routine;
        headless::pc().bios.vectors[UserTimerTick] = otherTimerHandler;
        mouse.emplace();
        EXPECT_EQ(mouse->savedHandler.eventMask, resident);
        EXPECT_EQ(mouse->savedHandler.routine, routineBefore);
        EXPECT_EQ(driver().routine, nullptr);
        mouse->setHandler(0xFF, driverEventEntry);
        mouse->enable();
        mouse->show();

        mouse.reset();
        EXPECT_EQ(driver().eventMask, resident);
        EXPECT_EQ(driver().routine, routineBefore);
        EXPECT_FALSE(driver().cursorShown());
        EXPECT_EQ(tickVector(), otherTimerHandler);
    }
}

TEST_F(MouseDeviceTest, SetHandlerOnADisabledObjectInstallsAtOnceAndEmptiesTheQueue) {
    mouse.emplace();
    mouse->queue.push(LeftPressed, 1, 0, 0, 0, 0, 55);
    mouse->setHandler(0x7E, someRoutine);
    EXPECT_EQ(mouse->enabled, 0);
    EXPECT_EQ(mouse->handlerInstalled, 1);
    EXPECT_EQ(driver().eventMask, 0x7E);
    EXPECT_EQ(driver().routine, someRoutine);
    EXPECT_FALSE(mouse->queue.hasEvents());

    const std::uint32_t swaps = calls(MouseSwapEventRoutine);
    mouse->enable();
    EXPECT_EQ(mouse->enabled, 1);
    EXPECT_EQ(calls(MouseSwapEventRoutine), swaps);
}

TEST_F(MouseDeviceTest, EnableInstallsAStoredHandlerOnceAndAnEmptyOneNever) {
    mouse.emplace();
    mouse->enable();
    EXPECT_EQ(mouse->enabled, 1);
    EXPECT_EQ(mouse->handlerInstalled, 0);
    EXPECT_EQ(driver().routine, nullptr);
    mouse->enable();
    EXPECT_EQ(mouse->handlerInstalled, 0);

    // A disable keeps the handler, so the next enable gives it back.
    mouse->setHandler(0xFF, someRoutine);
    mouse->disable();
    EXPECT_EQ(driver().routine, nullptr);
    mouse->enable();
    EXPECT_EQ(driver().routine, someRoutine);
    EXPECT_EQ(driver().eventMask, 0xFF);
}

// The driver keeps its own show counter; this object calls it only when
// `visible` changes, so the driver never sees two shows or two hides in a
// row.
TEST_F(MouseDeviceTest, ShowAndHideCallTheDriverOnlyWhenVisibilityChanges) {
    mouse.emplace();
    mouse->show(); // disabled: nothing
    EXPECT_EQ(mouse->visible, 0);
    EXPECT_EQ(calls(MouseShowCursor), 0u);

    mouse->enable();
    mouse->hide(); // not shown: nothing
    mouse->show();
    mouse->show();
    EXPECT_EQ(calls(MouseHideCursor), 0u);
    EXPECT_EQ(calls(MouseShowCursor), 1u);
    EXPECT_TRUE(driver().cursorShown());
    mouse->hide();
    mouse->hide();
    EXPECT_EQ(calls(MouseHideCursor), 1u);
    EXPECT_FALSE(driver().cursorShown());

    mouse->show();
    mouse->disable();
    EXPECT_EQ(mouse->visible, 0);
    EXPECT_FALSE(driver().cursorShown());
    mouse->disable(); // already off: does not hide again
    EXPECT_EQ(calls(MouseHideCursor), 2u);
}

TEST_F(MouseDeviceTest, DisableTakesTheRoutineOutClearsClicksAndKeepsTheHandler) {
    mouse.emplace();
    mouse->enable();
    for (ButtonTiming& c : mouse->clicks) {
        c.count = 2;
    }
    // No routine installed: the click counts stay.
    mouse->disable();
    EXPECT_EQ(mouse->clicks[0].count, 2);

    mouse->setHandler(0xFF, someRoutine);
    mouse->enable();
    mouse->show();
    mouse->queue.push(LeftReleased, 0, 0, 0, 0, 0, 0);
    mouse->disable();
    EXPECT_EQ(driver().routine, nullptr);
    EXPECT_EQ(driver().eventMask, 0);
    EXPECT_EQ(mouse->handlerInstalled, 0);
    EXPECT_FALSE(mouse->queue.hasEvents());
    for (const ButtonTiming& c : mouse->clicks) {
        EXPECT_EQ(c.count, 0);
    }
    EXPECT_FALSE(driver().cursorShown());
    EXPECT_EQ(mouse->handler.eventMask, 0xFF);
    EXPECT_EQ(mouse->handler.routine, someRoutine);
}

// Which wrappers act on a disabled object: those that need only a driver.
TEST_F(MouseDeviceTest, WrappersNeedingEnabledDoNothingOnADisabledObject) {
    struct Case {
        const char* name;
        MouseFunction function;
        std::function<void(MouseDevice&)> call;
        bool actsWhenDisabled;
    };
    const Case cases[] = {
        {"setPosition", MouseSetPosition, [](MouseDevice& m) { m.setPosition(16, 16); }, false},
        {"readState", MouseGetState, [](MouseDevice& m) { m.readState(); }, false},
        {"readMotion", MouseReadMotion, [](MouseDevice& m) { m.readMotion(); }, false},
        {"setColumnRange", MouseSetColumnRange, [](MouseDevice& m) { m.setColumnRange(8, 80); },
         true},
        {"setRowRange", MouseSetRowRange, [](MouseDevice& m) { m.setRowRange(0, 199); }, true},
        {"getPage", MouseGetPage, [](MouseDevice& m) { m.getPage(); }, true},
        {"setPage", MouseSetPage, [](MouseDevice& m) { m.setPage(0); }, true},
        {"setRatio", MouseSetRatio, [](MouseDevice& m) { m.setRatio(8, 16); }, true},
        {"setDoubleSpeed", MouseSetDoubleSpeed, [](MouseDevice& m) { m.setDoubleSpeed(64); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start();
        mouse.emplace();
        c.call(*mouse);
        EXPECT_EQ(calls(c.function), c.actsWhenDisabled ? 1u : 0u);
        mouse->enable();
        c.call(*mouse);
        EXPECT_EQ(calls(c.function), c.actsWhenDisabled ? 2u : 1u);
    }
}

TEST_F(MouseDeviceTest, WrappersPassTheirArgumentsToTheDriver) {
    mouse.emplace();
    mouse->enable();
    mouse->setRange(16, 400, 8, 120);
    EXPECT_EQ(driver().minX, 16);
    EXPECT_EQ(driver().maxX, 400);
    EXPECT_EQ(driver().minY, 8);
    EXPECT_EQ(driver().maxY, 120);
    mouse->setPosition(40, 64);
    EXPECT_EQ(driver().x, 40);
    EXPECT_EQ(driver().y, 64);
    mouse->setPage(1);
    EXPECT_EQ(mouse->getPage(), 1);
    mouse->setRatio(4, 12);
    EXPECT_EQ(driver().mickeysPer8X, 4);
    EXPECT_EQ(driver().mickeysPer8Y, 12);
    mouse->setDoubleSpeed(99);
    EXPECT_EQ(driver().doubleSpeedThreshold, 99);
}

TEST_F(MouseDeviceTest, ReadStateAndReadMotionFillOnlyTheirFields) {
    mouse.emplace();
    mouse->enable();
    mouse->current = {LeftReleased, 0, 0, 0, 3, 4, 550};
    driver().buttonsDown = RightButton;
    driver().x = 48;
    driver().y = 24;
    mouse->readState();
    EXPECT_EQ(mouse->current.buttons, RightButton);
    EXPECT_EQ(mouse->current.x, 48);
    EXPECT_EQ(mouse->current.y, 24);
    EXPECT_EQ(mouse->current.flags, LeftReleased);
    EXPECT_EQ(mouse->current.mickeysX, 3);
    EXPECT_EQ(mouse->current.mickeysY, 4);
    EXPECT_EQ(mouse->current.time, 550u);

    driver().mickeyX = -7;
    driver().mickeyY = 9;
    mouse->readMotion();
    EXPECT_EQ(mouse->current.mickeysX, -7);
    EXPECT_EQ(mouse->current.mickeysY, 9);
    EXPECT_EQ(mouse->current.x, 48);
}

// The software cursor is drawn by show and taken away by hide, without the
// driver's cursor; with no position taken yet neither draws.
TEST_F(MouseDeviceTest, SoftCursorShowAndHideDrawOnlyOnceAPositionIsKnown) {
    mouse.emplace();
    mouse->enable();
    mouse->softCursor = &softCrossHairCursor;
    mouse->softCursorActive = 1;
    softCursorX = softCursorY = -1;
    mouse->show();
    EXPECT_EQ(mouse->visible, 1);
    EXPECT_EQ(drawnBytes(), 0);
    mouse->hide();
    EXPECT_EQ(mouse->visible, 0);
    EXPECT_EQ(drawnBytes(), 0);

    softCursorX = 100;
    softCursorY = 50;
    mouse->show();
    EXPECT_GT(drawnBytes(), 0);
    mouse->hide();
    EXPECT_EQ(drawnBytes(), 0);
    EXPECT_EQ(calls(MouseShowCursor), 0u);
    EXPECT_EQ(calls(MouseHideCursor), 0u);
}

// A movement that arrives while show draws is held until the drawing is
// done and `visible` is set, and then moves the cursor: nothing is left at
// the first place.
TEST_F(MouseDeviceTest, MovementDuringShowWaitsAndThenMovesTheCursor) {
    mouse.emplace();
    eventTarget = &*mouse;
    mouse->softCursor = &softCrossHairCursor;
    mouse->softCursorActive = 1;
    mouse->setHandler(0x7E, forwardEvent);
    mouse->enable();
    softCursorX = 100;
    softCursorY = 50;
    saveUnder(softCrossHairCursor); // the window the first move restores
    headless::mouseTo(400, 120);
    mouse->show();
    EXPECT_EQ(softCursorX, 100); // not yet delivered
    consoleSetAttr(0x07);        // a safe point
    EXPECT_EQ(softCursorX, 400);
    EXPECT_EQ(drawnBytesNear(100, 50), 0);
    EXPECT_GT(drawnBytesNear(400, 120), 0);
    EXPECT_FALSE(mouse->queue.hasEvents()); // the handler asked for no movement
    mouse->disable();
    EXPECT_EQ(drawnBytes(), 0);
    mouse->softCursorActive = 0;
}

// setHandlerSpec copies the spec whether or not a driver answered.
TEST_F(MouseDeviceTest, SetHandlerSpecCopiesTheSpecEvenWithoutDriver) {
    MachineConfig config;
    config.mouseDriverLoaded = false;
    start(config);
    mouse.emplace();
    mouse->setHandlerSpec(clickHandlerSpec);
    EXPECT_EQ(mouse->handler.eventMask, 0x7E);
    EXPECT_EQ(mouse->handler.routine, driverEventEntry);
    EXPECT_EQ(mouse->handlerInstalled, 0);
}

TEST_F(MouseDeviceTest, SetGlobalHandlerInstallsOnTheMouse) {
    theMouse.softCursorActive = 0; // whatever an earlier test left in the global object
    const HandlerSpec before = theMouse.handler;
    const std::uint8_t wasInstalled = theMouse.handlerInstalled;
    setGlobalHandler(clickHandlerSpec);
    EXPECT_EQ(theMouse.handler.eventMask, 0x7E);
    EXPECT_EQ(driver().eventMask, 0x7E);
    EXPECT_EQ(driver().routine, driverEventEntry);
    theMouse.removeHandler();
    theMouse.handler = before;
    theMouse.handlerInstalled = wasInstalled;
}

} // namespace
