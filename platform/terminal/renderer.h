// Turns frames of the emulated PC's display into the bytes that bring a real
// terminal's top-left 80x25 cells to show them. Pure: frame in, bytes out. It
// remembers what the terminal shows (cells, pen, cursor) and writes only the
// difference.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/pc/frame.h"
#include "platform/terminal/screen_view.h"
#include "platform/terminal/sgr_colour.h"
#include "platform/terminal/terminal_palette.h"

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

    // The terminal's size. One of 22 to 24 rows shows that many of the 25,
    // the view following what the applicant needs (screen_view.h); one wider
    // than 80 columns has what the shell left beside the picture cleared
    // once the picture covers the screen.
    void setTerminalSize(int columns, int rows);
    // How many rows the view is moved down (0 unless the terminal has fewer
    // than 25 rows): the screen's row r is the terminal's row r - viewTop().
    int viewTop() const { return top_; }

    // In palette mode, whether the terminal's default colours follow
    // attributes 7 and 0 (the shell's text fades with the picture).
    void tieDefaultColours(bool tied) { palette_.tieDefaults(tied); }
    // In palette mode, how the terminal's entries are set.
    void usePaletteSequence(terminal_palette::Sequence sequence) { palette_.useSequence(sequence); }

    // Draw in another depth from the next render on: every cell drawn anew.
    void setDepth(ColourDepth depth);

    // The bytes that make the terminal show `frame`. `rowsChanged` (bit
    // row - 1): the rows whose cells may differ from the frame rendered
    // last; the others are taken to be as they were.
    std::string render(const Frame& frame, std::uint32_t rowsChanged = TextScreen::allRows);
    // The same bytes, appended to `out` (whose room is kept from frame to
    // frame).
    void render(std::string& out, const Frame& frame,
                std::uint32_t rowsChanged = TextScreen::allRows);

    ColourDepth depth() const { return depth_; }

    // The terminal colour of each of the 16 attribute colours in `frame`.
    using Colours = std::array<TerminalColour, 16>;
    static Colours coloursOf(const Frame& frame, ColourDepth depth);

  private:
    // Never a colour of a depth: a space's foreground (any will do), and
    // the terminal's own default foreground after a reset.
    static constexpr TerminalColour anyColour = 0xFFFFFFFF;
    static constexpr TerminalColour terminalDefault = 0xFFFFFFFE;
    // Never the glyph of a resolved cell (those show NUL as a space): a cell
    // shown with it is drawn whatever comes.
    static constexpr std::uint8_t unknownGlyph = 0x00;
    static constexpr std::size_t rawRowBytes = columns * 2;
    static constexpr std::size_t rawBytes = rawRowBytes * rows;
    // Scrolling costs about as much as drawing this many rows, and is not
    // tried for fewer changed rows than this.
    static constexpr int scrollCostRows = 1;
    static constexpr int minimumRowsForScroll = 3;
    // From this many changed cells on, drawing a pen at a time is tried.
    static constexpr std::size_t changesForPenOrder = 200;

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

    struct Change {
        int column, row;
        Cell cell;
    };
    void drawChanges(std::string& out, const std::vector<Change>& changes);
    void drawInOrder(std::string& out, const std::vector<Change>& changes);
    void drawByPen(std::string& out, const std::vector<Change>& changes);
    Cell resolveCell(const Frame& frame, const Colours& colours, int i) const;
    static Colours mapColours(const std::array<Rgb, 16>& rgb, ColourDepth depth);
    static std::array<Rgb, 16> rgbOf(const Frame& frame);
    const Colours& coloursFor(const std::array<Rgb, 16>& rgb);
    const std::array<Rgb, 16>& frameRgb(const Frame& frame);
    // The steps of a render, in their order.
    bool followView(std::string& out, const Frame& frame, std::uint32_t rowsChanged);
    void carryScroll(std::string& out, const Frame& frame);
    void clearIfUnknown(std::string& out, const Frame& frame);
    void setCursorShown(std::string& out, bool shown);
    bool sameLook(const Frame& frame, const Colours& colours) const;
    bool shiftPicture(std::string& out, const Frame& frame, std::uint32_t rowsChanged);
    void findChanges(const Frame& frame, const Colours& colours, std::uint32_t rowsChanged,
                     bool everyCell);
    void findChangesInRow(const Frame& frame, const Colours& colours, int row,
                          std::pair<int, int> stretch, bool everyCell);
    void rememberFrame(const Frame& frame, std::uint32_t rowsChanged, bool everyCell);
    void placeCursor(std::string& out, const Frame& frame);
    std::optional<std::pair<int, int>> changedStretch(const Frame& frame, int row) const;
    // Whether the pen as it is draws `cell`.
    bool penDraws(const Cell& cell) const;
    void drawCell(std::string& out, int column, int row, const Cell& cell);
    void moveTo(std::string& out, int column, int row);
    std::string absoluteMotion(int column, int row) const;
    std::string columnMotion(int column) const;
    std::string rowMotion(int column, int row) const;
    std::optional<std::string> reprintMotion(int column, int row, std::size_t limit) const;
    int pictureShift(const Frame& frame, std::uint32_t rowsChanged) const;
    void scrollPicture(std::string& out, int shift);
    void setPen(std::string& out, const Cell& cell);
    void appendColour(std::string& out, TerminalColour colour, bool background) const;
    void scroll(std::string& out, std::uint32_t scrolledLines);
    bool keeping(const Frame& frame) const { return keepShell_ && shellShows(frame); }
    // Whether any cell of the frame is the shell's: looked up again only
    // when the frame's shellCellsVersion says the cells may have changed.
    bool shellShows(const Frame& frame) const;
    // The view (renderer_view.cpp).
    int viewFor(const Frame& frame, std::uint32_t rowsChanged);
    void moveView(std::string& out, const Frame& frame, int top, bool scrolled);
    int viewCost(const Frame& frame, int top, bool scrolled) const;
    bool rowShown(int row) const { return row > top_ && row <= top_ + visibleRows_; }
    void forgetHiddenRows();
    void clearBeside(std::string& out, const Frame& frame);

    ColourDepth depth_;
    bool valid_ = false;
    std::array<Cell, columns * rows> shown_{};
    // The frame last drawn, as it came: a text cell that is the same there
    // needs no look, while the colours and modes are the same too.
    bool lastKnown_ = false;
    std::array<std::uint8_t, rawBytes> lastRaw_{};
    std::vector<Change> changes_; // kept from frame to frame: no allocation each
    Colours lastColours_{};
    // The frame colours last mapped to the terminal's, and in which depth:
    // a frame in the same colours (most are) is not mapped again.
    std::array<Rgb, 16> mappedRgb_{};
    ColourDepth mappedDepth_ = ColourDepth::Ansi16;
    bool mappedKnown_ = false;
    Colours mapped_{};
    std::uint8_t lastVideoMode_ = 0;
    bool lastBlink_ = false;
    decltype(Frame::shellCells) lastShellCells_{};
    std::uint32_t lastShellCellsVersion_ = 0;
    // What shellShows() last found, and for which shellCellsVersion (0: none).
    mutable bool shellShows_ = false;
    mutable std::uint32_t shellShowsVersion_ = 0;
    // The frame colours last looked up, and the frame's colourVersion then.
    std::array<Rgb, 16> frameRgb_{};
    std::uint32_t frameRgbVersion_ = 0;
    // Whether the shell's screen shows through the frame's shell cells, and
    // the text screen's scrolling that the terminal has been given.
    bool keepShell_ = false;
    int terminalRows_ = rows;
    int terminalColumns_ = columns;
    std::uint32_t scrolledLines_ = 0;
    // The rows shown: visibleRows_ of them from the screen's row top_ + 1.
    ScreenView view_;
    int visibleRows_ = rows;
    int top_ = 0;
    // What the shell left right of the picture is cleared (once).
    bool besideCleared_ = false;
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
