// Mode 10h memory through the graphics controller and the sequencer: map
// mask, bit mask, latches, read map, set/reset and function select.
#include <gtest/gtest.h>

#include "platform/headless/headless.h"
#include "platform/ports.h"
#include "platform/video.h"

namespace {

class Ega : public ::testing::Test {
  protected:
    void SetUp() override { headless::reset(); }
    ::Vga& vga() { return headless::pc().vga; }
};

// The planes start as A0, A1, A2 and A3. With bit mask 0x0F the low four bits come from the
// written 0x55 and the high four from the latches, so each enabled plane ends as A5.
TEST_F(Ega, WriteThroughBitMaskKeepsLatchedBitsInEveryEnabledPlane) {
    setVideoMode(EgaMode640x350);
    for (int p = 0; p < 4; ++p) {
        vga().ega.planes[p][100] = static_cast<std::uint8_t>(0xA0 | p);
    }
    outPort(SequencerIndex, SequencerMapMask);
    outPort(SequencerData, 0x0B); // planes 0, 1 and 3
    outPort(GraphicsIndex, GraphicsBitMask);
    outPort(GraphicsData, 0x0F);
    // The value read is not used, but the read must come after the planes are filled and before
    // the write, which merges with what it latched.
    displayRead(100); // loads the latches
    displayWrite(100, 0x55);
    EXPECT_EQ(vga().ega.planes[0][100], 0xA5);
    EXPECT_EQ(vga().ega.planes[1][100], 0xA5);
    EXPECT_EQ(vga().ega.planes[2][100], 0xA2); // not enabled
    EXPECT_EQ(vga().ega.planes[3][100], 0xA5);
}

TEST_F(Ega, ReadMapSelectChoosesThePlaneARead) {
    setVideoMode(EgaMode640x350);
    for (int p = 0; p < 4; ++p) {
        vga().ega.planes[p][7] = static_cast<std::uint8_t>(p + 1);
    }
    outPort(GraphicsIndex, GraphicsReadMapSelect);
    outPort(GraphicsData, 2);
    EXPECT_EQ(displayRead(7), 3);
    // One read latches all four planes, whichever one the read map returns.
    EXPECT_EQ(vga().ega.latches[3], 4);
}

TEST_F(Ega, SetResetAndFunctionSelectCombineWithTheLatches) {
    setVideoMode(EgaMode640x350);
    vga().ega.planes[0][0] = 0xF0;
    outPort(SequencerIndex, SequencerMapMask);
    outPort(SequencerData, 0x01);
    outPort(GraphicsIndex, GraphicsDataRotate);
    outPort(GraphicsData, 3 << 3); // XOR
    displayRead(0);
    // The latch holds F0, so FF XOR F0 gives 0F.
    displayWrite(0, 0xFF);
    EXPECT_EQ(vga().ega.planes[0][0], 0x0F);
    outPort(GraphicsIndex, GraphicsDataRotate);
    // Back to plain replacement: under XOR the latched F0 would turn the set/reset result 00 into
    // F0.
    outPort(GraphicsData, 0);
    outPort(GraphicsIndex, GraphicsEnableSetReset);
    outPort(GraphicsData, 0x01);
    outPort(GraphicsIndex, GraphicsSetReset);
    outPort(GraphicsData, 0x00);
    displayWrite(0, 0xFF); // set/reset wins over the processor byte
    EXPECT_EQ(vga().ega.planes[0][0], 0x00);
}

TEST_F(Ega, PixelColourIsTheFourPlaneBits) {
    setVideoMode(EgaMode640x350);
    // Rows are 80 bytes and bit 7 is the leftmost pixel; planes 0 and 2 give 1 + 4 = 5.
    vga().ega.planes[0][80 + 1] = 0x80; // pixel (8, 1)
    vga().ega.planes[2][80 + 1] = 0x80;
    EXPECT_EQ(vga().ega.pixel(8, 1), 5);
    EXPECT_EQ(vga().ega.pixel(9, 1), 0);
}

} // namespace
