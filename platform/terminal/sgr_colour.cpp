/*
 * Turns an RGB colour into the nearest one the terminal can show, and that into SGR parameters.
 * terminalColour picks the number for a depth, by squared distance where there is a palette, and
 * appendSgrColour writes the number out. Both must be given the same depth, since the number is
 * packed RGB in one depth and a palette index in the others.
 */
#include "platform/terminal/sgr_colour.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "platform/terminal/sequence_output.h"
#include "platform/terminal/terminal_palette.h"

using sequence_output::appendNumber;

namespace {

// The 16 ANSI colours as a VGA shows its own 16 at power-on, in ANSI order
// (red before blue): the default text palette maps onto them exactly.
const std::array<Rgb, terminal_palette::entries> ansiReference = [] {
    std::array<Rgb, terminal_palette::entries> colours{};
    for (int colour = 0; colour < terminal_palette::entries; ++colour) {
        // Stored by ANSI place, so the index nearest16 finds is already in the order the SGR codes
        // count in.
        colours[terminal_palette::entryFor(colour)] = powerOnTextColour(colour);
    }
    return colours;
}();

// The xterm 256-colour palette beyond the first 16 (whose look each user's
// theme decides): a 6x6x6 cube and 24 greys.
constexpr int cubeLevels[6] = {0, 95, 135, 175, 215, 255};
constexpr int cubeBase = 16;
constexpr int greyBase = 232;
constexpr int greyCount = 24;
constexpr int greyStart = 8;
constexpr int greyStep = 10;

int distance(int r1, int g1, int b1, int r2, int g2, int b2) {
    int dr = r1 - r2, dg = g1 - g2, db = b1 - b2;
    return dr * dr + dg * dg + db * db;
}

// A tie keeps the darker level: 115 lies 20 from both 95 and 135 and gives the index of 95.
int nearestCubeLevel(int v) {
    int best = 0;
    for (int i = 1; i < 6; ++i)
        if (std::abs(cubeLevels[i] - v) < std::abs(cubeLevels[best] - v))
            best = i;
    return best;
}

int nearest256(Rgb c) {
    int ri = nearestCubeLevel(c.r), gi = nearestCubeLevel(c.g), bi = nearestCubeLevel(c.b);
    int cubeDistance = distance(c.r, c.g, c.b, cubeLevels[ri], cubeLevels[gi], cubeLevels[bi]);
    int average = (c.r + c.g + c.b) / 3;
    // Adding half a step rounds to the nearest grey, and the clamp holds white, which comes to 25,
    // at the last index, 23. For 100,100,100 the index is 97 / 10 = 9 and the grey 98, at distance
    // 12 against 75 for the cube's 95,95,95, so the answer is 241.
    int greyIndex = std::clamp((average - greyStart + greyStep / 2) / greyStep, 0, greyCount - 1);
    int grey = greyStart + greyIndex * greyStep;
    if (distance(c.r, c.g, c.b, grey, grey, grey) < cubeDistance)
        return greyBase + greyIndex;
    return cubeBase + 36 * ri + 6 * gi + bi;
}

int nearest16(Rgb c) {
    int best = 0;
    // Below zero means nothing is measured yet, so entry 0 is taken first; on a tie the lower
    // index stays.
    int bestDistance = -1;
    for (int i = 0; i < 16; ++i) {
        const Rgb& a = ansiReference[i];
        int d = distance(c.r, c.g, c.b, a.r, a.g, a.b);
        if (bestDistance < 0 || d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    return best;
}
} // namespace

TerminalColour terminalColour(Rgb rgb, ColourDepth depth) {
    switch (depth) {
    case ColourDepth::TrueColour:
        return (TerminalColour{rgb.r} << 16) | (TerminalColour{rgb.g} << 8) | rgb.b;
    case ColourDepth::Palette256:
        return static_cast<TerminalColour>(nearest256(rgb));
    case ColourDepth::Ansi16:
    case ColourDepth::TerminalPalette:
        break;
    }
    return static_cast<TerminalColour>(nearest16(rgb));
}

void appendSgrColour(std::string& out, TerminalColour colour, bool background, ColourDepth depth) {
    switch (depth) {
    case ColourDepth::TrueColour:
        out += background ? "48;2;" : "38;2;";
        appendNumber(out, static_cast<int>((colour >> 16) & 0xFF));
        out += ';';
        appendNumber(out, static_cast<int>((colour >> 8) & 0xFF));
        out += ';';
        appendNumber(out, static_cast<int>(colour & 0xFF));
        return;
    case ColourDepth::Palette256:
        out += background ? "48;5;" : "38;5;";
        appendNumber(out, static_cast<int>(colour));
        return;
    case ColourDepth::Ansi16:
    case ColourDepth::TerminalPalette:
        break;
    }
    // Colours 8-15 take the bright codes, 60 above the plain ones: 9 gives 30 + 1 + 60 = 91 as
    // foreground and 101 as background.
    constexpr int foregroundBase = 30, backgroundBase = 40, brightOffset = 60;
    const int n = static_cast<int>(colour);
    const int code =
        (background ? backgroundBase : foregroundBase) + (n & 7) + (n >= 8 ? brightOffset : 0);
    appendNumber(out, code);
}
