#include "platform/web/picture.h"

// Stand-in until the VGA display is in: each cell as its background with a
// block of its foreground where a glyph would be.
PictureSize drawPicture(const Frame& frame, std::vector<std::uint8_t>& rgba) {
    constexpr int width = 720, height = 400;
    rgba.assign(static_cast<std::size_t>(width) * height * 4, 255);
    for (int row = 0; row < 25; ++row) {
        for (int col = 0; col < 80; ++col) {
            const std::uint8_t ch = frame.cells[(row * 80 + col) * 2];
            const std::uint8_t attr = frame.cells[(row * 80 + col) * 2 + 1];
            const Rgb bg = frameColour(frame, attr >> 4 & 7);
            const Rgb fg = frameColour(frame, attr & 15);
            const bool glyph = ch != ' ' && ch != 0 && ch != 0xFF;
            for (int y = 0; y < 16; ++y) {
                for (int x = 0; x < 9; ++x) {
                    const bool on = glyph && x >= 1 && x <= 6 && y >= 4 && y <= 11;
                    const Rgb c = on ? fg : bg;
                    std::uint8_t* p = &rgba[((row * 16 + y) * width + col * 9 + x) * 4];
                    p[0] = c.r;
                    p[1] = c.g;
                    p[2] = c.b;
                }
            }
        }
    }
    return {width, height};
}
