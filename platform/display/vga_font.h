// The character generator of mode 3: 256 glyphs in code page 437 order, 16
// rows of 8 dots each, bit 7 the leftmost dot. Made at build time from a
// Debian console font (embed_font.cpp).
#pragma once

#include <array>
#include <cstdint>

constexpr int glyphRows = 16;
using Glyph = std::array<std::uint8_t, glyphRows>;
extern const std::array<Glyph, 256> vgaFont;
