// The VGA DAC, attribute palette and EGA planes, driven through their ports.
#include <gtest/gtest.h>

#include "platform/bios.h"
#include "platform/headless/headless.h"
#include "platform/ports.h"
#include "platform/video.h"

namespace {

class Vga : public ::testing::Test {
  protected:
    void SetUp() override { headless::reset(); }
    ::Vga& vga() { return headless::pc().vga; }
};

TEST_F(Vga, DacWriteIndexMovesOnAfterBlue) {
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

TEST_F(Vga, DacKeepsSixBitsSoBytesFiveSixSevenShiftedShowLevelOne) {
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

TEST_F(Vga, DacReadsBackThroughTheReadIndex) {
    outPort(DacReadIndex, 7);
    EXPECT_EQ(inPort(DacReadIndex), 3); // DAC state: read mode
    const std::uint8_t r = inPort(DacData), g = inPort(DacData), b = inPort(DacData);
    EXPECT_EQ(r, 42); // colour 7, light grey: 2/3 of each
    EXPECT_EQ(g, 42);
    EXPECT_EQ(b, 42);
    EXPECT_EQ(inPort(DacData), 0); // register 8 next: the BIOS leaves 64-255 black
}

TEST_F(Vga, PixelMaskSelectsTheShownRegister) {
    outPort(DacPixelMask, 0x0F);
    EXPECT_EQ(inPort(DacPixelMask), 0x0F);
    const Frame f = headless::pc().compose();
    // Colour 8 uses DAC 38h; masked with 0Fh it shows register 8, dark blue.
    EXPECT_EQ(frameColour(f, 8), (Rgb{0, 0, 0x55}));
    outPort(DacPixelMask, 0xFF);
    EXPECT_EQ(frameColour(headless::pc().compose(), 8), (Rgb{0x55, 0x55, 0x55}));
}

TEST_F(Vga, BiosDefaultsOfTextMode3) {
    const Frame f = headless::pc().compose();
    EXPECT_EQ(frameColour(f, 6), (Rgb{0xAA, 0x55, 0x00})); // brown via DAC 20
    EXPECT_EQ(frameColour(f, 15), (Rgb{0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(frameColour(f, 1), (Rgb{0x00, 0x00, 0xAA}));
    EXPECT_EQ(f.palette[8], 0x38);
}

TEST_F(Vga, BlockReadFillsTheCallersBufferFromRegisterZero) {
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

TEST_F(Vga, AttributePaletteRegistersThroughTheFlipFlop) {
    inPort(InputStatus1);
    outPort(AttributeAddressData, 6);
    outPort(AttributeAddressData, 0x06);
    EXPECT_EQ(vga().attribute.palette[6], 0x06);
}

TEST_F(Vga, PortAccessCostsAboutOneMicrosecond) {
    const std::uint64_t start = headless::nowNs();
    for (int i = 0; i < 1025; ++i) {
        outPort(DacData, 0);
    }
    EXPECT_EQ(headless::nowNs() - start, 1'025'000u);
}

TEST_F(Vga, WriteThroughBitMaskKeepsLatchedBitsInEveryEnabledPlane) {
    setVideoMode(EgaMode640x350);
    for (int p = 0; p < 4; ++p) {
        vga().ega.planes[p][100] = static_cast<std::uint8_t>(0xA0 | p);
    }
    outPort(SequencerIndex, SequencerMapMask);
    outPort(SequencerData, 0x0B); // planes 0, 1 and 3
    outPort(GraphicsIndex, GraphicsBitMask);
    outPort(GraphicsData, 0x0F);
    displayRead(100); // loads the latches
    displayWrite(100, 0x55);
    EXPECT_EQ(vga().ega.planes[0][100], 0xA5);
    EXPECT_EQ(vga().ega.planes[1][100], 0xA5);
    EXPECT_EQ(vga().ega.planes[2][100], 0xA2); // not enabled
    EXPECT_EQ(vga().ega.planes[3][100], 0xA5);
}

TEST_F(Vga, ReadMapSelectChoosesThePlaneARead) {
    setVideoMode(EgaMode640x350);
    for (int p = 0; p < 4; ++p) {
        vga().ega.planes[p][7] = static_cast<std::uint8_t>(p + 1);
    }
    outPort(GraphicsIndex, GraphicsReadMapSelect);
    outPort(GraphicsData, 2);
    EXPECT_EQ(displayRead(7), 3);
    EXPECT_EQ(vga().ega.latches[3], 4);
}

TEST_F(Vga, SetResetAndFunctionSelectCombineWithTheLatches) {
    setVideoMode(EgaMode640x350);
    vga().ega.planes[0][0] = 0xF0;
    outPort(SequencerIndex, SequencerMapMask);
    outPort(SequencerData, 0x01);
    outPort(GraphicsIndex, GraphicsDataRotate);
    outPort(GraphicsData, 3 << 3); // XOR
    displayRead(0);
    displayWrite(0, 0xFF);
    EXPECT_EQ(vga().ega.planes[0][0], 0x0F);
    outPort(GraphicsIndex, GraphicsDataRotate);
    outPort(GraphicsData, 0);
    outPort(GraphicsIndex, GraphicsEnableSetReset);
    outPort(GraphicsData, 0x01);
    outPort(GraphicsIndex, GraphicsSetReset);
    outPort(GraphicsData, 0x00);
    displayWrite(0, 0xFF); // set/reset wins over the processor byte
    EXPECT_EQ(vga().ega.planes[0][0], 0x00);
}

TEST_F(Vga, PixelColourIsTheFourPlaneBits) {
    setVideoMode(EgaMode640x350);
    vga().ega.planes[0][80 + 1] = 0x80; // pixel (8, 1)
    vga().ega.planes[2][80 + 1] = 0x80;
    EXPECT_EQ(vga().ega.pixel(8, 1), 5);
    EXPECT_EQ(vga().ega.pixel(9, 1), 0);
}

} // namespace
