// The VGA card: its three devices and the port addresses that reach them.
// The DAC (dac.h), the attribute controller (attribute_controller.h) and the
// EGA-compatible planes with the graphics controller and sequencer (ega.h).
#pragma once

#include <cstdint>

#include "platform/pc/attribute_controller.h"
#include "platform/pc/dac.h"
#include "platform/pc/ega.h"
#include "platform/video.h"

class Vga {
  public:
    // Power-on, in text mode 3.
    void reset();
    // INT 10h AH=00h: what the BIOS programs for `newMode`.
    void setMode(std::uint8_t newMode);

    // A port access, passed to the device that decodes the address.
    void out(std::uint16_t port, std::uint8_t value);
    std::uint8_t in(std::uint16_t port);

    std::uint8_t mode = TextMode80x25;
    Dac dac;
    AttributeController attribute;
    Ega ega;
};
