// The INT 33h driver's state and its functions: power-on and reset, and one
// method per function, dispatched from a table. Host mouse input is in
// mouse_driver_events.cpp, the cursors over a frame in mouse_driver_cursors.cpp.
#include "platform/pc/mouse_driver_device.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <utility>

namespace {

// 09h's cursor, and the arrow a driver starts with: one word (16 pixels) by
// 16 rows, the screen mask's words then the cursor mask's.
constexpr std::uint8_t standardCursorWordsPerRow = 1;
constexpr std::uint8_t standardCursorRows = 16;
constexpr std::size_t standardCursorWords = 2 * standardCursorWordsPerRow * standardCursorRows;

// The arrow a driver starts with in graphics modes: screen mask, cursor mask.
constexpr std::uint16_t defaultArrow[standardCursorWords] = {
    0x3FFF, 0x1FFF, 0x0FFF, 0x07FF, 0x03FF, 0x01FF, 0x00FF, 0x007F, 0x003F, 0x001F, 0x01FF,
    0x10FF, 0x30FF, 0xF87F, 0xF87F, 0xFC7F, 0x0000, 0x4000, 0x6000, 0x7000, 0x7800, 0x7C00,
    0x7E00, 0x7F00, 0x7F80, 0x7C00, 0x6C00, 0x4600, 0x0600, 0x0300, 0x0300, 0x0000,
};

// Text mode's snap to whole cells.
constexpr std::int32_t cellMask = ~(MouseDriverDevice::cellPixels - 1);
// 1Ah/1Bh: the speeds a driver starts with, out of 100.
constexpr std::uint16_t defaultSensitivity = 50;
// The virtual screen: 640 pixels across in every mode, 200 rows in text
// mode (8 a row), 350 in mode 10h.
constexpr std::int32_t virtualMaxX = 639;
constexpr std::int32_t virtualMaxY(std::uint8_t videoMode) {
    return videoMode == EgaMode640x350 ? 349 : 199;
}
// The answer of 00h and 21h that says a driver is there; 12h answers the
// same when it took the cursor.
constexpr std::uint16_t driverPresent = 0xFFFF;
constexpr std::uint16_t functionDone = 0xFFFF;
// 13h with DX = 0 asks for the threshold a driver starts with, in mickeys
// a second.
constexpr std::uint16_t defaultDoubleSpeedThreshold = 64;
// 0Fh: the ratio a driver starts with, mickeys per 8 pixels across and down.
constexpr std::uint16_t defaultMickeysPer8X = 8;
constexpr std::uint16_t defaultMickeysPer8Y = 16;
// 0Ah: the software text cursor a driver starts with keeps the character and
// the colours' top bits and inverts the rest of the colours.
constexpr std::uint16_t defaultScreenMask = 0x77FF;
constexpr std::uint16_t defaultCursorMask = 0x7700;
// A register's low byte taken as a signed byte (two's complement).
constexpr std::int16_t signedLowByte(std::uint16_t reg) {
    return static_cast<std::int16_t>(((reg & 0xFF) ^ 0x80) - 0x80);
}

} // namespace

void residentMouseRoutine(const MouseRegisters&) {}

MouseDriverDevice::MouseDriverDevice() {
    configure(true, Ps2Mouse, 3);
}

void MouseDriverDevice::configure(bool isLoaded, std::uint8_t mouseType, std::uint8_t buttons) {
    loaded = isLoaded;
    type = mouseType;
    buttonCount = buttons;
    // A PS/2 mouse reports through the keyboard controller, a serial one on
    // COM1's IRQ 4, the others on their card's IRQ 5.
    irq = mouseType == Ps2Mouse ? 0 : (mouseType == SerialMouse ? 4 : 5);
    routine = nullptr;
    eventMask = 0;
    buttonsDown = 0;
    callCount = {};
    resetState(TextMode80x25);
    // The hand starts where the cursor starts.
    hostX = x;
    hostY = y;
}

void MouseDriverDevice::resetState(std::uint8_t videoMode) {
    mode_ = videoMode;
    hideCounter = 1;
    minX = 0;
    maxX = virtualMaxX;
    minY = 0;
    maxY = virtualMaxY(videoMode);
    x = (minX + maxX + 1) / 2;
    y = (minY + maxY + 1) / 2;
    snapAndClamp();
    counters = {};
    mickeyX = mickeyY = 0;
    mickeyEighthsX = mickeyEighthsY = 0;
    lastMickeyX = lastMickeyY = 0;
    fractionX_ = fractionY_ = 0;
    placedX_ = placedY_ = -1;
    mickeysPer8X = defaultMickeysPer8X;
    mickeysPer8Y = defaultMickeysPer8Y;
    doubleSpeedThreshold = defaultDoubleSpeedThreshold;
    sensitivityX = sensitivityY = sensitivityDoubleSpeed = defaultSensitivity;
    page = 0;
    textCursorType = 0;
    screenMask = defaultScreenMask;
    cursorMask = defaultCursorMask;
    hotX = hotY = 0;
    graphicsWordsPerRow = standardCursorWordsPerRow;
    graphicsRows = standardCursorRows;
    graphicsMasks.assign(std::begin(defaultArrow), std::end(defaultArrow));
    eventMask = 0;
    routine = nullptr;
}

// In text mode a real driver moves in whole cells, so the position is first
// snapped to its cell; then it is kept inside the ranges (a range that does
// not start on a cell boundary wins over the snap).
void MouseDriverDevice::snapAndClamp() {
    if (mode_ == TextMode80x25) {
        x &= cellMask;
        y &= cellMask;
    }
    x = std::clamp(x, minX, maxX);
    y = std::clamp(y, minY, maxY);
}

void MouseDriverDevice::call(MouseRegisters& r, std::uint8_t videoMode) {
    using Function = void (MouseDriverDevice::*)(MouseRegisters&);
    struct Entry {
        std::uint16_t number;
        Function run;
    };
    static constexpr Entry functions[] = {
        {MouseReset, &MouseDriverDevice::reset},
        {MouseShowCursor, &MouseDriverDevice::showCursor},
        {MouseHideCursor, &MouseDriverDevice::hideCursor},
        {MouseGetState, &MouseDriverDevice::getState},
        {MouseSetPosition, &MouseDriverDevice::setPosition},
        {MouseGetPresses, &MouseDriverDevice::getPresses},
        {MouseGetReleases, &MouseDriverDevice::getReleases},
        {MouseSetColumnRange, &MouseDriverDevice::setColumnRange},
        {MouseSetRowRange, &MouseDriverDevice::setRowRange},
        {MouseSetGraphicsCursor, &MouseDriverDevice::setGraphicsCursor},
        {MouseSetTextCursor, &MouseDriverDevice::setTextCursor},
        {MouseReadMotion, &MouseDriverDevice::readMotion},
        {MouseSetEventRoutine, &MouseDriverDevice::setEventRoutine},
        {MouseSetRatio, &MouseDriverDevice::setRatio},
        {MouseSetLargeGraphicsCursor, &MouseDriverDevice::setLargeGraphicsCursor},
        {MouseSetDoubleSpeed, &MouseDriverDevice::setDoubleSpeed},
        {MouseSwapEventRoutine, &MouseDriverDevice::swapEventRoutine},
        {MouseSetSensitivity, &MouseDriverDevice::setSensitivity},
        {MouseGetSensitivity, &MouseDriverDevice::getSensitivity},
        {MouseSetPage, &MouseDriverDevice::setPage},
        {MouseGetPage, &MouseDriverDevice::getPage},
        {MouseSoftwareReset, &MouseDriverDevice::softwareReset},
        {MouseGetLanguage, &MouseDriverDevice::getLanguage},
        {MouseGetVersion, &MouseDriverDevice::getVersion},
        {MouseGetMaximumCoordinates, &MouseDriverDevice::getMaximumCoordinates},
        {MouseGetCursorHotSpot, &MouseDriverDevice::getCursorHotSpot},
    };

    const std::uint16_t function = r.ax;
    if (function < callCount.size()) {
        ++callCount[function];
    }
    if (!loaded) {
        // No driver: the vector points at an IRET and nothing changes.
        return;
    }
    mode_ = videoMode;
    for (const Entry& entry : functions) {
        if (entry.number == function) {
            (this->*entry.run)(r);
            return;
        }
    }
    // A function this driver does not have returns with every register as
    // it came, as a real driver's does.
}

void MouseDriverDevice::reset(MouseRegisters& r) {
    resetState(mode_);
    r.ax = driverPresent;
    r.bx = buttonCount;
}

// 21h resets the driver's own state as 00h does, without the hardware; the
// answer is the same.
void MouseDriverDevice::softwareReset(MouseRegisters& r) {
    reset(r);
}

void MouseDriverDevice::showCursor(MouseRegisters&) {
    if (hideCounter > 0) {
        --hideCounter;
    }
}

void MouseDriverDevice::hideCursor(MouseRegisters&) {
    ++hideCounter;
}

void MouseDriverDevice::getState(MouseRegisters& r) {
    r.bx = buttonsDown;
    r.cx = static_cast<std::uint16_t>(x);
    r.dx = static_cast<std::uint16_t>(y);
}

void MouseDriverDevice::setPosition(MouseRegisters& r) {
    x = static_cast<std::int16_t>(r.cx);
    y = static_cast<std::int16_t>(r.dx);
    snapAndClamp();
}

void MouseDriverDevice::getPresses(MouseRegisters& r) {
    buttonCounts(r, true);
}

void MouseDriverDevice::getReleases(MouseRegisters& r) {
    buttonCounts(r, false);
}

// 05h/06h: AX the buttons down; for button BX its count since the last
// call and the place of the last one, the count then cleared. A button
// number the driver does not have answers zeros and clears nothing.
void MouseDriverDevice::buttonCounts(MouseRegisters& r, bool presses) {
    const std::uint16_t button = r.bx;
    r.ax = buttonsDown;
    if (button >= buttonSlots) {
        r.bx = r.cx = r.dx = 0;
        return;
    }
    ButtonCounter& c = counters[button];
    std::uint16_t& count = presses ? c.presses : c.releases;
    r.bx = count;
    r.cx = presses ? c.lastPressX : c.lastReleaseX;
    r.dx = presses ? c.lastPressY : c.lastReleaseY;
    count = 0;
}

void MouseDriverDevice::setColumnRange(MouseRegisters& r) {
    setRange(r, minX, maxX);
}

void MouseDriverDevice::setRowRange(MouseRegisters& r) {
    setRange(r, minY, maxY);
}

// CX and DX in either order.
void MouseDriverDevice::setRange(const MouseRegisters& r, std::int32_t& lo, std::int32_t& hi) {
    lo = static_cast<std::int16_t>(r.cx);
    hi = static_cast<std::int16_t>(r.dx);
    if (lo > hi) {
        std::swap(lo, hi);
    }
    snapAndClamp();
}

void MouseDriverDevice::setGraphicsCursor(MouseRegisters& r) {
    hotX = static_cast<std::int16_t>(r.bx);
    hotY = static_cast<std::int16_t>(r.cx);
    graphicsWordsPerRow = standardCursorWordsPerRow;
    graphicsRows = standardCursorRows;
    const auto* words = static_cast<const std::uint16_t*>(r.esDxData);
    if (words) {
        graphicsMasks.assign(words, words + standardCursorWords);
    }
}

void MouseDriverDevice::setTextCursor(MouseRegisters& r) {
    textCursorType = r.bx;
    screenMask = r.cx;
    cursorMask = r.dx;
}

void MouseDriverDevice::readMotion(MouseRegisters& r) {
    r.cx = static_cast<std::uint16_t>(mickeyX);
    r.dx = static_cast<std::uint16_t>(mickeyY);
    mickeyX = mickeyY = 0;
}

// 0Ch, the older form of 14h: the routine and its mask are set, nothing is
// given back.
void MouseDriverDevice::setEventRoutine(MouseRegisters& r) {
    eventMask = r.cx;
    routine = r.esDxRoutine;
}

void MouseDriverDevice::setRatio(MouseRegisters& r) {
    mickeysPer8X = r.cx ? r.cx : 1;
    mickeysPer8Y = r.dx ? r.dx : 1;
}

// BL and CL are signed bytes (the hot spot may lie left of or above the
// shape); AX = FFFFh says the cursor was taken.
void MouseDriverDevice::setLargeGraphicsCursor(MouseRegisters& r) {
    hotX = signedLowByte(r.bx);
    graphicsWordsPerRow = static_cast<std::uint8_t>(r.bx >> 8);
    hotY = signedLowByte(r.cx);
    graphicsRows = static_cast<std::uint8_t>(r.cx >> 8);
    const auto* words = static_cast<const std::uint16_t*>(r.esDxData);
    if (words) {
        graphicsMasks.assign(words, words + 2 * graphicsWordsPerRow * graphicsRows);
    }
    r.ax = functionDone;
}

void MouseDriverDevice::setDoubleSpeed(MouseRegisters& r) {
    doubleSpeedThreshold = r.dx != 0 ? r.dx : defaultDoubleSpeedThreshold;
}

void MouseDriverDevice::swapEventRoutine(MouseRegisters& r) {
    const std::uint16_t oldMask = eventMask;
    const MouseEventRoutine oldRoutine = routine;
    setEventRoutine(r);
    r.cx = oldMask;
    r.esDxRoutine = oldRoutine;
    r.esDxData = nullptr;
}

void MouseDriverDevice::setSensitivity(MouseRegisters& r) {
    sensitivityX = r.bx;
    sensitivityY = r.cx;
    sensitivityDoubleSpeed = r.dx;
}

void MouseDriverDevice::getSensitivity(MouseRegisters& r) {
    r.bx = sensitivityX;
    r.cx = sensitivityY;
    r.dx = sensitivityDoubleSpeed;
}

void MouseDriverDevice::setPage(MouseRegisters& r) {
    page = r.bx;
}

void MouseDriverDevice::getPage(MouseRegisters& r) {
    r.bx = page;
}

// 23h: BX the language of the driver's messages, 0 English.
void MouseDriverDevice::getLanguage(MouseRegisters& r) {
    r.bx = 0;
}

void MouseDriverDevice::getVersion(MouseRegisters& r) {
    r.bx = static_cast<std::uint16_t>(versionMajor << 8 | versionMinor);
    r.cx = static_cast<std::uint16_t>(type << 8 | irq);
}

// 26h: BX 0 (the driver is enabled), CX and DX the largest virtual x and y
// of the current mode.
void MouseDriverDevice::getMaximumCoordinates(MouseRegisters& r) {
    r.bx = 0;
    r.cx = virtualMaxX;
    r.dx = static_cast<std::uint16_t>(virtualMaxY(mode_));
}

// 2Ah: AX the cursor's show counter as the driver keeps it (0 shown, -1
// after one hide), BX and CX the graphics cursor's hot spot, DX the type.
void MouseDriverDevice::getCursorHotSpot(MouseRegisters& r) {
    r.ax = static_cast<std::uint16_t>(-hideCounter);
    r.bx = static_cast<std::uint16_t>(hotX);
    r.cx = static_cast<std::uint16_t>(hotY);
    r.dx = type;
}
