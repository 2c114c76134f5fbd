/*
 * Routes each port access to one of the card's three devices, the EGA part taking whatever the
 * other two do not claim, and loads all three with the BIOS's values on a mode change.
 */
#include "platform/pc/vga.h"

#include "platform/ports.h"

void Vga::reset() {
    dac.reset();
    attribute.reset();
    ega.reset();
    setMode(TextMode80x25);
}

void Vga::setMode(std::uint8_t newMode) {
    mode = newMode;
    dac.loadBiosDefaults();
    attribute.loadBiosDefaults(newMode);
    ega.loadBiosDefaults(newMode);
}

void Vga::out(std::uint16_t port, std::uint8_t value) {
    switch (port) {
    case AttributeAddressData:
        attribute.write(value);
        break;
    case DacPixelMask:
    case DacReadIndex:
    case DacWriteIndex:
    case DacData:
        dac.out(port, value);
        break;
    default:
        ega.out(port, value);
        break;
    }
}

std::uint8_t Vga::in(std::uint16_t port) {
    switch (port) {
    case AttributeDataRead:
        return attribute.read();
    case InputStatus1:
        // Read for its side effect: the next write to 3C0h is taken as an index again. The status
        // itself reads as 0.
        attribute.resetFlipFlop();
        return 0;
    case DacPixelMask:
    case DacReadIndex:
    case DacWriteIndex:
    case DacData:
        return dac.in(port);
    default:
        return ega.in(port);
    }
}
