// The DAC through its ports: indices, six-bit registers, the pixel mask,
// the BIOS defaults and the INT 10h block read.
#include <gtest/gtest.h>

#include "platform/bios.h"
#include "platform/headless/headless.h"
#include "platform/ports.h"

namespace {

class Dac : public ::testing::Test {
  protected:
    void SetUp() override { headless::reset(); }
    ::Vga& vga() { return headless::pc().vga; }
};

TEST_F(Dac, DacWriteIndexMovesOnAfterBlue) {
    outPort(DacWriteIndex, 10);
    for (std::uint8_t v : {1, 2, 3, 4, 5, 6}) {
        outPort(DacData, v);
    }
    EXPECT_EQ(vga().dac.registers[10 * 3 + 0], 1);
    EXPECT_EQ(vga().dac.registers[10 * 3 + 2], 3);
    EXPECT_EQ(vga().dac.registers[11 * 3 + 0], 4);
    EXPECT_EQ(inPort(DacWriteIndex), 12);
    // 255 wraps to 0.
    outPort(DacWriteIndex, 255);
    for (int i = 0; i < 6; ++i) {
        outPort(DacData, 9);
    }
    EXPECT_EQ(vga().dac.registers[0], 9);
}

TEST_F(Dac, DacKeepsSixBitsSoBytesFiveSixSevenShiftedShowLevelOne) {
    for (std::uint8_t byte : {5, 6, 7}) {
        SCOPED_TRACE(byte);
        outPort(DacWriteIndex, 1);
        outPort(DacData, byte >> 2);
        outPort(DacData, 0xC0 | (byte >> 2)); // the top two bits are not stored
        outPort(DacData, 0);
        EXPECT_EQ(vga().dac.registers[3], 1);
        EXPECT_EQ(vga().dac.registers[4], 1);
    }
}

TEST_F(Dac, DacReadsBackThroughTheReadIndex) {
    outPort(DacReadIndex, 7);
    EXPECT_EQ(inPort(DacReadIndex), 3); // DAC state: read mode
    const std::uint8_t r = inPort(DacData), g = inPort(DacData), b = inPort(DacData);
    EXPECT_EQ(r, 42); // colour 7, light grey: 2/3 of each
    EXPECT_EQ(g, 42);
    EXPECT_EQ(b, 42);
    EXPECT_EQ(inPort(DacData), 0); // register 8 next: the BIOS leaves 64-255 black
}

TEST_F(Dac, PixelMaskSelectsTheShownRegister) {
    outPort(DacPixelMask, 0x0F);
    EXPECT_EQ(inPort(DacPixelMask), 0x0F);
    const Frame f = headless::pc().compose();
    // Colour 8 uses DAC 38h; masked with 0Fh it shows register 8, dark blue.
    EXPECT_EQ(frameColour(f, 8), (Rgb{0, 0, 0x55}));
    outPort(DacPixelMask, 0xFF);
    EXPECT_EQ(frameColour(headless::pc().compose(), 8), (Rgb{0x55, 0x55, 0x55}));
}

TEST_F(Dac, BiosDefaultsOfTextMode3) {
    const Frame f = headless::pc().compose();
    EXPECT_EQ(frameColour(f, 6), (Rgb{0xAA, 0x55, 0x00})); // brown via DAC 20
    EXPECT_EQ(frameColour(f, 15), (Rgb{0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(frameColour(f, 1), (Rgb{0x00, 0x00, 0xAA}));
    EXPECT_EQ(f.palette[8], 0x38);
}

TEST_F(Dac, BlockReadFillsTheCallersBufferFromRegisterZero) {
    std::uint8_t buffer[256 * 3];
    outPort(DacWriteIndex, 0);
    outPort(DacData, 63);
    outPort(DacData, 1);
    outPort(DacData, 2);
    biosReadDacBlock(0, 256, buffer);
    EXPECT_EQ(buffer[0], 63);
    EXPECT_EQ(buffer[1], 1);
    EXPECT_EQ(buffer[2], 2);
    EXPECT_EQ(buffer[63 * 3], 63);
    EXPECT_EQ(buffer[255 * 3 + 2], 0);
}

} // namespace
