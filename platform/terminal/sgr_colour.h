// Colours as the terminal takes them: the depth the renderer draws in, an
// RGB colour's nearest in that depth, and the SGR parameters that set it.
#pragma once

#include <cstdint>
#include <string>

#include "platform/pc/frame.h"

enum class ColourDepth : std::uint8_t {
    Ansi16,     // SGR 30-37/90-97 and 40-47/100-107
    Palette256, // the xterm 256-colour palette, colours 16-255
    TrueColour, // 24-bit SGR 38;2 and 48;2
    // Attribute colour n as the terminal's palette entry n (ANSI order),
    // which the renderer keeps set from the DAC (terminal_palette.h).
    TerminalPalette,
};

// A terminal colour in the chosen depth: 24-bit RGB, or a palette index.
using TerminalColour = std::uint32_t;
TerminalColour terminalColour(Rgb rgb, ColourDepth depth);

// The SGR parameters that set `colour` as the foreground or background in
// `depth`: the one place colours become bytes.
void appendSgrColour(std::string& out, TerminalColour colour, bool background, ColourDepth depth);
