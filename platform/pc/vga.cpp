// 3C0h (W): Attribute Address/Data — index (bits 0-4) then data, a flip-flop
//           chooses which; reading 3DAh sets it back to index.
// 3C6h (R/W): PEL Mask — ANDed with the index of every pixel.
// 3C7h (W): PEL Address Read Mode — index of the entry read from 3C9h.
//      (R): DAC State — 0 after 3C8h was written, 3 after 3C7h.
// 3C8h (R/W): PEL Address Write Mode — index of the entry written to 3C9h.
// 3C9h (R/W): PEL Data — red, green, blue, 6 bits each; the index moves on
//             after blue.
// 3C4h/3C5h: Sequencer index/data; register 2 is the map mask.
// 3CEh/3CFh: Graphics Controller index/data, registers 0-8.
#include "platform/pc/vga.h"

#include "platform/ports.h"
#include "platform/video.h"

namespace {

constexpr std::uint8_t sixBits = 0x3F;
constexpr std::uint8_t attributeModeControl = 0x10;
constexpr std::uint8_t attributeIndexMask = 0x1F;

constexpr std::array<std::uint8_t, 256 * 3> makeBiosDefaultDac() {
    // Registers 0-63 hold the EGA colour set: bits 0-2 two thirds of blue,
    // green and red, bits 3-5 one third. Text mode 3 leaves 64-255 black.
    std::array<std::uint8_t, 256 * 3> dac{};
    for (int i = 0; i < 64; ++i) {
        dac[i * 3 + 0] = static_cast<std::uint8_t>(((i >> 2) & 1) * 42 + ((i >> 5) & 1) * 21);
        dac[i * 3 + 1] = static_cast<std::uint8_t>(((i >> 1) & 1) * 42 + ((i >> 4) & 1) * 21);
        dac[i * 3 + 2] = static_cast<std::uint8_t>(((i >> 0) & 1) * 42 + ((i >> 3) & 1) * 21);
    }
    return dac;
}

} // namespace

const std::array<std::uint8_t, 256 * 3> biosDefaultDac = makeBiosDefaultDac();
// Colour 6 is brown (DAC 20, 14h), colours 8-15 the bright set at 38h-3Fh.
const std::array<std::uint8_t, 16> biosDefaultPalette = {
    0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07, 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F,
};

void Vga::reset() {
    dac = biosDefaultDac;
    pixelMask = 0xFF;
    dacWriteIndex = dacReadIndex = 0;
    dacWritePhase = dacReadPhase = 0;
    dacPending = {};
    dacLastWasRead = false;
    palette = biosDefaultPalette;
    attributeMode = 0x0C;
    attributeIndex = 0;
    attributeFlipFlop = false;
    for (auto& plane : planes) {
        plane.fill(0);
    }
    latches = {};
    graphicsIndex = 0;
    sequencerIndex = 0;
    mode = TextMode80x25;
    setMode(TextMode80x25);
}

// What the BIOS mode set leaves: default palette and DAC, planes cleared in
// graphics modes, graphics controller at its power-on values.
void Vga::setMode(std::uint8_t newMode) {
    mode = newMode;
    dac = biosDefaultDac;
    pixelMask = 0xFF;
    palette = biosDefaultPalette;
    attributeMode = newMode == EgaMode640x350 ? 0x01 : 0x0C;
    graphics = {};
    graphics[GraphicsMisc] = newMode == EgaMode640x350 ? 0x05 : 0x0E;
    graphics[GraphicsColorDontCare] = 0x0F;
    graphics[GraphicsBitMask] = 0xFF;
    mapMask = 0x0F;
    latches = {};
    if (newMode == EgaMode640x350) {
        for (auto& plane : planes) {
            plane.fill(0);
        }
    }
}

void Vga::writeDacData(std::uint8_t value) {
    dacPending[dacWritePhase++] = value & sixBits;
    if (dacWritePhase == 3) {
        for (int c = 0; c < 3; ++c) {
            dac[dacWriteIndex * 3 + c] = dacPending[c];
        }
        ++dacWriteIndex; // wraps at 256
        dacWritePhase = 0;
    }
}

std::uint8_t Vga::readDacData() {
    std::uint8_t value = dac[dacReadIndex * 3 + dacReadPhase++];
    if (dacReadPhase == 3) {
        ++dacReadIndex;
        dacReadPhase = 0;
    }
    return value;
}

void Vga::out(std::uint16_t port, std::uint8_t value) {
    switch (port) {
    case AttributeAddressData:
        if (!attributeFlipFlop) {
            attributeIndex = value & attributeIndexMask;
        } else if (attributeIndex < 16) {
            palette[attributeIndex] = value & sixBits;
        } else if (attributeIndex == attributeModeControl) {
            attributeMode = value;
        }
        attributeFlipFlop = !attributeFlipFlop;
        break;
    case SequencerIndex:
        sequencerIndex = value;
        break;
    case SequencerData:
        if (sequencerIndex == SequencerMapMask) {
            mapMask = value & 0x0F;
        }
        break;
    case DacPixelMask:
        pixelMask = value;
        break;
    case DacReadIndex:
        dacReadIndex = value;
        dacReadPhase = 0;
        dacLastWasRead = true;
        break;
    case DacWriteIndex:
        dacWriteIndex = value;
        dacWritePhase = 0;
        dacLastWasRead = false;
        break;
    case DacData:
        writeDacData(value);
        break;
    case GraphicsIndex:
        graphicsIndex = value;
        break;
    case GraphicsData:
        if (graphicsIndex < graphics.size()) {
            graphics[graphicsIndex] = value;
        }
        break;
    default:
        break;
    }
}

std::uint8_t Vga::in(std::uint16_t port) {
    switch (port) {
    case AttributeDataRead:
        if (attributeIndex < 16) {
            return palette[attributeIndex];
        }
        return attributeIndex == attributeModeControl ? attributeMode : 0;
    case SequencerIndex:
        return sequencerIndex;
    case SequencerData:
        return sequencerIndex == SequencerMapMask ? mapMask : 0;
    case DacPixelMask:
        return pixelMask;
    case DacReadIndex:
        return dacLastWasRead ? 3 : 0;
    case DacWriteIndex:
        return dacWriteIndex;
    case DacData:
        return readDacData();
    case GraphicsIndex:
        return graphicsIndex;
    case GraphicsData:
        return graphicsIndex < graphics.size() ? graphics[graphicsIndex] : 0xFF;
    case InputStatus1:
        attributeFlipFlop = false;
        return 0;
    default:
        return 0xFF;
    }
}

// Every read loads all four latches. Read mode 0 answers the plane that the
// read map selects; read mode 1 answers 1 for each pixel whose colour matches
// the colour compare register in the planes that "don't care" keeps.
std::uint8_t Vga::read(std::uint16_t offset) {
    for (int p = 0; p < 4; ++p) {
        latches[p] = planes[p][offset];
    }
    if ((graphics[GraphicsMode] & 0x08) == 0) {
        return latches[graphics[GraphicsReadMapSelect] & 3];
    }
    std::uint8_t result = 0xFF;
    for (int p = 0; p < 4; ++p) {
        if ((graphics[GraphicsColorDontCare] >> p) & 1) {
            std::uint8_t want = ((graphics[GraphicsColorCompare] >> p) & 1) ? 0xFF : 0x00;
            result &= static_cast<std::uint8_t>(~(latches[p] ^ want));
        }
    }
    return result;
}

// Write modes 0-3 as the EGA has them: the processor byte (rotated) or the
// set/reset colour, combined with the latch by the function select, merged
// with the latch through the bit mask, into the planes the map mask enables.
void Vga::write(std::uint16_t offset, std::uint8_t value) {
    const std::uint8_t writeMode = graphics[GraphicsMode] & 3;
    const std::uint8_t rotate = graphics[GraphicsDataRotate] & 7;
    const std::uint8_t function = (graphics[GraphicsDataRotate] >> 3) & 3;
    const std::uint8_t rotated =
        static_cast<std::uint8_t>((value >> rotate) | (value << ((8 - rotate) & 7)));
    std::uint8_t bitMask = graphics[GraphicsBitMask];

    if (writeMode == 1) {
        for (int p = 0; p < 4; ++p) {
            if ((mapMask >> p) & 1) {
                planes[p][offset] = latches[p];
            }
        }
        return;
    }
    if (writeMode == 3) {
        bitMask &= rotated;
    }
    for (int p = 0; p < 4; ++p) {
        if (((mapMask >> p) & 1) == 0) {
            continue;
        }
        const bool setResetBit = (graphics[GraphicsSetReset] >> p) & 1;
        std::uint8_t data;
        switch (writeMode) {
        case 0:
            data = ((graphics[GraphicsEnableSetReset] >> p) & 1) ? (setResetBit ? 0xFF : 0x00)
                                                                 : rotated;
            break;
        case 2:
            data = ((value >> p) & 1) ? 0xFF : 0x00;
            break;
        default:
            data = setResetBit ? 0xFF : 0x00;
            break;
        }
        switch (function) {
        case 1:
            data &= latches[p];
            break;
        case 2:
            data |= latches[p];
            break;
        case 3:
            data ^= latches[p];
            break;
        default:
            break;
        }
        planes[p][offset] = static_cast<std::uint8_t>((data & bitMask) | (latches[p] & ~bitMask));
    }
}

std::uint8_t Vga::pixel(int x, int y) const {
    const int offset = y * egaBytesPerRow + x / 8;
    const int bit = 7 - (x & 7);
    std::uint8_t colour = 0;
    for (int p = 0; p < 4; ++p) {
        colour |= static_cast<std::uint8_t>(((planes[p][offset] >> bit) & 1) << p);
    }
    return colour;
}
