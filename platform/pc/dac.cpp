// 3C6h (R/W): PEL Mask — ANDed with the index of every pixel.
// 3C7h (W): PEL Address Read Mode — index of the entry read from 3C9h.
//      (R): DAC State — 0 after 3C8h was written, 3 after 3C7h.
// 3C8h (R/W): PEL Address Write Mode — index of the entry written to 3C9h.
// 3C9h (R/W): PEL Data — red, green, blue, 6 bits each; the index moves on
//             after blue.
#include "platform/pc/dac.h"

#include "platform/ports.h"

namespace {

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

void Dac::reset() {
    loadBiosDefaults();
    writeIndex = readIndex = 0;
    writePhase = readPhase = 0;
    pending = {};
    lastWasRead = false;
}

void Dac::loadBiosDefaults() {
    registers = biosDefaultDac;
    ++registerWrites;
    pixelMask = 0xFF;
}

void Dac::writeData(std::uint8_t value) {
    pending[writePhase++] = value & dacComponentMask;
    if (writePhase == 3) {
        for (int c = 0; c < 3; ++c) {
            registers[writeIndex * 3 + c] = pending[c];
            ++registerWrites;
        }
        ++writeIndex; // wraps at 256
        writePhase = 0;
    }
}

std::uint8_t Dac::readData() {
    std::uint8_t value = registers[readIndex * 3 + readPhase++];
    if (readPhase == 3) {
        ++readIndex;
        readPhase = 0;
    }
    return value;
}

void Dac::out(std::uint16_t port, std::uint8_t value) {
    switch (port) {
    case DacPixelMask:
        pixelMask = value;
        break;
    case DacReadIndex:
        readIndex = value;
        readPhase = 0;
        lastWasRead = true;
        break;
    case DacWriteIndex:
        writeIndex = value;
        writePhase = 0;
        lastWasRead = false;
        break;
    case DacData:
        writeData(value);
        break;
    default:
        break;
    }
}

std::uint8_t Dac::in(std::uint16_t port) {
    switch (port) {
    case DacPixelMask:
        return pixelMask;
    case DacReadIndex:
        return lastWasRead ? 3 : 0;
    case DacWriteIndex:
        return writeIndex;
    case DacData:
        return readData();
    default:
        return 0xFF;
    }
}
