// The attribute controller through port 3C0h: the flip-flop, the palette
// registers and mode control.
#include <gtest/gtest.h>

#include "platform/headless/headless.h"
#include "platform/ports.h"
#include "platform/video.h"

namespace {

class AttributeController : public ::testing::Test {
  protected:
    void SetUp() override { headless::reset(); }
    ::Vga& vga() { return headless::pc().vga; }
};

TEST_F(AttributeController, AttributePaletteRegistersThroughTheFlipFlop) {
    inPort(InputStatus1);
    outPort(AttributeAddressData, 6);
    outPort(AttributeAddressData, 0x06);
    EXPECT_EQ(vga().attribute.palette[6], 0x06);
}

// Mode control bit 3 decides whether attribute bit 7 blinks; a mode set
// turns it back on in text mode.
TEST_F(AttributeController, ModeControlSwitchesBlinkAndReadsBack) {
    inPort(InputStatus1);
    outPort(AttributeAddressData, 0x10);
    outPort(AttributeAddressData, AttributeModeLineGraphics);
    EXPECT_FALSE(headless::pc().compose().blinkEnabled);
    outPort(AttributeAddressData, 0x10); // the flip-flop is back at index
    EXPECT_EQ(inPort(AttributeDataRead), AttributeModeLineGraphics);
    setVideoMode(TextMode80x25);
    EXPECT_TRUE(headless::pc().compose().blinkEnabled);
}

// A palette register keeps six bits; reading 3DAh sets the flip-flop back
// to index even between an index and its data.
TEST_F(AttributeController, PaletteRegistersKeepSixBitsAndInputStatusResetsTheFlipFlop) {
    inPort(InputStatus1);
    outPort(AttributeAddressData, 3);
    inPort(InputStatus1);
    outPort(AttributeAddressData, 5); // an index again, not data for 3
    outPort(AttributeAddressData, 0xFF);
    EXPECT_EQ(vga().attribute.palette[3], 0x03);
    EXPECT_EQ(vga().attribute.palette[5], 0x3F);
}

} // namespace
