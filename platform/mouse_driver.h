// INT 33h, the mouse driver of the emulated PC.
//
// The driver keeps its own state (show counter, position and ranges, button
// counters, motion counters, cursor shapes, event routine) and calls the
// installed routine at interrupt time for every event whose mask bit is set.
#pragma once

#include <cstdint>

struct MouseRegisters;

// The driver's far call into the program. It gets AX event bits, BX buttons,
// CX x, DX y, DI horizontal and SI vertical motion.
using MouseEventRoutine = void (*)(const MouseRegisters& regs);

struct MouseRegisters {
    std::uint16_t ax = 0;
    std::uint16_t bx = 0;
    std::uint16_t cx = 0;
    std::uint16_t dx = 0;
    std::uint16_t si = 0;
    std::uint16_t di = 0;
    // ES:DX when it carries data (cursor bitmaps for 09h and 12h).
    const void* esDxData = nullptr;
    // ES:DX when it carries code (the event routine of 14h).
    MouseEventRoutine esDxRoutine = nullptr;
};

enum MouseFunction : std::uint16_t {
    MouseReset = 0x00,
    MouseShowCursor = 0x01,
    MouseHideCursor = 0x02,
    MouseGetState = 0x03,
    MouseSetPosition = 0x04,
    MouseGetPresses = 0x05,
    MouseGetReleases = 0x06,
    MouseSetColumnRange = 0x07,
    MouseSetRowRange = 0x08,
    MouseSetGraphicsCursor = 0x09,
    MouseSetTextCursor = 0x0A,
    MouseReadMotion = 0x0B,
    MouseSetEventRoutine = 0x0C, // the older 14h: nothing given back
    MouseSetRatio = 0x0F,
    MouseSetLargeGraphicsCursor = 0x12,
    MouseSetDoubleSpeed = 0x13,
    MouseSwapEventRoutine = 0x14,
    MouseSetSensitivity = 0x1A,
    MouseGetSensitivity = 0x1B,
    MouseSetPage = 0x1D,
    MouseGetPage = 0x1E,
    MouseSoftwareReset = 0x21,
    MouseGetLanguage = 0x23,
    MouseGetVersion = 0x24,
    MouseGetMaximumCoordinates = 0x26,
    MouseGetCursorHotSpot = 0x2A,
};

// Event condition bits: AX of the event call and the mask of 14h.
enum MouseEventBit : std::uint8_t {
    MouseMoved = 0x01,
    LeftPressed = 0x02,
    LeftReleased = 0x04,
    RightPressed = 0x08,
    RightReleased = 0x10,
    MiddlePressed = 0x20,
    MiddleReleased = 0x40,
};

// Button state bits: BX of the event call and BL of 03h.
enum MouseButtonBit : std::uint8_t {
    LeftButton = 0x01,
    RightButton = 0x02,
    MiddleButton = 0x04,
};

// Kinds of mouse that 24h reports in CH.
enum MouseType : std::uint8_t {
    BusMouse = 1,
    SerialMouse = 2,
    InPortMouse = 3,
    Ps2Mouse = 4,
    HpMouse = 5,
};

// INT 33h. Without a driver loaded nothing changes: AX stays 0 after a reset.
void int33(MouseRegisters& regs);
