// Turns frames of the emulated PC's display into the bytes that bring a real
// terminal's top-left 80x25 cells to show them. Pure: frame in, bytes out. It
// remembers what the terminal shows (cells, pen, cursor) and writes only the
// difference.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/pc/frame.h"
#include "platform/terminal/terminal_palette.h"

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

class Renderer {
  public:
    static constexpr int columns = TextScreen::columns;
    static constexpr int rows = TextScreen::rows;

    explicit Renderer(ColourDepth depth) : depth_(depth) {}

    // Forget what the terminal shows: the next render resets the pen, clears
    // the screen and draws every cell (at start, after a resize or a resume).
    // Cells still kept from the shell's screen are not cleared.
    void invalidate();

    // Start on the screen the shell left instead of a cleared one: the
    // frame's shell cells keep what the terminal shows, and the text
    // screen's scrolling scrolls the terminal's top `terminalRows` rows (its
    // whole screen when 25).
    void keepShellScreen(int terminalRows);

    // The shell's screen is gone (cleared, or scrolled by others while we
    // were away): every cell is ours to draw.
    void forgetShellScreen() { keepShell_ = false; }

    // In palette mode, whether the terminal's default colours follow
    // attributes 7 and 0 (the shell's text fades with the picture).
    void tieDefaultColours(bool tied) { palette_.tieDefaults(tied); }

    // Draw in another depth from the next render on: every cell drawn anew.
    void setDepth(ColourDepth depth);

    // The bytes that make the terminal show `frame`.
    std::string render(const Frame& frame);

    ColourDepth depth() const { return depth_; }

  private:
    struct Cell {
        std::uint8_t glyph = 0;
        bool blink = false;
        TerminalColour foreground = 0;
        TerminalColour background = 0;
        bool shell = false; // the shell's screen shows here: never written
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
    void scroll(std::string& out, std::uint32_t scrolledLines);
    bool keeping(const Frame& frame) const { return keepShell_ && frame.shellCells.any(); }

    ColourDepth depth_;
    bool valid_ = false;
    std::array<Cell, columns * rows> shown_{};
    // Whether the shell's screen shows through the frame's shell cells, and
    // the text screen's scrolling that the terminal has been given.
    bool keepShell_ = false;
    int terminalRows_ = rows;
    std::uint32_t scrolledLines_ = 0;
    TerminalPalette palette_;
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
