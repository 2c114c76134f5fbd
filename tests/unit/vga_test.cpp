// The VGA card as a whole: what a port access costs.
#include <gtest/gtest.h>

#include "platform/headless/headless.h"
#include "platform/ports.h"

namespace {

class Vga : public ::testing::Test {
  protected:
    void SetUp() override { headless::reset(); }
};

TEST_F(Vga, PortAccessCostsAboutOneMicrosecond) {
    const std::uint64_t start = headless::nowNs();
    for (int i = 0; i < 1025; ++i) {
        outPort(DacData, 0);
    }
    EXPECT_EQ(headless::nowNs() - start, 1'025'000u);
}

} // namespace
