/*
 * Maps code page 437 bytes to glyphs and typed characters back to bytes. Two glyph tables and the
 * few bytes outside them feed glyph(), from which the UTF-8 of all 256 bytes is worked out at
 * compile time, so drawing a cell is a plain look-up. The way back uses another table, sorted by
 * code point and built on first need, that covers the high half; printable ASCII and the no-break
 * space are settled before it.
 */
#include "platform/terminal/cp437.h"

#include <algorithm>
#include <array>

namespace cp437 {
namespace {

constexpr std::uint8_t firstHighByte = 0x80;
constexpr std::uint8_t deleteByte = 0x7F;
constexpr std::uint8_t blankHighByte = 0xFF;
constexpr char32_t space = U' ';

// What the VGA character ROM draws for 0x00-0x1F.
constexpr std::array<char32_t, 32> lowGlyphs = {
    U' ',      U'\u263A', U'\u263B', U'\u2665', U'\u2666', U'\u2663', U'\u2660', U'\u2022',
    U'\u25D8', U'\u25CB', U'\u25D9', U'\u2642', U'\u2640', U'\u266A', U'\u266B', U'\u263C',
    U'\u25BA', U'\u25C4', U'\u2195', U'\u203C', U'\u00B6', U'\u00A7', U'\u25AC', U'\u21A8',
    U'\u2191', U'\u2193', U'\u2192', U'\u2190', U'\u221F', U'\u2194', U'\u25B2', U'\u25BC',
};

// 0x80-0xFF.
constexpr std::array<char32_t, 128> highGlyphs = {
    U'\u00C7', U'\u00FC', U'\u00E9', U'\u00E2', U'\u00E4', U'\u00E0', U'\u00E5', U'\u00E7',
    U'\u00EA', U'\u00EB', U'\u00E8', U'\u00EF', U'\u00EE', U'\u00EC', U'\u00C4', U'\u00C5',
    U'\u00C9', U'\u00E6', U'\u00C6', U'\u00F4', U'\u00F6', U'\u00F2', U'\u00FB', U'\u00F9',
    U'\u00FF', U'\u00D6', U'\u00DC', U'\u00A2', U'\u00A3', U'\u00A5', U'\u20A7', U'\u0192',
    U'\u00E1', U'\u00ED', U'\u00F3', U'\u00FA', U'\u00F1', U'\u00D1', U'\u00AA', U'\u00BA',
    U'\u00BF', U'\u2310', U'\u00AC', U'\u00BD', U'\u00BC', U'\u00A1', U'\u00AB', U'\u00BB',
    U'\u2591', U'\u2592', U'\u2593', U'\u2502', U'\u2524', U'\u2561', U'\u2562', U'\u2556',
    U'\u2555', U'\u2563', U'\u2551', U'\u2557', U'\u255D', U'\u255C', U'\u255B', U'\u2510',
    U'\u2514', U'\u2534', U'\u252C', U'\u251C', U'\u2500', U'\u253C', U'\u255E', U'\u255F',
    U'\u255A', U'\u2554', U'\u2569', U'\u2566', U'\u2560', U'\u2550', U'\u256C', U'\u2567',
    U'\u2568', U'\u2564', U'\u2565', U'\u2559', U'\u2558', U'\u2552', U'\u2553', U'\u256B',
    U'\u256A', U'\u2518', U'\u250C', U'\u2588', U'\u2584', U'\u258C', U'\u2590', U'\u2580',
    U'\u03B1', U'\u00DF', U'\u0393', U'\u03C0', U'\u03A3', U'\u03C3', U'\u00B5', U'\u03C4',
    U'\u03A6', U'\u0398', U'\u03A9', U'\u03B4', U'\u221E', U'\u03C6', U'\u03B5', U'\u2229',
    U'\u2261', U'\u00B1', U'\u2265', U'\u2264', U'\u2320', U'\u2321', U'\u00F7', U'\u2248',
    U'\u00B0', U'\u2219', U'\u00B7', U'\u221A', U'\u207F', U'\u00B2', U'\u25A0', U' ',
};

constexpr char32_t house = U'\u2302'; // 0x7F

struct Utf8 {
    char bytes[4];
    std::uint8_t length;
};

// Handles code points up to U+FFFF, enough for both tables; a larger one would need a fourth byte.
// U+2588 becomes E2 96 88: 2 from the top four bits, 16h from the middle six and 08h from the low
// six.
constexpr Utf8 encode(char32_t c) {
    Utf8 out{};
    if (c < 0x80) {
        out.bytes[0] = static_cast<char>(c);
        out.length = 1;
    } else if (c < 0x800) {
        out.bytes[0] = static_cast<char>(0xC0 | (c >> 6));
        out.bytes[1] = static_cast<char>(0x80 | (c & 0x3F));
        out.length = 2;
    } else {
        out.bytes[0] = static_cast<char>(0xE0 | (c >> 12));
        out.bytes[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out.bytes[2] = static_cast<char>(0x80 | (c & 0x3F));
        out.length = 3;
    }
    return out;
}

constexpr char32_t glyph(std::uint8_t byte) {
    if (byte < lowGlyphs.size())
        return lowGlyphs[byte];
    if (byte == deleteByte)
        return house;
    if (byte >= firstHighByte)
        return highGlyphs[byte - firstHighByte];
    // What is left, 0x20-0x7E, is ASCII and is its own code point.
    return byte;
}

constexpr std::array<Utf8, 256> makeUtf8Table() {
    std::array<Utf8, 256> table{};
    for (int b = 0; b < 256; ++b)
        table[b] = encode(glyph(static_cast<std::uint8_t>(b)));
    return table;
}

// toUtf8 returns views into this table, so it must keep static storage.
constexpr std::array<Utf8, 256> utf8Table = makeUtf8Table();

// Code point and byte of 0x80-0xFE, sorted by code point for the reverse look-up.
struct Reverse {
    char32_t codePoint;
    std::uint8_t byte;
};

std::array<Reverse, 127> makeReverseTable() {
    std::array<Reverse, 127> table{};
    // 0xFF is left out, which makes 127 entries: fromUnicode gives it for the no-break space
    // instead. Byte 0x82 takes entry 2, U+00E9, before the sort.
    for (int b = firstHighByte; b < blankHighByte; ++b)
        table[b - firstHighByte] = {highGlyphs[b - firstHighByte], static_cast<std::uint8_t>(b)};
    std::sort(table.begin(), table.end(),
              [](const Reverse& a, const Reverse& b) { return a.codePoint < b.codePoint; });
    return table;
}

} // namespace

char32_t toUnicode(std::uint8_t byte) {
    // glyph() would give the same space from the last entry of highGlyphs, and toUtf8 relies on
    // that entry.
    if (byte == blankHighByte)
        return space;
    return glyph(byte);
}

std::string_view toUtf8(std::uint8_t byte) {
    // A reference, since the view must point into the table and not into a local copy.
    const Utf8& u = utf8Table[byte];
    return {u.bytes, u.length};
}

bool widthUncertain(std::uint8_t byte) {
    // 0x00 is left out because it draws a plain space.
    return (byte > 0 && byte < lowGlyphs.size()) || byte == deleteByte;
}

int fromUnicode(char32_t codePoint) {
    constexpr char32_t firstPrintable = U' ';
    constexpr char32_t lastPrintable = U'~';
    constexpr char32_t noBreakSpace = U'\u00A0';
    if (codePoint >= firstPrintable && codePoint <= lastPrintable)
        return static_cast<int>(codePoint);
    if (codePoint == noBreakSpace)
        return blankHighByte;
    static const std::array<Reverse, 127> reverse = makeReverseTable();
    auto it = std::lower_bound(reverse.begin(), reverse.end(), codePoint,
                               [](const Reverse& r, char32_t c) { return r.codePoint < c; });
    // lower_bound stops at the first code point not below the one sought, which may be a larger
    // one or the end. U+00E9 is found and gives 0x82; U+20AC stops at U+2219 and gives -1.
    if (it != reverse.end() && it->codePoint == codePoint)
        return it->byte;
    return -1;
}

} // namespace cp437
