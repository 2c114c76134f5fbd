// xterm's mouse reports (SGR and X10) as what the PC's mouse driver and the
// BIOS shift flags take: the pointer's place in the driver's text-mode
// coordinates, the buttons held, the modifiers. Pure: keeps what the reports
// have told so far and gives the events that changed it.
#pragma once

#include <cstdint>

#include "platform/pc/backend.h"

class MouseReports {
  public:
    // The events one report makes: shift flags, a move, buttons; at most
    // one of each, in that order.
    struct Events {
        HostInput input[3];
        int count = 0;
    };

    // A report's button code (its bits as xterm sends them), its 1-based
    // cell, and whether it is a release (SGR's 'm', or X10's "no button").
    Events report(int buttonCode, int column, int row, bool release);

    // X10's bytes carry each number plus 32.
    static constexpr int x10Offset = 32;
    // An X10 report's button code with no button: a release.
    static bool x10Release(int buttonCode);

  private:
    std::uint8_t buttons_ = 0;
    std::int32_t x_ = -1;
    std::int32_t y_ = -1;
    std::uint8_t shiftFlags_ = 0;
};
