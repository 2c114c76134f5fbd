// The INT 33h driver's working: one method per function, the host's mouse
// turned into driver events, and the cursors composed over a frame.
#include "platform/pc/mouse_driver_device.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>

#include "platform/console.h"
#include "platform/pc/text_screen.h"

namespace {

// The arrow a driver starts with in graphics modes: screen mask, cursor mask.
constexpr std::uint16_t defaultArrow[32] = {
    0x3FFF, 0x1FFF, 0x0FFF, 0x07FF, 0x03FF, 0x01FF, 0x00FF, 0x007F, 0x003F, 0x001F, 0x01FF,
    0x10FF, 0x30FF, 0xF87F, 0xF87F, 0xFC7F, 0x0000, 0x4000, 0x6000, 0x7000, 0x7800, 0x7C00,
    0x7E00, 0x7F00, 0x7F80, 0x7C00, 0x6C00, 0x4600, 0x0600, 0x0300, 0x0300, 0x0000,
};

constexpr int buttonSlots = 3;
// In text mode the driver moves in whole cells of 8x8 pixels.
constexpr std::int32_t cellPixels = 8;
constexpr std::int32_t cellMask = ~(cellPixels - 1);
// The ratio of 0Fh is in mickeys per 8 pixels.
constexpr std::int32_t ratioPixels = 8;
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
// 09h: the arrow it starts with, one word (16 pixels) by 16 rows.
constexpr std::uint8_t defaultArrowWordsPerRow = 1;
constexpr std::uint8_t defaultArrowRows = 16;
// A register's low byte taken as a signed byte (two's complement).
constexpr std::int16_t signedLowByte(std::uint16_t reg) {
    return static_cast<std::int16_t>(((reg & 0xFF) ^ 0x80) - 0x80);
}

std::int32_t clamp(std::int32_t v, std::int32_t lo, std::int32_t hi) {
    return std::max(lo, std::min(v, hi));
}

// Pixels moved into whole mickeys at `mickeysPer8` a cell, the part of a
// mickey left over kept in `eighths` for the next move.
std::int32_t mickeysOf(std::int32_t pixels, std::uint16_t mickeysPer8, std::int32_t& eighths) {
    const std::int32_t total = pixels * mickeysPer8 + eighths;
    const std::int32_t whole = total / ratioPixels;
    eighths = total - whole * ratioPixels;
    return whole;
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
    graphicsWordsPerRow = defaultArrowWordsPerRow;
    graphicsRows = defaultArrowRows;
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
    x = clamp(x, minX, maxX);
    y = clamp(y, minY, maxY);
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
    graphicsWordsPerRow = 1;
    graphicsRows = 16;
    const auto* words = static_cast<const std::uint16_t*>(r.esDxData);
    if (words) {
        graphicsMasks.assign(words, words + 32);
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

std::uint8_t MouseDriverDevice::hostMove(std::int32_t toX, std::int32_t toY) {
    if (!loaded) {
        return 0;
    }
    const std::int32_t dxMickeys = mickeysOf(toX - hostX, mickeysPer8X, mickeyEighthsX);
    const std::int32_t dyMickeys = mickeysOf(toY - hostY, mickeysPer8Y, mickeyEighthsY);
    hostX = toX;
    hostY = toY;
    mickeyX += dxMickeys;
    mickeyY += dyMickeys;
    lastMickeyX = dxMickeys;
    lastMickeyY = dyMickeys;
    const std::int32_t oldX = x, oldY = y;
    x = toX;
    y = toY;
    snapAndClamp();
    const bool moved = x != oldX || y != oldY || dxMickeys != 0 || dyMickeys != 0;
    return moved ? MouseMoved : 0;
}

std::uint8_t MouseDriverDevice::hostButtons(std::uint8_t buttons) {
    if (!loaded) {
        return 0;
    }
    std::uint8_t bits = 0;
    const int slots = std::min<int>(buttonSlots, buttonCount);
    for (int b = 0; b < slots; ++b) {
        const bool was = (buttonsDown >> b) & 1;
        const bool is = (buttons >> b) & 1;
        ButtonCounter& c = counters[b];
        if (is && !was) {
            ++c.presses;
            c.lastPressX = static_cast<std::uint16_t>(x);
            c.lastPressY = static_cast<std::uint16_t>(y);
            bits |= static_cast<std::uint8_t>(LeftPressed << (2 * b));
        } else if (!is && was) {
            ++c.releases;
            c.lastReleaseX = static_cast<std::uint16_t>(x);
            c.lastReleaseY = static_cast<std::uint16_t>(y);
            bits |= static_cast<std::uint8_t>(LeftReleased << (2 * b));
        }
    }
    buttonsDown = buttons & ((1 << slots) - 1);
    lastMickeyX = lastMickeyY = 0;
    return bits;
}

std::uint8_t MouseDriverDevice::hostReport(std::int32_t dxMickeys, std::int32_t dyMickeys,
                                           std::uint8_t buttons, std::uint64_t nowNs) {
    if (!loaded) {
        return 0;
    }
    // Speed over the time since the last report, a PS/2 mouse's fastest
    // report rate (100 a second) at the least and a second at the most.
    constexpr std::uint64_t shortestReportNs = 10'000'000, longestReportNs = 1'000'000'000;
    const std::uint64_t interval =
        std::clamp(nowNs - lastReportNs_, shortestReportNs, longestReportNs);
    lastReportNs_ = nowNs;
    const std::int64_t fastest = std::max(std::abs(dxMickeys), std::abs(dyMickeys));
    const std::int64_t mickeysPerSecond =
        fastest * 1'000'000'000 / static_cast<std::int64_t>(interval);
    const std::int32_t speed = mickeysPerSecond > doubleSpeedThreshold ? 2 : 1;

    // Pixels from mickeys at the ratio, the remainder kept for the next report.
    const auto pixels = [](std::int32_t mickeys, std::uint16_t per8, std::int32_t& fraction) {
        const std::int32_t ratio = per8 == 0 ? 1 : per8;
        fraction += mickeys * ratioPixels;
        const std::int32_t whole = fraction / ratio;
        fraction -= whole * ratio;
        return whole;
    };
    const std::int32_t dx = pixels(dxMickeys * speed, mickeysPer8X, fractionX_);
    const std::int32_t dy = pixels(dyMickeys * speed, mickeysPer8Y, fractionY_);
    // A position set since (function 04h, a new range) is where the pointer is.
    if (x != placedX_ || y != placedY_) {
        pointerX_ = x;
        pointerY_ = y;
    }
    pointerX_ = clamp(pointerX_ + dx, minX, maxX);
    pointerY_ = clamp(pointerY_ + dy, minY, maxY);
    const std::int32_t oldX = x, oldY = y;
    x = pointerX_;
    y = pointerY_;
    snapAndClamp();
    placedX_ = x;
    placedY_ = y;
    mickeyX += dxMickeys;
    mickeyY += dyMickeys;
    const bool moved = x != oldX || y != oldY || dxMickeys != 0 || dyMickeys != 0;
    const std::uint8_t bits =
        static_cast<std::uint8_t>((moved ? MouseMoved : 0) | hostButtons(buttons));
    lastMickeyX = dxMickeys;
    lastMickeyY = dyMickeys;
    return bits;
}

MouseRegisters MouseDriverDevice::eventRegisters(std::uint8_t bits) const {
    MouseRegisters r;
    r.ax = bits & eventMask;
    r.bx = buttonsDown;
    r.cx = static_cast<std::uint16_t>(x);
    r.dx = static_cast<std::uint16_t>(y);
    r.di = static_cast<std::uint16_t>(lastMickeyX);
    r.si = static_cast<std::uint16_t>(lastMickeyY);
    return r;
}

int MouseDriverDevice::textCursorRow() const {
    if (!cursorShown() || page != 0) {
        return 0;
    }
    const int column = x / 8 + 1, row = y / 8 + 1;
    if (column < 1 || column > TextScreen::columns || row < 1 || row > TextScreen::rows) {
        return 0;
    }
    return row;
}

void MouseDriverDevice::composeTextCursor(std::uint8_t* cells) const {
    const int row = textCursorRow();
    if (row == 0) {
        return;
    }
    const int column = x / 8 + 1;
    std::uint8_t* cell = cells + TextScreen::index(column, row);
    std::uint16_t word = static_cast<std::uint16_t>(cell[0] | cell[1] << 8);
    if (textCursorType == 0) {
        word = static_cast<std::uint16_t>((word & screenMask) ^ cursorMask);
    } else {
        // The hardware cursor type blinks scan lines in the cell; a composed
        // frame shows the cell with its colours swapped in its place.
        // The background (with bit 7) becomes the foreground, the
        // foreground's low three bits the background.
        const TextAttribute attr{cell[1]};
        const int swapped = attr.byte >> TextAttribute::backgroundShift |
                            (attr.foreground() & TextAttribute::backgroundMask)
                                << TextAttribute::backgroundShift;
        word = static_cast<std::uint16_t>(cell[0] | swapped << 8);
    }
    cell[0] = word & 0xFF;
    cell[1] = word >> 8;
}

GraphicsCursorImage MouseDriverDevice::graphicsCursorImage() const {
    GraphicsCursorImage image;
    const std::size_t words = static_cast<std::size_t>(graphicsWordsPerRow) * graphicsRows;
    image.shown = cursorShown() && page == 0 && graphicsMasks.size() >= 2 * words;
    if (!image.shown) {
        return image;
    }
    image.left = x - hotX;
    image.top = y - hotY;
    image.wordsPerRow = graphicsWordsPerRow;
    image.rows = graphicsRows;
    image.masks.assign(graphicsMasks.begin(), graphicsMasks.begin() + 2 * words);
    return image;
}
