// Pictures of whole runs on the headless machine: the `picture` script
// command and every presented frame (ZORVAPP_PICTURES), read back as PNGs.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <vector>

#include "platform/display/vga_display.h"
#include "tests/support/whole_run.h"
#include "tools/png_file.h"

namespace {

std::uint32_t at(const RgbImage& image, int x, int y) {
    const std::uint8_t* p = &image.pixels[(static_cast<std::size_t>(y) * image.width + x) * 3];
    return static_cast<std::uint32_t>(p[0]) << 16 | p[1] << 8 | p[2];
}

// The colours of the 9 x 16 dots of the cell at (column, row), 1-based.
std::set<std::uint32_t> cellColours(const RgbImage& image, int column, int row) {
    std::set<std::uint32_t> colours;
    for (int dy = 0; dy < 16; ++dy) {
        for (int dx = 0; dx < 9; ++dx) {
            colours.insert(at(image, (column - 1) * 9 + dx, (row - 1) * 16 + dy));
        }
    }
    return colours;
}

RgbImage decoded(const WholeRun& run, const std::string& name) {
    RgbImage image(0, 0);
    const auto file = run.files.find(name);
    EXPECT_NE(file, run.files.end()) << name << " was not written";
    if (file != run.files.end()) {
        EXPECT_TRUE(readPng(file->second, image)) << name;
    }
    return image;
}

constexpr std::uint32_t magenta = 0xAA00AA, lightCyan = 0x55FFFF, lightGrey = 0xAAAAAA;

// Once the title has faded in, every dot is one of the 16 colours that the
// BIOS's DAC gives text mode; the menu's highlight is light cyan on magenta,
// the mouse's text cursor inverts the cell under it.
TEST(Pictures, TitlePictureShowsTheVgaColours) {
    RunOptions options;
    options.script = "wait 2500\ncell 66 10\nwait 100\npicture title.png\nbreak\n";
    const WholeRun run = runWholeProgram(options);
    const RgbImage title = decoded(run, "title.png");
    ASSERT_EQ(title.width, 720);
    ASSERT_EQ(title.height, 400);

    const std::set<std::uint32_t> vgaColours = {
        0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
        0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
    std::set<std::uint32_t> seen;
    for (int y = 0; y < title.height; ++y) {
        for (int x = 0; x < title.width; ++x) {
            seen.insert(at(title, x, y));
        }
    }
    for (const std::uint32_t c : seen) {
        EXPECT_TRUE(vgaColours.count(c)) << std::hex << c;
    }
    // "(artist": the bracket and a letter, highlighted.
    EXPECT_EQ(cellColours(title, 54, 8), (std::set<std::uint32_t>{magenta, lightCyan}));
    EXPECT_EQ(cellColours(title, 56, 8), (std::set<std::uint32_t>{magenta, lightCyan}));
    // A blank of "(courier   )" in 0x0B under the inverse cursor: 0x74, a
    // space on light grey.
    EXPECT_EQ(cellColours(title, 66, 10), (std::set<std::uint32_t>{lightGrey}));
    EXPECT_EQ(cellColours(title, 67, 10), (std::set<std::uint32_t>{0x000000}));
}

// With ZORVAPP_PICTURES every presented frame becomes frame-NNNNN.png, each
// the display's picture of that frame at its time, the fade's levels too.
TEST(Pictures, EveryPresentedFrameIsWrittenAsTheDisplayDrawsIt) {
    RunOptions options;
    options.script = "wait 1200\nbreak\n";
    options.mouse = "none";
    options.picturesDirectory = ".";
    const WholeRun run = runWholeProgram(options);
    ASSERT_GT(run.frames.size(), 10u);
    char name[32];
    std::snprintf(name, sizeof name, "frame-%05zu.png", run.frames.size() + 1);
    EXPECT_EQ(run.files.count(name), 0u);
    std::set<std::uint32_t> levels;
    for (std::size_t i = 0; i < run.frames.size(); i += run.frames.size() / 7) {
        SCOPED_TRACE(i);
        std::snprintf(name, sizeof name, "frame-%05zu.png", i + 1);
        const RgbImage picture = decoded(run, name);
        const Frame& frame = run.frames[i];
        const DisplaySize size = displaySize(frame);
        ASSERT_EQ(picture.width, size.width);
        ASSERT_EQ(picture.height, size.height);
        std::vector<std::uint32_t> expected(static_cast<std::size_t>(size.width) * size.height);
        drawFrame(frame, refreshAt(frame.timeNs), expected.data());
        for (int y = 0; y < size.height; ++y) {
            for (int x = 0; x < size.width; ++x) {
                ASSERT_EQ(at(picture, x, y), expected[y * size.width + x]) << x << "," << y;
            }
        }
        levels.insert(at(picture, 0, 0));
    }
    // The pictures went through the fades: more than black and one colour.
    EXPECT_GT(levels.size(), 2u);
}

} // namespace
