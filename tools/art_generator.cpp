// Draws the six screen images and writes them as 80-column BIN files
// (character, attribute per cell, no header) into the directory given on the
// command line. It was run once to make the first versions of app/art/*.bin;
// the BIN files are the source of the art from then on and are reworked in
// an ANSI editor, so running this again throws such edits away. For that
// reason it is not part of the default build: build and run it only on
// purpose (cmake --build <dir> --target art-bins).
//
//   art_generator <dir>
//
// The forms are laid out cell by cell from their field tables. The pictures are
// drawn from small scene functions: each cell is sampled in its four quadrants,
// a cell of one material is shaded with the light and dark shade characters
// along that material's colour ramp, and a cell split between two materials
// becomes a half block, so edges and curves keep half-cell resolution.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "app/art/art.h"
#include "platform/pc/attribute_controller.h"
#include "platform/pc/dac.h"
#include "platform/pc/frame.h"

namespace {

constexpr int columns = 80;

// Code page 437 characters the art may use beyond printable ASCII.
constexpr std::uint8_t lightShade = 0xB0;
constexpr std::uint8_t darkShade = 0xB2;
constexpr std::uint8_t fullBlock = 0xDB;
constexpr std::uint8_t lowerHalf = 0xDC;
constexpr std::uint8_t leftHalf = 0xDD;
constexpr std::uint8_t rightHalf = 0xDE;
constexpr std::uint8_t upperHalf = 0xDF;

// The standard text colours.
enum Colour : std::uint8_t {
    black,
    blue,
    green,
    cyan,
    red,
    magenta,
    brown,
    lightGrey,
    darkGrey,
    lightBlue,
    lightGreen,
    lightCyan,
    lightRed,
    lightMagenta,
    yellow,
    white,
};

constexpr std::uint8_t attr(int fg, int bg) {
    return static_cast<std::uint8_t>(bg << 4 | fg);
}

// Attributes of the forms and the fixed parts of the pictures.
constexpr std::uint8_t labelAttr = attr(lightGrey, black);
constexpr std::uint8_t titleBracketAttr = attr(darkGrey, black);
constexpr std::uint8_t titleColonAttr = attr(cyan, black);
constexpr std::uint8_t runBracketAttr = attr(lightBlue, black);
constexpr std::uint8_t dotAttr = attr(white, black);
constexpr std::uint8_t phonePunctAttr = attr(blue, black);
constexpr std::uint8_t brightBlankAttr = attr(white, black);
constexpr std::uint8_t frameAttr = attr(darkGrey, black);

struct Cell {
    std::uint8_t ch;
    std::uint8_t attr;
};

// One image: rows of 80 cells, positions 1-based (column, row).
class Image {
  public:
    explicit Image(int rows) : rows_(rows), cells_(rows * columns, Cell{' ', labelAttr}) {}

    int rows() const { return rows_; }
    Cell& at(int column, int row) { return cells_[(row - 1) * columns + (column - 1)]; }

    void put(int column, int row, std::uint8_t ch, std::uint8_t a) { at(column, row) = {ch, a}; }

    void text(int column, int row, const std::string& s, std::uint8_t a) {
        for (std::size_t i = 0; i < s.size(); ++i)
            put(column + static_cast<int>(i), row, static_cast<std::uint8_t>(s[i]), a);
    }

    void fill(int left, int top, int right, int bottom, Cell c) {
        for (int r = top; r <= bottom; ++r)
            for (int x = left; x <= right; ++x)
                at(x, r) = c;
    }

    bool save(const std::string& path) const {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (!f)
            return false;
        bool ok = true;
        for (const Cell& c : cells_)
            ok = ok && std::fputc(c.ch, f) != EOF && std::fputc(c.attr, f) != EOF;
        return std::fclose(f) == 0 && ok;
    }

  private:
    int rows_;
    std::vector<Cell> cells_;
};

// ---------------------------------------------------------------- forms

// A placeholder run: "(" at column a, n dots, ")" at a + n + 1.
void run(Image& im, int a, int row, int n) {
    im.put(a, row, '(', runBracketAttr);
    for (int i = 1; i <= n; ++i)
        im.put(a + i, row, '.', dotAttr);
    im.put(a + n + 1, row, ')', runBracketAttr);
}

// The phone run, the same on every form: (...)...-.... with no closing bracket.
void phoneRun(Image& im, int row) {
    im.put(13, row, '(', phonePunctAttr);
    im.put(17, row, ')', phonePunctAttr);
    im.put(21, row, '-', phonePunctAttr);
    for (int x : {14, 15, 16, 18, 19, 20, 22, 23, 24, 25})
        im.put(x, row, '.', dotAttr);
}

void formTitle(Image& im, const std::string& title) {
    im.put(1, 1, '(', titleBracketAttr);
    im.text(2, 1, title, labelAttr);
    const int close = 2 + static_cast<int>(title.size());
    im.put(close, 1, ')', titleBracketAttr);
    im.put(close + 1, 1, ':', titleColonAttr);
}

// Rows below are image rows; the form is drawn from screen row 9, so screen
// row s is image row s - 8.
constexpr int formRow(int screenRow) {
    return screenRow - 8;
}

Image artistForm() {
    Image im(14);
    formTitle(im, "artist application");
    im.text(5, formRow(11), "handle", labelAttr);
    run(im, 11, formRow(11), 14);
    im.text(29, formRow(11), "user ref1", labelAttr);
    run(im, 38, formRow(11), 14);
    im.text(56, formRow(11), "experience drawin stuff", labelAttr);
    im.text(11, formRow(12), "abbreviation", labelAttr);
    run(im, 23, formRow(12), 2);
    im.text(29, formRow(12), "user ref2", labelAttr);
    run(im, 38, formRow(12), 14);
    run(im, 56, formRow(12), 21);
    im.text(1, formRow(13), "phone number", labelAttr);
    phoneRun(im, formRow(13));
    im.text(29, formRow(13), "inetemail", labelAttr);
    run(im, 38, formRow(13), 39);
    im.text(1, formRow(14), "affilliations", labelAttr);
    run(im, 14, formRow(14), 63);
    im.text(1, formRow(16), "final  information  (closing)", labelAttr);
    run(im, 30, formRow(16), 47);
    for (int s = 17; s <= 22; ++s)
        run(im, 1, formRow(s), 76);
    return im;
}

Image coderForm() {
    Image im(15);
    formTitle(im, "coder application");
    im.text(5, formRow(11), "handle", labelAttr);
    run(im, 11, formRow(11), 14);
    im.text(29, formRow(11), "user ref1", labelAttr);
    run(im, 38, formRow(11), 14);
    im.text(56, formRow(11), "experience coding stuff", labelAttr);
    im.text(12, formRow(12), "abreviation", labelAttr);
    run(im, 23, formRow(12), 2);
    im.text(29, formRow(12), "user ref2", labelAttr);
    run(im, 38, formRow(12), 14);
    run(im, 56, formRow(12), 21);
    im.text(1, formRow(13), "phone number", labelAttr);
    phoneRun(im, formRow(13));
    im.text(29, formRow(13), "inetemail", labelAttr);
    run(im, 38, formRow(13), 39);
    im.text(1, formRow(14), "languages", labelAttr);
    run(im, 10, formRow(14), 67);
    im.text(1, formRow(15), "affilliations", labelAttr);
    run(im, 14, formRow(15), 63);
    im.text(1, formRow(17), "final  information  (closing)", labelAttr);
    run(im, 30, formRow(17), 47);
    for (int s = 18; s <= 23; ++s)
        run(im, 1, formRow(s), 76);
    return im;
}

Image courierForm() {
    Image im(15);
    formTitle(im, "courier application");
    im.text(5, formRow(11), "handle", labelAttr);
    run(im, 11, formRow(11), 14);
    im.text(29, formRow(11), "user ref1", labelAttr);
    run(im, 38, formRow(11), 39);
    im.text(12, formRow(12), "abreviation", labelAttr);
    run(im, 23, formRow(12), 2);
    im.text(29, formRow(12), "user ref2", labelAttr);
    run(im, 38, formRow(12), 39);
    im.text(1, formRow(13), "phone number", labelAttr);
    phoneRun(im, formRow(13));
    im.text(29, formRow(13), "inetemail", labelAttr);
    run(im, 38, formRow(13), 39);
    im.text(1, formRow(14), "experience", labelAttr);
    run(im, 11, formRow(14), 66);
    im.text(1, formRow(15), "affiliations", labelAttr);
    run(im, 13, formRow(15), 64);
    im.text(1, formRow(17), "final  information  (closing)", labelAttr);
    run(im, 30, formRow(17), 47);
    for (int s = 18; s <= 23; ++s)
        run(im, 1, formRow(s), 76);
    return im;
}

// ---------------------------------------------------------------- shading

// The default VGA colours of the 16 text colours (the BIOS's palette and
// DAC), to judge which colour or attribute is nearest when a region may use
// only some of them.
Rgb vgaColour(int colour) {
    Frame bios;
    bios.palette = biosDefaultPalette;
    bios.dac = biosDefaultDac;
    return frameColour(bios, colour);
}

int colourDistance(int a, int b) {
    const Rgb p = vgaColour(a);
    const Rgb q = vgaColour(b);
    return std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b);
}

// Background colours are 0 to 7 only: bit 7 of the attribute is blink.
constexpr bool canBeBackground(int c) {
    return c < 8;
}

// A material: its colours from dark to bright. Between two neighbours the
// shade characters give two more steps (light shade, dark shade), so n colours
// make 3n - 2 levels.
struct Material {
    std::vector<int> colours;
};

Cell solidCell(int c) {
    if (c == black)
        return {' ', labelAttr};
    return {fullBlock, attr(c, black)};
}

// A mix of a darker and a brighter colour; amount 1 or 2 of 3.
Cell mixCell(int dark, int bright, int amount) {
    if (canBeBackground(dark))
        return {amount == 1 ? lightShade : darkShade, attr(bright, dark)};
    if (canBeBackground(bright))
        return {amount == 1 ? darkShade : lightShade, attr(dark, bright)};
    // Two bright colours: the darker one shows through as its normal twin.
    return {amount == 1 ? lightShade : darkShade, attr(bright, dark - 8)};
}

int levelsOf(const Material& m) {
    return 3 * static_cast<int>(m.colours.size()) - 2;
}

Cell shadeCell(const Material& m, double level) {
    const int levels = levelsOf(m);
    const int step = std::clamp(static_cast<int>(std::lround(level * (levels - 1))), 0, levels - 1);
    const int segment = step / 3;
    const int amount = step % 3;
    if (amount == 0)
        return solidCell(m.colours[segment]);
    return mixCell(m.colours[segment], m.colours[segment + 1], amount);
}

// The plain colour nearest a level, for the halves of a half block.
int solidColour(const Material& m, double level) {
    const int n = static_cast<int>(m.colours.size());
    return m.colours[std::clamp(static_cast<int>(std::lround(level * (n - 1))), 0, n - 1)];
}

// Two colours side by side in one cell: first/second are top/bottom, or
// left/right when vertical.
Cell splitCell(int first, int second, bool vertical) {
    if (first == second)
        return solidCell(first);
    const std::uint8_t firstHalf = vertical ? leftHalf : upperHalf;
    const std::uint8_t secondHalf = vertical ? rightHalf : lowerHalf;
    if (canBeBackground(second))
        return {firstHalf, attr(first, second)};
    if (canBeBackground(first))
        return {secondHalf, attr(second, first)};
    return {firstHalf, attr(first, second - 8)};
}

// What a scene shows at one point: a material and a level on its ramp.
struct Sample {
    int material;
    double level;
};

using Scene = std::function<Sample(double x, double y)>;

// Paints a scene into the cells (left, top) to (right, bottom). Scene
// coordinates are square units with the origin at the region's top left: a
// cell is 1 wide and 2 high, as on the screen where it is 8 by 16 pixels.
void paint(Image& im, int left, int top, int right, int bottom,
           const std::vector<Material>& materials, const Scene& scene) {
    for (int r = top; r <= bottom; ++r) {
        for (int c = left; c <= right; ++c) {
            const double x0 = c - left;
            const double y0 = 2.0 * (r - top);
            // Quadrants top left, top right, bottom left, bottom right,
            // each sampled at its centre.
            Sample q[4];
            for (int i = 0; i < 4; ++i)
                q[i] = scene(x0 + 0.25 + 0.5 * (i % 2), y0 + 0.5 + 1.0 * (i / 2));
            auto same = [&](int a, int b) { return q[a].material == q[b].material; };
            auto colourOf = [&](int a, int b) {
                return solidColour(materials[q[a].material], (q[a].level + q[b].level) / 2);
            };
            Cell cell;
            if (same(0, 1) && same(1, 2) && same(2, 3)) {
                const double level = (q[0].level + q[1].level + q[2].level + q[3].level) / 4;
                cell = shadeCell(materials[q[0].material], level);
            } else if (same(0, 1) && same(2, 3)) {
                cell = splitCell(colourOf(0, 1), colourOf(2, 3), false);
            } else if (same(0, 2) && same(1, 3)) {
                cell = splitCell(colourOf(0, 2), colourOf(1, 3), true);
            } else {
                // Three against one, or a diagonal: the odd quadrant keeps a
                // half of the cell (upper or lower, as it lies), so thin
                // features such as fronds and ring edges do not vanish.
                int odd = -1;
                for (int i = 0; i < 4 && odd < 0; ++i) {
                    int count = 0;
                    for (int j = 0; j < 4; ++j)
                        count += same(i, j);
                    if (count == 1)
                        odd = i;
                }
                if (odd < 0)
                    odd = 0;
                const int other = odd < 2 ? 2 + (1 - odd % 2) : 1 - odd % 2;
                const int oddColour = colourOf(odd, odd);
                const int otherColour = colourOf(other, other);
                cell = odd < 2 ? splitCell(oddColour, otherColour, false)
                               : splitCell(otherColour, oddColour, false);
            }
            im.at(c, r) = cell;
        }
    }
}

// Moves every attribute of a region to the nearest one of a set, for regions
// drawn in a few chosen colours only.
void restrictAttributes(Image& im, int left, int top, int right, int bottom,
                        const std::vector<std::uint8_t>& allowed) {
    for (int r = top; r <= bottom; ++r) {
        for (int c = left; c <= right; ++c) {
            Cell& cell = im.at(c, r);
            if (cell.ch == ' ' && (cell.attr & 0x70) == 0)
                continue;
            if (std::find(allowed.begin(), allowed.end(), cell.attr) != allowed.end())
                continue;
            const int fg = cell.attr & 0x0F;
            const int bg = cell.attr >> 4;
            std::uint8_t best = allowed.front();
            int bestDistance = 1 << 30;
            for (std::uint8_t a : allowed) {
                const int d = colourDistance(fg, a & 0x0F) + colourDistance(bg, a >> 4);
                if (d < bestDistance) {
                    best = a;
                    bestDistance = d;
                }
            }
            cell.attr = best;
        }
    }
}

// A small fixed hash for stars and sparkle, so every run draws the same art.
double hash(int x, int y) {
    unsigned h = static_cast<unsigned>(x) * 374761393u + static_cast<unsigned>(y) * 668265263u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return ((h ^ (h >> 16)) & 0xFFFF) / 65535.0;
}

double smoothstep(double a, double b, double x) {
    const double t = std::clamp((x - a) / (b - a), 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

double distanceToSegment(double px, double py, double ax, double ay, double bx, double by) {
    const double dx = bx - ax, dy = by - ay;
    const double t = std::clamp(((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
    return std::hypot(px - (ax + t * dx), py - (ay + t * dy));
}

// ---------------------------------------------------------------- the logo

// The letters of "zorv", drawn one column by one half cell: each text row is
// a row of half cells, '#' lit. The small letters stand 4 rows high, the
// large ones 6.
using Glyph = std::vector<std::string>;

const Glyph smallLetters[] = {
    {"#######", "#######", "...###.", "..###..", ".###...", "###....", "#######", "#######"},
    {".#####.", "#######", "##...##", "##...##", "##...##", "##...##", "#######", ".#####."},
    {".#####.", "#######", "##...##", "##.....", "##.....", "##.....", "##.....", "##....."},
    {"##...##", "##...##", "##...##", "##...##", "###.###", ".#####.", "..###..", "...#..."},
};

const Glyph largeLetters[] = {
    {"#########", "#########", "#########", ".....###.", "....###..", "...###...", "..###....",
     ".###.....", "###......", "#########", "#########", "#########"},
    {"..#####..", ".#######.", "#########", "###...###", "###...###", "###...###", "###...###",
     "###...###", "###...###", "#########", ".#######.", "..#####.."},
    {"..#####..", ".#######.", "#########", "###...###", "###...###", "###......", "###......",
     "###......", "###......", "###......", "###......", "###......"},
    {"###...###", "###...###", "###...###", "###...###", "###...###", "###...###", "####.####",
     ".#######.", ".#######.", "..#####..", "...###...", "....#...."},
};

// The logo as a grid of half cells: colour per half cell, -1 where unlit.
struct HalfCells {
    int width, height;
    int shadow; // the shadow's colour, -1 for none
    std::vector<int> colour;
    int at(int x, int y) const {
        return x < 0 || y < 0 || x >= width || y >= height ? -1 : colour[y * width + x];
    }
};

// Lays the four letters out with a gap, each source column repeated as
// stretch gives (1 for none), coloured by half-cell row, with a drop shadow
// one column right and one half cell down when shadow is not -1.
HalfCells layOutLogo(const Glyph* letters, int gap, const std::vector<int>& stretch,
                     const std::vector<int>& rowColours, int shadow) {
    std::vector<std::string> rows(letters[0].size());
    for (int i = 0; i < 4; ++i) {
        for (std::size_t r = 0; r < rows.size(); ++r) {
            const std::string& src = letters[i][r];
            for (std::size_t c = 0; c < src.size(); ++c)
                rows[r].append(stretch.empty() ? 1 : stretch[c % stretch.size()], src[c]);
            if (i < 3)
                rows[r].append(gap, '.');
        }
    }
    HalfCells h{
        static_cast<int>(rows[0].size()) + 1, static_cast<int>(rows.size()) + 1, shadow, {}};
    h.colour.assign(h.width * h.height, -1);
    for (int y = 0; y < h.height; ++y) {
        for (int x = 0; x < h.width; ++x) {
            auto lit = [&](int cx, int cy) {
                return cy >= 0 && cy < static_cast<int>(rows.size()) && cx >= 0 &&
                       cx < static_cast<int>(rows[cy].size()) && rows[cy][cx] == '#';
            };
            if (lit(x, y))
                h.colour[y * h.width + x] = rowColours[y];
            else if (shadow >= 0 && lit(x - 1, y - 1))
                h.colour[y * h.width + x] = shadow;
        }
    }
    return h;
}

// Draws the half-cell grid with its top left at cell (left, top), clipped to
// the cells up to (right, bottom). Cells of a letter lit in both halves take
// the fill of their row when one is given, so the letters are shaded with the
// shade characters inside and keep crisp half-block edges.
void drawHalfCells(Image& im, int left, int top, int right, int bottom, const HalfCells& h,
                   const std::vector<Cell>& fills) {
    for (int cy = 0; 2 * cy < h.height; ++cy) {
        for (int x = 0; x < h.width; ++x) {
            const int t = h.at(x, 2 * cy);
            const int b = h.at(x, 2 * cy + 1);
            Cell cell;
            if (t >= 0 && b >= 0) {
                const bool letter = t != h.shadow && b != h.shadow;
                cell = letter && cy < static_cast<int>(fills.size()) ? fills[cy]
                                                                     : splitCell(t, b, false);
            } else if (t >= 0) {
                cell = {upperHalf, attr(t, black)};
            } else if (b >= 0) {
                cell = {lowerHalf, attr(b, black)};
            } else {
                continue;
            }
            if (left + x <= right && top + cy <= bottom)
                im.at(left + x, top + cy) = cell;
        }
    }
}

// ---------------------------------------------------------------- patterns

// The blue pattern: diagonal bands of blue shading, each with a light blue
// leading edge.
void bluePattern(Image& im, int left, int top, int right, int bottom) {
    static const Cell band[] = {
        {lightShade, attr(lightBlue, black)}, {darkShade, attr(blue, black)},
        {fullBlock, attr(blue, black)},       {darkShade, attr(blue, black)},
        {lightShade, attr(blue, black)},      {' ', attr(blue, black)},
    };
    for (int r = top; r <= bottom; ++r)
        for (int c = left; c <= right; ++c)
            im.at(c, r) = band[(c + r) % std::size(band)];
}

// ---------------------------------------------------------------- pictures

// The title picture: a ringed planet rising over ranges of hills that fade
// into the glow of the horizon, nearest darkest.
void titlePicture(Image& im) {
    enum { sky, planet, ring, ridges };
    const std::vector<Material> materials = {
        {{black, blue, magenta, lightMagenta}},
        {{black, blue, cyan, lightCyan, white}},
        {{black, red, brown, yellow, white}},
        {{magenta}},
        {{blue}},
        {{darkGrey}},
        {{black}},
        {{lightMagenta}},
        {{lightBlue}},
        {{lightGrey}},
        {{darkGrey}},
    };
    const double cx = 21, cy = 12, radius = 8.5;
    const double tilt = -0.12;
    struct Range {
        double base, amplitude, frequency, phase;
    };
    // From the farthest to the nearest.
    static const Range ranges[] = {
        {25, 3.0, 0.21, 0.5},
        {30, 3.5, 0.15, 2.4},
        {35, 3.0, 0.19, 4.0},
        {39.5, 2.0, 0.27, 1.0},
    };
    auto rangeTop = [](const Range& r, double x) {
        return r.base - r.amplitude * std::sin(x * r.frequency + r.phase) -
               0.35 * r.amplitude * std::sin(x * r.frequency * 2.7 + r.phase * 1.7);
    };
    paint(im, 1, 3, 47, 23, materials, [&](double x, double y) -> Sample {
        for (int i = static_cast<int>(std::size(ranges)) - 1; i >= 0; --i)
            if (y >= rangeTop(ranges[i], x)) {
                // The crest catches the glow behind it.
                const bool crest = y < rangeTop(ranges[i], x) + 0.9;
                return {ridges + i + (crest ? 4 : 0), 0.0};
            }
        const double dx = x - cx, dy = y - cy;
        const double rx = dx * std::cos(tilt) + dy * std::sin(tilt);
        const double ry = -dx * std::sin(tilt) + dy * std::cos(tilt);
        const double e = std::hypot(rx / radius, ry / (0.36 * radius));
        const bool inPlanet = std::hypot(dx, dy) <= radius;
        const bool onRing = e >= 1.3 && e <= 2.0 && std::abs(e - 1.66) > 0.08;
        if (onRing && (ry > 0 || !inPlanet)) {
            const double lit = e < 1.66 ? 0.75 : 0.55;
            return {ring, ry > 0 ? lit : lit - 0.25};
        }
        if (inPlanet) {
            // Shading in rings round the highlight, the old way of drawing a
            // sphere in text mode.
            const double hx = cx + 0.4 * radius, hy = cy - 0.45 * radius;
            const double d = std::hypot(x - hx, y - hy) / (1.6 * radius);
            double level = std::clamp(1.05 - d, 0.0, 1.0);
            // The ring's shadow falls across the face just above it.
            if (ry < 0 && e > 1.15 && e < 1.75)
                level *= 0.55;
            return {planet, level};
        }
        return {sky, smoothstep(4, 26, y)};
    });
    // Stars in the dark sky.
    for (int r = 3; r <= 12; ++r) {
        for (int c = 1; c <= 47; ++c) {
            Cell& cell = im.at(c, r);
            if (cell.ch != ' ')
                continue;
            const double h = hash(c, r);
            if (h < 0.035)
                cell = {'.', attr(lightGrey, black)};
            else if (h < 0.05)
                cell = {'.', attr(darkGrey, black)};
            else if (h < 0.056)
                cell = {'+', attr(white, black)};
            else if (h < 0.06)
                cell = {'*', attr(lightCyan, black)};
        }
    }
}

// The title screen: blank top and bottom rows and last column, dark grey
// borders on rows 2 and 24, the picture on the left, the logo and the menu
// panel on the right.
Image titleScreen() {
    Image im(25);
    im.fill(1, 1, 80, 25, {' ', brightBlankAttr});
    for (int x = 1; x <= 79; ++x) {
        im.put(x, 2, lowerHalf, frameAttr);
        im.put(x, 24, upperHalf, frameAttr);
    }
    im.fill(1, 3, 79, 23, {' ', labelAttr});
    titlePicture(im);

    drawHalfCells(
        im, 49, 3, 79, 6,
        layOutLogo(smallLetters, 1, {},
                   {lightCyan, lightCyan, lightCyan, cyan, cyan, lightBlue, lightBlue, blue}, -1),
        {{fullBlock, attr(lightCyan, black)},
         {darkShade, attr(lightCyan, cyan)},
         {darkShade, attr(lightBlue, cyan)},
         {darkShade, attr(lightBlue, blue)}});

    // The menu panel: two dark grey pillars, open at the top between them.
    for (int r = 7; r <= 23; ++r) {
        const bool cap = r == 7;
        im.put(49, r, cap ? lowerHalf : lightShade, frameAttr);
        im.put(50, r, cap ? lowerHalf : darkShade, frameAttr);
        im.put(51, r, cap ? lowerHalf : fullBlock, frameAttr);
        im.put(77, r, cap ? lowerHalf : fullBlock, frameAttr);
        im.put(78, r, cap ? lowerHalf : darkShade, frameAttr);
        im.put(79, r, cap ? lowerHalf : lightShade, frameAttr);
    }
    bluePattern(im, 52, 14, 76, 23);
    return im;
}

// The banner above every form: the logo in blues and cyans inside a dark grey
// frame.
Image headerBanner() {
    Image im(8);
    for (int x = 2; x <= 79; ++x) {
        im.put(x, 1, lowerHalf, frameAttr);
        im.put(x, 8, upperHalf, frameAttr);
    }
    for (int r = 2; r <= 7; ++r) {
        im.put(2, r, lightShade, frameAttr);
        im.put(3, r, darkShade, frameAttr);
        im.put(4, r, fullBlock, frameAttr);
        im.put(77, r, fullBlock, frameAttr);
        im.put(78, r, darkShade, frameAttr);
        im.put(79, r, lightShade, frameAttr);
    }
    const HalfCells logo = layOutLogo(largeLetters, 3, {1, 2},
                                      {lightCyan, lightCyan, lightCyan, cyan, cyan, cyan, lightBlue,
                                       lightBlue, lightBlue, blue, blue, blue},
                                      -1);
    drawHalfCells(im, 5 + (72 - logo.width) / 2, 2, 76, 7, logo,
                  {{fullBlock, attr(lightCyan, black)},
                   {darkShade, attr(lightCyan, cyan)},
                   {lightShade, attr(lightCyan, cyan)},
                   {darkShade, attr(lightBlue, cyan)},
                   {darkShade, attr(lightBlue, blue)},
                   {lightShade, attr(lightBlue, blue)}});
    restrictAttributes(im, 5, 2, 76, 7, {0x01, 0x03, 0x09, 0x0B, 0x19, 0x39, 0x3B});
    return im;
}

// The closing text block, 37 columns a line from column 43.
const char* const closingText[] = {
    "zorv application generator version 2.", "now just .zip this  thing up  with at",
    "least  three  samples of  your  work.", "make sure and send your .zip to kryo!",
    "the zorv whq and stuff-(303)555-0187.", "",
    "coded  by  plimb    art  by  mordant.",
};

// The closing picture: the sun going down over the sea, its lower half cut
// into bands, its light broken on the water, a palm against the evening sky.
void closingPicture(Image& im) {
    enum { sky, sun, sea, glitter, palm };
    const std::vector<Material> materials = {
        {{black, blue, magenta}},
        {{red, brown, yellow}},
        {{black, blue, lightBlue}},
        {{red, brown, yellow}},
        {{black}},
    };
    const double horizon = 21;
    const double sx = 20, sy = 14.5, sr = 10;
    paint(im, 4, 2, 37, 17, materials, [&](double x, double y) -> Sample {
        // The palm: a bent trunk and drooping fronds from its crown.
        const double trunkX = 4.5 + 0.011 * (32 - y) * (32 - y);
        if (y > 9 && std::abs(x - trunkX) < 0.55 + (y - 9) * 0.018)
            return {palm, 0};
        const double topX = 4.5 + 0.011 * 23 * 23, topY = 9;
        struct Frond {
            double dx, dy, droop;
        };
        static const Frond fronds[] = {{-8, -1.5, 5},  {-4.5, -5, 3.5}, {2, -5.5, 3},
                                       {6.5, -3, 4.5}, {8.5, 0.5, 5},   {-6, 2, 4}};
        if (std::hypot(x - topX, (y - topY) * 0.8) < 1.3)
            return {palm, 0};
        for (const Frond& f : fronds) {
            // Each frond arches up from the crown and hangs down to a thin tip.
            const double mx = topX + f.dx * 0.55, my = topY + f.dy * 0.55 - 1.0;
            const double ex = topX + f.dx, ey = topY + f.dy + f.droop;
            const double d1 = distanceToSegment(x, y, topX, topY, mx, my);
            const double d2 = distanceToSegment(x, y, mx, my, ex, ey);
            const double along = std::hypot(x - topX, y - topY) / std::hypot(ex - topX, ey - topY);
            if (std::min(d1, d2) < 1.0 - 0.6 * std::clamp(along, 0.0, 1.0))
                return {palm, 0};
        }
        if (y < horizon) {
            if (std::hypot(x - sx, y - sy) <= sr) {
                // Below its middle the sun is cut by bands of sky in the
                // lower half of every row.
                const bool band = y > sy && static_cast<int>(y) % 2 == 1;
                if (!band)
                    return {sun, std::clamp(1.05 - (y - (sy - sr)) / (1.6 * sr), 0.0, 1.0)};
            }
            return {sky, smoothstep(-4, horizon, y)};
        }
        // The water: the sun's light broken into streaks in the top half of
        // every row, narrowing towards the front.
        const int line = static_cast<int>(y);
        const double depth = (y - horizon) / (32 - horizon);
        const double width = sr * (0.75 - 0.3 * depth) * (0.7 + 0.6 * hash(line, 7));
        const double offset = (hash(line, 3) - 0.5) * 3;
        if (line % 2 == 0 && std::abs(x - sx - offset) < width)
            return {glitter, std::clamp(0.9 - depth, 0.0, 1.0)};
        return {sea, 0.35 + 0.35 * (1 - depth)};
    });
}

// The closing screen: framed picture on the left, logo, text block and blue
// pattern on the right, rows 19 to 25 blank for the shell that follows.
Image closingScreen() {
    Image im(25);
    im.fill(1, 19, 80, 25, {' ', brightBlankAttr});
    for (int x = 1; x <= 80; ++x) {
        if (x <= 40)
            im.put(x, 1, lowerHalf, frameAttr);
        im.put(x, 18, upperHalf, frameAttr);
    }
    for (int r = 2; r <= 17; ++r) {
        im.put(1, r, lightShade, frameAttr);
        im.put(2, r, darkShade, frameAttr);
        im.put(3, r, fullBlock, frameAttr);
        im.put(38, r, fullBlock, frameAttr);
        im.put(39, r, darkShade, frameAttr);
        im.put(40, r, lightShade, frameAttr);
    }
    closingPicture(im);

    const HalfCells logo = layOutLogo(
        largeLetters, 1, {},
        {yellow, yellow, yellow, brown, brown, brown, lightRed, lightRed, lightRed, red, red, red},
        -1);
    drawHalfCells(im, 41 + (40 - logo.width) / 2, 1, 80, 6, logo,
                  {{fullBlock, attr(yellow, black)},
                   {darkShade, attr(yellow, brown)},
                   {lightShade, attr(yellow, brown)},
                   {darkShade, attr(lightRed, brown)},
                   {darkShade, attr(lightRed, red)},
                   {lightShade, attr(lightRed, red)}});

    for (int i = 0; i < 7; ++i)
        im.text(43, 7 + i, closingText[i], labelAttr);
    bluePattern(im, 41, 14, 80, 17);
    return im;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output directory>\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    // In the order and with the rows of art.h, which the build checks.
    const Image images[artImageCount] = {
        titleScreen(), headerBanner(), closingScreen(), artistForm(), coderForm(), courierForm(),
    };
    for (int i = 0; i < artImageCount; ++i) {
        const std::string path = dir + "/" + artImages[i].file;
        if (images[i].rows() != artImages[i].rows) {
            std::fprintf(stderr, "%s: %s drawn with %d rows, art.h has %d\n", argv[0],
                         artImages[i].file, images[i].rows(), artImages[i].rows);
            return 1;
        }
        if (!images[i].save(path)) {
            std::fprintf(stderr, "%s: cannot write %s\n", argv[0], path.c_str());
            return 1;
        }
    }
    return 0;
}
