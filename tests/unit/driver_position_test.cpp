// The pointer's place on the picture in the mouse driver's coordinates, for
// the pictures the window and the page show.
#include "platform/pc/driver_position.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(DriverPosition, TextCellsOverAnyPictureAndEgaPixels) {
    struct Case {
        std::uint8_t mode;
        int width, height; // the picture's
        double x, y;
        DriverPosition expected;
    };
    const Case cases[] = {
        {TextMode80x25, 720, 400, 0, 0, {0, 0}},
        {TextMode80x25, 720, 400, 9 * 54 + 4, 16 * 9 + 8, {8 * 54 + 3, 8 * 9 + 4}}, // cell (55, 10)
        {TextMode80x25, 720, 400, 8, 15, {7, 7}},            // the last dot of cell (1, 1)
        {TextMode80x25, 720, 400, 719.9, 399.9, {639, 199}}, // the last pixel
        {TextMode80x25, 720, 400, -3, 500, {0, 199}},        // off the picture: its edge
        {TextMode80x25, 640, 400, 639, 399, {639, 199}},     // 8-dot cells
        {EgaMode640x350, 640, 350, 320.5, 349.2, {320, 349}},
        {EgaMode640x350, 640, 350, 700, -1, {639, 0}},
        {EgaMode640x350, 720, 400, 719, 399, {639, 349}}, // the text picture, not yet redrawn
        {TextMode80x25, 0, 0, 100, 100, {0, 0}},          // nothing shown yet
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + " " + std::to_string(c.x) + "," +
                     std::to_string(c.y));
        EXPECT_EQ(driverPosition(c.mode, c.width, c.height, c.x, c.y), c.expected);
    }
}

} // namespace
