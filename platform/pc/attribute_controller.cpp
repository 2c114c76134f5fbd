// 3C0h (W): Attribute Address/Data — index (bits 0-4) then data, a flip-flop
//           chooses which; reading 3DAh sets it back to index.
// 3C1h (R): Attribute Data Read — the register the index selects.
// Registers 00h-0Fh: palette, six bits each; 10h: mode control.
#include "platform/pc/attribute_controller.h"

#include "platform/video.h"

namespace {

constexpr std::uint8_t paletteRegisters = 16;
constexpr std::uint8_t modeControlRegister = 0x10;
constexpr std::uint8_t indexMask = 0x1F;

} // namespace

// Colour 6 is brown (DAC 20, 14h), colours 8-15 the bright set at 38h-3Fh.
const std::array<std::uint8_t, 16> biosDefaultPalette = {
    0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07, 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F,
};

void AttributeController::reset() {
    loadBiosDefaults(TextMode80x25);
    index = 0;
    flipFlop = false;
}

void AttributeController::loadBiosDefaults(std::uint8_t videoMode) {
    palette = biosDefaultPalette;
    modeControl = videoMode == EgaMode640x350 ? AttributeModeGraphics
                                              : AttributeModeLineGraphics | AttributeModeBlink;
}

void AttributeController::write(std::uint8_t value) {
    if (!flipFlop) {
        index = value & indexMask;
    } else if (index < paletteRegisters) {
        palette[index] = value & paletteRegisterMask;
    } else if (index == modeControlRegister) {
        modeControl = value;
    }
    flipFlop = !flipFlop;
}

std::uint8_t AttributeController::read() const {
    if (index < paletteRegisters) {
        return palette[index];
    }
    return index == modeControlRegister ? modeControl : 0;
}
