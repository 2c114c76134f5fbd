// MouseDevice: construction and destruction, switching on and off, the
// cursor's visibility, the event routine and the thin driver wrappers.
#include "mouse/mouse_device.h"

#include "mouse/soft_cursor.h"

namespace {

MouseRegisters driverCall(std::uint16_t function, std::uint16_t bx = 0, std::uint16_t cx = 0,
                          std::uint16_t dx = 0) {
    MouseRegisters r;
    r.ax = function;
    r.bx = bx;
    r.cx = cx;
    r.dx = dx;
    int33(r);
    return r;
}

constexpr std::uint16_t allButtons = LeftButton | RightButton | MiddleButton;

} // namespace

InterruptRoutine previousTimerHandler = nullptr;

MouseDevice::MouseDevice() {
    savedHandler = HandlerSpec{};
    handler = HandlerSpec{};
    installed = enabled = visible = handlerInstalled = 0;
    current.flags = current.buttons = 0;
    current.x = current.y = 0;
    current.mickeysX = current.mickeysY = 0;
    doubleClickTime = 250;
    repeatDelay = 1000;
    repeatInterval = 200;
    queue.clear();

    // Take whatever routine an earlier program left in the driver out of it
    // first, to give back at exit: the reset below drops it, so a swap after
    // the reset would only ever find nothing. With no driver loaded the call
    // goes to the same place the reset does and changes nothing.
    MouseRegisters swap;
    swap.ax = MouseSwapEventRoutine;
    int33(swap);

    const MouseRegisters reset = driverCall(MouseReset);
    installed = reset.ax != 0 ? 1 : 0;
    buttonCount = static_cast<std::uint8_t>(reset.bx);
    if (!installed) {
        return;
    }
    // From here the driver calls no routine until this object installs one.
    savedHandler.eventMask = static_cast<std::uint8_t>(swap.cx);
    savedHandler.routine = swap.esDxRoutine;

    const MouseRegisters version = driverCall(MouseGetVersion);
    versionMajor = static_cast<std::uint8_t>(version.bx >> 8);
    versionMinor = static_cast<std::uint8_t>(version.bx);
    mouseType = static_cast<std::uint8_t>(version.cx >> 8);
    irq = static_cast<std::uint8_t>(version.cx);

    // Hooked last, when every field is set: the tick may come at once.
    previousTimerHandler = getInterruptVector(UserTimerTick);
    setInterruptVector(UserTimerTick, timerTickEntry);
}

MouseDevice::~MouseDevice() {
    if (!installed) {
        return;
    }
    driverCall(MouseReset);
    if (savedHandler.eventMask != 0) {
        setHandlerSpec(savedHandler);
    }
    setInterruptVector(UserTimerTick, previousTimerHandler);
}

void MouseDevice::enable() {
    if (!installed || enabled) {
        return;
    }
    if (handler.eventMask != 0 && !handlerInstalled) {
        installHandler();
    }
    enabled = 1;
}

void MouseDevice::disable() {
    if (!installed || !enabled) {
        return;
    }
    if (handlerInstalled) {
        removeHandler();
        resetClicks(allButtons);
    }
    hide();
    enabled = 0;
}

// The main line's drawing of the software cursor must not be overlapped by
// the redraw that a movement event does at interrupt time: both work on the
// one window and the same video registers, and recordEvent decides from
// `visible` whether to redraw. So interrupts are held from the drawing until
// `visible` tells the truth again.
void MouseDevice::show() {
    if (!installed || !enabled || visible) {
        return;
    }
    if (softCursorActive) {
        InterruptGuard noRedraw;
        if (softCursorX != -1) {
            saveUnder(*softCursor);
            drawSoftCursor(*softCursor);
        }
        visible = 1;
        return;
    }
    driverCall(MouseShowCursor);
    visible = 1;
}

void MouseDevice::hide() {
    if (!installed || !enabled || !visible) {
        return;
    }
    if (softCursorActive) {
        InterruptGuard noRedraw;
        if (softCursorX != -1) {
            restoreUnder(*softCursor);
        }
        visible = 0;
        return;
    }
    driverCall(MouseHideCursor);
    visible = 0;
}

void MouseDevice::installHandler() {
    if (!installed) {
        return;
    }
    // The software cursor follows every movement, whatever the handler asked.
    const std::uint8_t mask =
        static_cast<std::uint8_t>(handler.eventMask | (softCursorActive ? MouseMoved : 0));
    MouseRegisters r;
    r.ax = MouseSwapEventRoutine;
    r.cx = mask;
    r.esDxRoutine = handler.routine;
    int33(r);
    handlerInstalled = 1;
    queue.clear();
}

void MouseDevice::setHandler(std::uint8_t eventMask, FarRoutine routine) {
    if (!installed) {
        return;
    }
    handler = HandlerSpec{eventMask, routine};
    installHandler();
}

void MouseDevice::setHandlerSpec(const HandlerSpec& spec) {
    handler = spec;
    installHandler();
}

void MouseDevice::removeHandler() {
    if (!installed) {
        return;
    }
    MouseRegisters r;
    r.ax = MouseSwapEventRoutine;
    int33(r);
    handlerInstalled = 0;
    queue.clear();
}

void setGlobalHandler(const HandlerSpec& spec) {
    theMouse.setHandlerSpec(spec);
}

void MouseDevice::setPosition(std::uint16_t x, std::uint16_t y) {
    if (installed && enabled) {
        driverCall(MouseSetPosition, 0, x, y);
    }
}

void MouseDevice::setColumnRange(std::uint16_t min, std::uint16_t max) {
    if (installed) {
        driverCall(MouseSetColumnRange, 0, min, max);
    }
}

void MouseDevice::setRowRange(std::uint16_t min, std::uint16_t max) {
    if (installed) {
        driverCall(MouseSetRowRange, 0, min, max);
    }
}

void MouseDevice::setRange(std::uint16_t minX, std::uint16_t maxX, std::uint16_t minY,
                           std::uint16_t maxY) {
    setColumnRange(minX, maxX);
    setRowRange(minY, maxY);
}

std::uint16_t MouseDevice::getPage() {
    if (!installed) {
        return 0;
    }
    return driverCall(MouseGetPage).bx;
}

void MouseDevice::setPage(std::uint16_t page) {
    if (installed) {
        driverCall(MouseSetPage, page);
    }
}

void MouseDevice::setRatio(std::uint16_t horizontal, std::uint16_t vertical) {
    if (installed) {
        driverCall(MouseSetRatio, 0, horizontal, vertical);
    }
}

void MouseDevice::setDoubleSpeed(std::uint16_t threshold) {
    if (installed) {
        driverCall(MouseSetDoubleSpeed, 0, 0, threshold);
    }
}

void MouseDevice::readState() {
    if (!installed || !enabled) {
        return;
    }
    const MouseRegisters r = driverCall(MouseGetState);
    current.buttons = static_cast<std::uint8_t>(r.bx);
    current.x = r.cx;
    current.y = r.dx;
}

void MouseDevice::readMotion() {
    if (!installed || !enabled) {
        return;
    }
    const MouseRegisters r = driverCall(MouseReadMotion);
    current.mickeysX = static_cast<std::int16_t>(r.cx);
    current.mickeysY = static_cast<std::int16_t>(r.dx);
}
