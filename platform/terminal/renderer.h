// Turns frames of the emulated PC's display into the bytes that bring a real
// terminal's top-left 80x25 cells to show them. Pure: frame in, bytes out. It
// remembers what the terminal shows (cells, pen, cursor) and writes only the
// difference.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/pc/frame.h"

enum class ColourDepth : std::uint8_t {
    Ansi16,     // SGR 30-37/90-97 and 40-47/100-107
    Palette256, // the xterm 256-colour palette, colours 16-255
    TrueColour, // 24-bit SGR 38;2 and 48;2
};

// COLORTERM "truecolor" or "24bit", or a TERM ending in "-direct" or naming a
// terminal known for 24-bit colour: TrueColour. A TERM containing "256color":
// Palette256. Anything else: Ansi16. Either pointer may be null (unset).
ColourDepth colourDepthFor(const char* colorterm, const char* term);

// A terminal colour in the chosen depth: 24-bit RGB, or a palette index.
using TerminalColour = std::uint32_t;
TerminalColour terminalColour(Rgb rgb, ColourDepth depth);

class Renderer {
  public:
    static constexpr int columns = TextScreen::columns;
    static constexpr int rows = TextScreen::rows;

    explicit Renderer(ColourDepth depth) : depth_(depth) {}

    // Forget what the terminal shows: the next render resets the pen, clears
    // the screen and draws every cell (at start, after a resize or a resume).
    void invalidate();

    // The bytes that make the terminal show `frame`.
    std::string render(const Frame& frame);

    ColourDepth depth() const { return depth_; }

  private:
    struct Cell {
        std::uint8_t glyph = 0;
        bool blink = false;
        TerminalColour foreground = 0;
        TerminalColour background = 0;
        bool operator==(const Cell&) const = default;
    };
    struct Pen {
        bool blink = false;
        TerminalColour foreground = 0;
        TerminalColour background = 0;
    };

    void resolve(const Frame& frame, std::array<Cell, columns * rows>& cells) const;
    void moveTo(std::string& out, int column, int row,
                const std::array<Cell, columns * rows>& cells);
    void setPen(std::string& out, const Cell& cell);
    void appendColour(std::string& out, TerminalColour colour, bool background) const;

    ColourDepth depth_;
    bool valid_ = false;
    std::array<Cell, columns * rows> shown_{};
    // The terminal's state as our output left it; unknown after invalidate().
    bool penKnown_ = false;
    Pen pen_{};
    bool cursorRowKnown_ = false;
    bool cursorColumnKnown_ = false;
    int cursorColumn_ = 1; // 1-based
    int cursorRow_ = 1;
    bool cursorShownKnown_ = false;
    bool cursorShown_ = false;
};

// Every cell written with its own position and full colours: the yardstick
// that the benchmark compares the renderer with.
std::string renderNaive(const Frame& frame, ColourDepth depth);
