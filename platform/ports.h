// Port I/O of the emulated PC. Every access is a safe point and costs the
// machine the time of one ISA bus cycle (about 1 us).
#pragma once

#include <cstdint>

enum VgaPort : std::uint16_t {
    AttributeAddressData = 0x3C0, // write: index, then data (flip-flop)
    AttributeDataRead = 0x3C1,
    SequencerIndex = 0x3C4,
    SequencerData = 0x3C5,
    DacPixelMask = 0x3C6,
    DacReadIndex = 0x3C7, // write: read index; read: DAC state
    DacWriteIndex = 0x3C8,
    DacData = 0x3C9,
    GraphicsIndex = 0x3CE,
    GraphicsData = 0x3CF,
    InputStatus1 = 0x3DA, // read resets the attribute flip-flop
};

enum SequencerRegister : std::uint8_t {
    SequencerMapMask = 2,
};

enum GraphicsRegister : std::uint8_t {
    GraphicsSetReset = 0,
    GraphicsEnableSetReset = 1,
    GraphicsColorCompare = 2,
    GraphicsDataRotate = 3,
    GraphicsReadMapSelect = 4,
    GraphicsMode = 5,
    GraphicsMisc = 6,
    GraphicsColorDontCare = 7,
    GraphicsBitMask = 8,
};

void outPort(std::uint16_t port, std::uint8_t value);
std::uint8_t inPort(std::uint16_t port);
