// What the mouse services' parts share about an event: the bits of each
// button, the time stamp, and how a press carries the keyboard's shift state.
#pragma once

#include <cstdint>

#include "platform/bios.h"
#include "platform/mouse_driver.h"

// Indexed by button slot: 0 left, 1 right, 2 middle.
constexpr std::uint8_t buttonPressBit[3] = {LeftPressed, RightPressed, MiddlePressed};
constexpr std::uint8_t buttonReleaseBit[3] = {LeftReleased, RightReleased, MiddleReleased};
constexpr std::uint16_t anyPressBits = LeftPressed | RightPressed | MiddlePressed;

// Time stamps count milliseconds as msPerTick per BIOS tick, kept to 32 bits.
inline std::uint32_t eventTimeStamp() {
    return msPerTick * biosTickCount();
}

// The buttons byte of a press: the driver's button state, plus 16 times the
// shift flags of 0040:0017, plus 8 when either shift key is down. Bits 3 to 7
// thus read either shift, right shift, left shift, Ctrl, Alt; the lock and
// Insert states fall off the top.
constexpr std::uint8_t pressButtons(std::uint16_t driverButtons, std::uint8_t shiftFlags) {
    constexpr std::uint8_t eitherShift = RightShiftDown | LeftShiftDown;
    constexpr std::uint8_t eitherShiftBit = 8;
    return static_cast<std::uint8_t>(driverButtons + 16u * shiftFlags +
                                     ((shiftFlags & eitherShift) ? eitherShiftBit : 0));
}
