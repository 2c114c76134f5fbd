// The EGA-compatible planar memory of mode 10h: four planes, the four
// latches, the graphics controller (3CEh/3CFh) and the sequencer's map mask
// (3C4h/3C5h). The CPU reaches the planes through segment A000h.
#pragma once

#include <array>
#include <cstdint>

class Ega {
  public:
    // Power-on: planes cleared, registers at their defaults.
    void reset();
    // What a BIOS mode set leaves for `videoMode` (video.h): the registers
    // at their power-on values, the planes cleared in graphics modes.
    void loadBiosDefaults(std::uint8_t videoMode);

    // 3C4h/3C5h and 3CEh/3CFh (ports.h); other ports are not the EGA's.
    void out(std::uint16_t port, std::uint8_t value);
    std::uint8_t in(std::uint16_t port) const;

    // A CPU read or write of A000:offset.
    std::uint8_t read(std::uint16_t offset);
    void write(std::uint16_t offset, std::uint8_t value);

    // The colour of pixel (x, y) in mode 10h: the four plane bits.
    std::uint8_t pixel(int x, int y) const;

    // 64 KiB a plane, as on a 256 KiB card; mode 10h shows the first 28,000 bytes.
    std::array<std::array<std::uint8_t, 0x10000>, 4> planes{};
    std::array<std::uint8_t, 4> latches{};
    std::array<std::uint8_t, 9> graphics{}; // indexed by GraphicsRegister (ports.h)
    std::uint8_t graphicsIndex = 0;
    std::uint8_t sequencerIndex = 0;
    std::uint8_t mapMask = 0x0F;
};
