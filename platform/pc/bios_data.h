// The BIOS data area fields the machine keeps (tick count, shift flags) and
// the interrupt vector table entries the program reads and sets.
#pragma once

#include <array>
#include <cstdint>

#include "platform/bios.h"

class BiosData {
  public:
    void reset();

    std::uint32_t tickCount = 0;   // 0040:006C
    std::uint8_t midnightFlag = 0; // 0040:0070
    std::uint8_t shiftFlags = 0;   // 0040:0017
    std::array<InterruptRoutine, 256> vectors{};
};

// What INT 1Ch points at when the machine starts: the BIOS's own IRET.
void biosDummyInterrupt();
