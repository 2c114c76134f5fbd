// The VGA DAC: 256 colour registers of three 6-bit components, the pixel
// mask, and the read and write indices that ports 3C7h-3C9h walk.
#pragma once

#include <array>
#include <cstdint>

class Dac {
  public:
    // Power-on: the defaults loaded, indices at 0.
    void reset();
    // What a BIOS mode set loads: the default registers, the mask open.
    void loadBiosDefaults();

    // 3C6h-3C9h (ports.h); other ports are not the DAC's.
    void out(std::uint16_t port, std::uint8_t value);
    std::uint8_t in(std::uint16_t port);

    // Register n's red, green and blue at 3n, 3n+1, 3n+2, six bits each.
    std::array<std::uint8_t, 256 * 3> registers{};
    // Counts the writes that change registers: the machine compares them
    // with its last frame's only when this moved.
    std::uint32_t registerWrites = 0;
    std::uint8_t pixelMask = 0xFF;
    std::uint8_t writeIndex = 0;
    std::uint8_t readIndex = 0;
    std::uint8_t writePhase = 0; // 0 red, 1 green, 2 blue
    std::uint8_t readPhase = 0;
    std::array<std::uint8_t, 3> pending{}; // a write's components until blue
    bool lastWasRead = false;              // 3C7h reads 3 after a read index write, 0 after write

  private:
    void writeData(std::uint8_t value);
    std::uint8_t readData();
};

// A DAC component holds six bits.
constexpr std::uint8_t dacComponentMask = 0x3F;

// The BIOS defaults of text mode 3: registers 0-63 as the EGA colour set,
// 64-255 as the BIOS leaves them.
extern const std::array<std::uint8_t, 256 * 3> biosDefaultDac;
