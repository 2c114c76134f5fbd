// Code page 437, the VGA's character set, to and from Unicode. The terminal
// shows each cell's byte as the glyph the VGA's character ROM draws for it,
// including the pictures of the control bytes.
#pragma once

#include <cstdint>
#include <string_view>

namespace cp437 {

// The code point the VGA draws for `byte`. 0x00 and 0xFF draw nothing and map
// to a space.
char32_t toUnicode(std::uint8_t byte);

// `byte`'s glyph as UTF-8 (1 to 3 bytes; points into a constant table).
std::string_view toUtf8(std::uint8_t byte);

// True for the glyphs whose width terminals disagree on: the pictures of
// 0x01-0x1F and 0x7F, some of which have emoji forms drawn two cells wide.
// The renderer places the cursor explicitly after each of them.
bool widthUncertain(std::uint8_t byte);

// The code page 437 byte for a typed character: printable ASCII and the
// characters of 0x80-0xFF. -1 when the code page has none. The pictures of
// the control bytes are not taken back: typed, they would become control keys.
int fromUnicode(char32_t codePoint);

} // namespace cp437
