// The VGA attribute controller: the 16 palette registers that map a text
// colour (or a mode 10h pixel's colour) to a DAC register, and the mode
// control register, behind the index/data flip-flop of port 3C0h.
#pragma once

#include <array>
#include <cstdint>

// The attribute byte of a text cell: TextAttribute (console.h).

// A palette register holds six bits: the DAC register its colour shows.
constexpr std::uint8_t paletteRegisterMask = 0x3F;

// Register 10h, Attribute Mode Control.
enum AttributeModeBit : std::uint8_t {
    AttributeModeGraphics = 0x01,     // graphics mode (mode 10h)
    AttributeModeLineGraphics = 0x04, // column 9 repeats column 8 for C0h-DFh
    AttributeModeBlink = 0x08,        // attribute bit 7 blinks
};

class AttributeController {
  public:
    // Power-on: text mode 3's registers, the flip-flop at index.
    void reset();
    // What a BIOS mode set loads for `videoMode` (video.h).
    void loadBiosDefaults(std::uint8_t videoMode);

    // 3C0h: an index write, then a data write, the flip-flop alternating.
    void write(std::uint8_t value);
    // 3C1h: the register the index selects.
    std::uint8_t read() const;
    // A read of 3DAh (Input Status 1) sets the flip-flop back to index.
    void resetFlipFlop() { flipFlop = false; }

    bool blinkEnabled() const { return (modeControl & AttributeModeBlink) != 0; }

    std::array<std::uint8_t, 16> palette{};
    std::uint8_t modeControl = AttributeModeLineGraphics | AttributeModeBlink;
    std::uint8_t index = 0;
    bool flipFlop = false; // false: the next 3C0h write is an index
};

// The 16 palette registers as the BIOS sets them.
extern const std::array<std::uint8_t, 16> biosDefaultPalette;
