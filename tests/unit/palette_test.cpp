// setPalette and fadePalette on the headless machine, judged by what the DAC
// holds, by the frames presented during a fade and by the machine time the
// port writes cost.
#include "app/palette.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "platform/headless/headless.h"
#include "platform/ports.h"

namespace {

constexpr std::uint64_t portNs = Machine::portAccessNs;
// One mask write, then per entry the index and three colour bytes.
constexpr std::uint64_t writesPerPalette = 1 + 256 * 4;
constexpr std::uint64_t fadeSteps = 256;

Palette uniform(std::uint8_t value) {
    Palette p;
    std::fill(std::begin(p.bytes), std::end(p.bytes), value);
    return p;
}

// Every byte different, multiples of 4 like the palettes the program builds.
Palette ramp() {
    Palette p;
    for (int i = 0; i < 768; ++i) {
        p.bytes[i] = static_cast<std::uint8_t>((i * 4) % 256);
    }
    return p;
}

void expectDacShows(const Palette& p) {
    const auto& dac = headless::pc().vga.dac.registers;
    for (int i = 0; i < 768; ++i) {
        ASSERT_EQ(dac[i], p.bytes[i] >> 2) << "component " << i;
    }
}

class PaletteTest : public ::testing::Test {
  protected:
    void SetUp() override { headless::reset(); }
};

TEST_F(PaletteTest, SetPaletteWritesEveryEntryAndOpensTheMask) {
    outPort(DacPixelMask, 0x0F);
    // Leave the DAC half-way through a colour: a routine that wrote the
    // index only once would then start out of step.
    outPort(DacWriteIndex, 17);
    outPort(DacData, 1);
    const Palette p = ramp();
    const std::uint64_t start = headless::nowNs();
    setPalette(p);
    EXPECT_EQ(headless::nowNs() - start, writesPerPalette * portNs);
    EXPECT_EQ(headless::pc().vga.dac.pixelMask, 0xFF);
    expectDacShows(p);
}

TEST_F(PaletteTest, BytesShowAtTheLevelOfTheLowerMultipleOfFour) {
    Palette p = uniform(0);
    const std::uint8_t bytes[] = {3, 4, 5, 6, 7, 8, 251, 252, 255};
    const std::uint8_t levels[] = {0, 1, 1, 1, 1, 2, 62, 63, 63};
    for (std::size_t i = 0; i < std::size(bytes); ++i) {
        p.bytes[i] = bytes[i];
    }
    setPalette(p);
    for (std::size_t i = 0; i < std::size(bytes); ++i) {
        SCOPED_TRACE(static_cast<int>(bytes[i]));
        EXPECT_EQ(headless::pc().vga.dac.registers[i], levels[i]);
    }
}

// Fades over the whole distance in both directions, a mixed one, and none:
// the DAC ends on `to` after exactly 256 steps of writes, and neither
// palette is touched.
TEST_F(PaletteTest, FadeEndsOnTargetAfter256Steps) {
    struct Case {
        const char* name;
        Palette from, to;
    };
    Palette mixedTo = ramp();
    std::reverse(std::begin(mixedTo.bytes), std::end(mixedTo.bytes));
    const Case cases[] = {
        {"0 to 255", uniform(0), uniform(255)},     {"255 to 0", uniform(255), uniform(0)},
        {"ramp to reversed ramp", ramp(), mixedTo}, {"to grey", ramp(), uniform(188)},
        {"from equal to", ramp(), ramp()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        headless::reset();
        const Palette fromCopy = c.from;
        const Palette toCopy = c.to;
        const std::uint64_t start = headless::nowNs();
        fadePalette(c.from, c.to);
        EXPECT_EQ(headless::nowNs() - start, fadeSteps * writesPerPalette * portNs);
        expectDacShows(c.to);
        EXPECT_TRUE(std::equal(std::begin(c.from.bytes), std::end(c.from.bytes),
                               std::begin(fromCopy.bytes)));
        EXPECT_TRUE(
            std::equal(std::begin(c.to.bytes), std::end(c.to.bytes), std::begin(toCopy.bytes)));
    }
}

// The frames presented during a fade show each component at the level that
// the number of steps done by then gives: one unit a step toward the target,
// the DAC showing a quarter of it. A frame may fall in the middle of a step,
// so entries written late in it may still show the step before.
TEST_F(PaletteTest, FadeFramesFollowOneUnitAStep) {
    struct Case {
        const char* name;
        std::uint8_t from, to;
    };
    const Case cases[] = {{"up by 255", 0, 255}, {"down by 255", 255, 0}, {"up to grey", 0, 188}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        headless::reset();
        // The fade starts from what the DAC shows, as in the program.
        setPalette(uniform(c.from));
        headless::pc().presentIfChanged();
        headless::clearFrames();
        const std::uint64_t start = headless::nowNs();
        fadePalette(uniform(c.from), uniform(c.to));
        const std::uint64_t stepNs = writesPerPalette * portNs;
        const auto& frames = headless::frames();
        ASSERT_GE(frames.size(), 10u);
        int lastLevel = c.from >> 2;
        for (const Frame& f : frames) {
            const std::uint64_t elapsed = f.timeNs - start;
            auto levelAfter = [&](std::uint64_t steps) {
                const int distance = std::abs(c.to - c.from);
                const int moved = static_cast<int>(std::min<std::uint64_t>(steps, distance));
                return (c.to > c.from ? c.from + moved : c.from - moved) >> 2;
            };
            // A few writes of slack either way for where in its port access
            // the frame was taken.
            const std::uint64_t slack = 4 * portNs;
            const int a = levelAfter(elapsed > slack ? (elapsed - slack) / stepNs : 0);
            const int b = levelAfter((elapsed + slack) / stepNs + 1);
            for (int i = 0; i < 768; ++i) {
                const int level = f.dac[i];
                ASSERT_TRUE(level >= std::min(a, b) && level <= std::max(a, b))
                    << "component " << i << " at " << elapsed << " ns shows " << level
                    << ", expected " << a << " to " << b;
            }
            // Never back against the direction of the fade.
            if (c.to > c.from) {
                EXPECT_GE(f.dac[767], lastLevel);
            } else {
                EXPECT_LE(f.dac[767], lastLevel);
            }
            lastLevel = f.dac[767];
        }
    }
}

} // namespace
