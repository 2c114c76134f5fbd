// The VGA: the DAC (3C6h-3C9h), the attribute controller's palette (3C0h),
// and the EGA-compatible planar memory of mode 10h with its graphics
// controller (3CEh/3CFh), sequencer map mask (3C4h/3C5h) and latches.
#pragma once

#include <array>
#include <cstdint>

class Vga {
  public:
    void reset();
    void setMode(std::uint8_t newMode);

    void out(std::uint16_t port, std::uint8_t value);
    std::uint8_t in(std::uint16_t port);

    std::uint8_t read(std::uint16_t offset);
    void write(std::uint16_t offset, std::uint8_t value);

    // The colour of pixel (x, y) in mode 10h: the four plane bits.
    std::uint8_t pixel(int x, int y) const;

    std::uint8_t mode = 0x03;

    // 3C6h PEL mask, 3C7h/3C8h indices, 3C9h data. Writes collect red, green
    // and blue; the register is written and the index moves on after blue.
    std::array<std::uint8_t, 256 * 3> dac{};
    std::uint8_t pixelMask = 0xFF;
    std::uint8_t dacWriteIndex = 0;
    std::uint8_t dacReadIndex = 0;
    std::uint8_t dacWritePhase = 0;
    std::uint8_t dacReadPhase = 0;
    std::array<std::uint8_t, 3> dacPending{};
    bool dacLastWasRead = false; // 3C7h state: 3 after a read index write, 0 after write

    // Attribute controller: 16 palette registers, mode control (10h).
    std::array<std::uint8_t, 16> palette{};
    std::uint8_t attributeMode = 0x0C; // blink on, line graphics on
    std::uint8_t attributeIndex = 0;
    bool attributeFlipFlop = false; // false: next 3C0h write is an index

    // Planes, latches and registers of mode 10h.
    // 64 KiB a plane, as on a 256 KiB card; mode 10h shows the first 28,000 bytes.
    std::array<std::array<std::uint8_t, 0x10000>, 4> planes{};
    std::array<std::uint8_t, 4> latches{};
    std::array<std::uint8_t, 9> graphics{}; // indexed by GraphicsRegister
    std::uint8_t graphicsIndex = 0;
    std::uint8_t sequencerIndex = 0;
    std::uint8_t mapMask = 0x0F;

  private:
    void writeDacData(std::uint8_t value);
    std::uint8_t readDacData();
};

// The BIOS defaults of text mode 3: DAC registers 0-63 as the EGA colour
// cube, 64-255 as the BIOS leaves them; the 16 palette registers.
extern const std::array<std::uint8_t, 256 * 3> biosDefaultDac;
extern const std::array<std::uint8_t, 16> biosDefaultPalette;
