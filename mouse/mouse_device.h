// The program's one object over the mouse driver.
#pragma once

#include <cstdint>

#include "mouse/cursor_shapes.h"
#include "mouse/mouse_event.h"
#include "platform/bios.h"
#include "platform/mouse_driver.h"

// The driver's far call into the program, and what the object gives it.
using FarRoutine = MouseEventRoutine;

// A mask and its routine travel as a pair into the driver. A zero mask stands for nothing to
// install: enable() then installs nothing, and the destructor puts nothing back.
struct HandlerSpec {
    std::uint8_t eventMask = 0;
    FarRoutine routine = nullptr;
};

// Serves two independent records per button: the click runs that poll counts and the repeat state
// that recordEvent restarts at each press.
struct ButtonTiming {
    std::uint8_t count = 0;
    std::uint32_t lastTime = 0;
};

class MouseDevice {
  public:
    MouseDevice();
    ~MouseDevice();
    // The destructor resets the driver and puts the old timer vector back, so a copy would undo
    // the hooks while the other object still relied on them.
    MouseDevice(const MouseDevice&) = delete;
    MouseDevice& operator=(const MouseDevice&) = delete;

    void enable();
    void disable();
    void show();
    void hide();

    // Empties the queue as well, so events not yet polled are lost. It must run again whenever
    // softCursorActive changes, because the mask given to the driver depends on that flag.
    void installHandler();
    void setHandler(std::uint8_t eventMask, FarRoutine routine);
    void setHandlerSpec(const HandlerSpec& spec);
    void removeHandler();

    void setPosition(std::uint16_t x, std::uint16_t y);
    void setColumnRange(std::uint16_t min, std::uint16_t max);
    void setRowRange(std::uint16_t min, std::uint16_t max);
    void setRange(std::uint16_t minX, std::uint16_t maxX, std::uint16_t minY, std::uint16_t maxY);
    std::uint16_t getPage();
    void setPage(std::uint16_t page);
    void setRatio(std::uint16_t horizontal, std::uint16_t vertical);
    void setDoubleSpeed(std::uint16_t threshold);
    void readState();
    void readMotion();

    void setTextCursor(const TextCursorShape& shape);
    void setGraphicsCursor(const GraphicsCursorShape& shape);
    void setSoftCursor(const SoftCursorShape& shape);

    void recordEvent(std::uint16_t mask, std::uint16_t buttons, std::uint16_t x, std::uint16_t y,
                     std::uint16_t motionDi, std::uint16_t motionSi);
    void clearCurrent();
    void clearQueue();

    void poll();
    std::uint16_t readPresses(std::uint16_t mask);
    std::uint16_t readReleases(std::uint16_t mask);
    std::uint16_t inRect(std::uint16_t left, std::uint16_t top, std::uint16_t right,
                         std::uint16_t bottom);
    void hideInRect(std::uint16_t left, std::uint16_t top, std::uint16_t right,
                    std::uint16_t bottom);
    void setDoubleClickTime(std::uint16_t ms);
    std::uint16_t clickCount(std::uint16_t mask);
    std::uint16_t isDoubleClick(std::uint16_t mask);
    void resetClicks(std::uint16_t mask);

    void onTimerTick();
    void setAutoRepeat(std::uint8_t mask, std::uint16_t delay, std::uint16_t interval);

    // The record, fields in the program's order.
    std::uint8_t installed = 0;
    std::uint8_t enabled = 0;
    // recordEvent reads this at interrupt time to decide whether to redraw, so show and hide
    // change it under an InterruptGuard while the software cursor is active.
    std::uint8_t visible = 0;
    std::uint8_t buttonCount = 0;
    const GraphicsCursorShape* graphicsCursor = nullptr;
    // Points at the caller's shape, which is followed at interrupt time, so the shape must outlive
    // its use as the cursor.
    const SoftCursorShape* softCursor = nullptr;
    std::uint8_t softCursorActive = 0;
    // Filled by poll, but readState, readMotion and the press and release queries also overwrite
    // parts of it.
    MouseEvent current{};
    EventQueue queue{};
    HandlerSpec savedHandler{};
    // Holds what was asked for, without the movement bit added for the software cursor;
    // recordEvent compares against it to drop movement nobody requested.
    HandlerSpec handler{};
    std::uint8_t handlerInstalled = 0;
    ButtonTiming clicks[3]{};
    ButtonTiming repeats[3]{};
    std::uint16_t doubleClickTime = 0;
    std::uint8_t repeatMask = 0;
    std::uint16_t repeatDelay = 0;
    std::uint16_t repeatInterval = 0;
    std::uint8_t mouseType = 0;
    std::uint8_t versionMajor = 0;
    std::uint8_t versionMinor = 0;
    std::uint8_t irq = 0;
};

extern MouseDevice theMouse;
extern HandlerSpec clickHandlerSpec;
// Set before the timer vector is replaced, since timerTickEntry chains through it from the first
// tick on.
extern InterruptRoutine previousTimerHandler;

// The driver calls this for every event once it is installed.
void driverEventEntry(const MouseRegisters& regs);
// INT 1Ch: chains to the previous handler, then onTimerTick of theMouse.
void timerTickEntry();

void setGlobalHandler(const HandlerSpec& spec);
