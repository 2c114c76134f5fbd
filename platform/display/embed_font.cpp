// Build step: turns a Linux console font (PSF version 1, 8 dots wide, 16
// rows, with its Unicode table; gzip-compressed or not) into vga_font.cpp,
// the 256 glyphs of code page 437 in byte order. Each byte's glyph is the
// font's glyph for the code point that the VGA's character ROM draws for it
// (cp437.h), so the font's own glyph order does not matter. Four glyphs are
// then replaced by the VGA's own shapes (vgaShapes below).
//
//   embed_font <font.psf[.gz]> <out.cpp>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <vector>

#include "platform/terminal/cp437.h"

namespace {

constexpr std::uint8_t psf1Magic0 = 0x36, psf1Magic1 = 0x04;
constexpr std::uint8_t psf1Mode512 = 0x01;   // 512 glyphs instead of 256
constexpr std::uint8_t psf1HasTable = 0x02;  // a Unicode table follows the glyphs
constexpr std::uint8_t psf1HasTable2 = 0x04; // the same, another spelling
constexpr std::uint16_t psf1Separator = 0xFFFF;
constexpr std::uint16_t psf1StartSequence = 0xFFFE;
constexpr int rows = 16;

// The Linux console's 8x16 font is the VGA's with four glyphs redrawn; a
// phone number on the form and the closing screen's "(303)555-0187" would
// show them. These are the VGA's shapes, drawn here dot by dot (bit 7 the
// leftmost dot):
// - '0': the VGA's zero is all 8 dots wide, round at top and bottom, with a
//   mark of two dots in its centre, symmetric both ways; the console's is
//   7 dots wide and slashed;
// - '@': the VGA's starts one row lower (its side has one row fewer);
// - '-': the VGA's begins at dot 0 and is 7 dots wide; the console's begins
//   at dot 1 and is 6 wide;
// - F4h, the top of the integral: the VGA's has the stem alone in its sixth
//   row; the console's has the hook's last dot there too.
struct Shape {
    std::uint8_t byte;
    std::uint8_t dots[rows];
};
constexpr Shape vgaShapes[] = {
    {0x30,
     {0x00, 0x00, 0x3C, 0x66, 0xC3, 0xC3, 0xDB, 0xDB, 0xC3, 0xC3, 0x66, 0x3C, 0x00, 0x00, 0x00,
      0x00}},
    {0x40,
     {0x00, 0x00, 0x00, 0x7C, 0xC6, 0xC6, 0xDE, 0xDE, 0xDE, 0xDC, 0xC0, 0x7C, 0x00, 0x00, 0x00,
      0x00}},
    {0x2D,
     {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFE, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
      0x00}},
    {0xF4,
     {0x00, 0x00, 0x0E, 0x1B, 0x1B, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18,
      0x18}},
};

const Shape* vgaShapeFor(int byte) {
    for (const Shape& shape : vgaShapes) {
        if (shape.byte == byte) {
            return &shape;
        }
    }
    return nullptr;
}

std::vector<std::uint8_t> readAll(const char* path) {
    std::vector<std::uint8_t> data;
    gzFile f = gzopen(path, "rb");
    if (f == nullptr) {
        return data;
    }
    std::uint8_t buf[8192];
    int n;
    while ((n = gzread(f, buf, sizeof buf)) > 0) {
        data.insert(data.end(), buf, buf + n);
    }
    gzclose(f);
    return data;
}

int fail(const char* path, const char* why) {
    std::fprintf(stderr, "embed_font: %s: %s\n", path, why);
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: embed_font <font.psf[.gz]> <out.cpp>\n");
        return 2;
    }
    const char* path = argv[1];
    const std::vector<std::uint8_t> d = readAll(path);
    if (d.size() < 4 || d[0] != psf1Magic0 || d[1] != psf1Magic1) {
        return fail(path, "not a PSF version 1 font");
    }
    const std::uint8_t mode = d[2];
    const int height = d[3];
    const std::size_t count = (mode & psf1Mode512) ? 512 : 256;
    if (height != rows) {
        return fail(path, "glyphs are not 16 rows high");
    }
    if (!(mode & (psf1HasTable | psf1HasTable2))) {
        return fail(path, "the font has no Unicode table");
    }
    const std::size_t glyphsAt = 4, tableAt = glyphsAt + count * rows;
    if (d.size() < tableAt) {
        return fail(path, "the font is cut short");
    }
    // Code point -> first glyph that shows it. Sequences (after 0xFFFE) are
    // combinations of several code points and name no single character.
    std::map<char32_t, std::size_t> glyphOf;
    std::size_t glyph = 0;
    bool inSequence = false;
    for (std::size_t p = tableAt; p + 1 < d.size() && glyph < count; p += 2) {
        const std::uint16_t u = static_cast<std::uint16_t>(d[p] | d[p + 1] << 8);
        if (u == psf1Separator) {
            ++glyph;
            inSequence = false;
        } else if (u == psf1StartSequence) {
            inSequence = true;
        } else if (!inSequence) {
            glyphOf.emplace(u, glyph);
        }
    }

    std::FILE* out = std::fopen(argv[2], "w");
    if (out == nullptr) {
        return fail(argv[2], "cannot be written");
    }
    std::fprintf(out, "// Made by embed_font from %s: do not edit.\n", path);
    std::fprintf(out, "#include \"platform/display/vga_font.h\"\n\n");
    std::fprintf(out, "const std::array<Glyph, 256> vgaFont = {{\n");
    for (int byte = 0; byte < 256; ++byte) {
        const char32_t cp = cp437::toUnicode(static_cast<std::uint8_t>(byte));
        const auto found = glyphOf.find(cp);
        if (found == glyphOf.end()) {
            std::fclose(out);
            std::remove(argv[2]);
            std::fprintf(stderr, "embed_font: %s has no glyph for U+%04X (byte 0x%02X)\n", path,
                         static_cast<unsigned>(cp), byte);
            return 1;
        }
        const Shape* shape = vgaShapeFor(byte);
        std::fprintf(out, "    {{");
        for (int row = 0; row < rows; ++row) {
            std::fprintf(out, "%s0x%02X", row ? ", " : "",
                         shape ? shape->dots[row] : d[glyphsAt + found->second * rows + row]);
        }
        std::fprintf(out, "}}, // 0x%02X\n", byte);
    }
    std::fprintf(out, "}};\n");
    return std::fclose(out) == 0 ? 0 : 1;
}
