// The VGA colour table as the program keeps it: 256 entries of red, green and
// blue on a 0 to 255 scale; the DAC shows each byte divided by 4.
#pragma once

#include <cstdint>

struct Palette {
    std::uint8_t bytes[256 * 3];
};

void setPalette(const Palette& palette);
void fadePalette(const Palette& from, const Palette& to);
