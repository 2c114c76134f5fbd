#include "platform/terminal/renderer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "platform/console.h"
#include "platform/terminal/cp437.h"
#include "platform/terminal/sequence_output.h"
#include "platform/video.h"

using sequence_output::appendNumber;
using sequence_output::csi;

namespace {

constexpr std::uint8_t nulByte = 0x00;
constexpr std::uint8_t blankHighByte = 0xFF;
constexpr std::uint8_t spaceByte = 0x20;
constexpr std::uint8_t fullBlock = 0xDB;

constexpr std::string_view hideCursor = "\x1b[?25l";
constexpr std::string_view showCursor = "\x1b[?25h";
// Reset the pen first so the cleared screen takes the terminal's own colours
// outside the 80x25 that we draw.
constexpr std::string_view resetAndClear = "\x1b[0m\x1b[H\x1b[2J";

} // namespace

void Renderer::invalidate() {
    valid_ = false;
    penKnown_ = false;
    cursorRowKnown_ = false;
    cursorColumnKnown_ = false;
    cursorShownKnown_ = false;
    palette_.forget();
}

void Renderer::keepShellScreen(int terminalRows) {
    keepShell_ = true;
    terminalRows_ = terminalRows > 0 ? terminalRows : rows;
}

void Renderer::setDepth(ColourDepth depth) {
    depth_ = depth;
    palette_.forget();
    lastKnown_ = false;
    // Not invalidate(): nothing is cleared, every cell is drawn again.
    for (Cell& cell : shown_) {
        cell.glyph = unknownGlyph;
    }
    penKnown_ = false;
}

Renderer::Colours Renderer::mapColours(const std::array<Rgb, 16>& rgb, ColourDepth depth) {
    Colours colours{};
    for (int n = 0; n < 16; ++n) {
        colours[n] = depth == ColourDepth::TerminalPalette
                         ? static_cast<TerminalColour>(terminal_palette::entryFor(n))
                         : terminalColour(rgb[n], depth);
    }
    return colours;
}

std::array<Rgb, 16> Renderer::rgbOf(const Frame& frame) {
    std::array<Rgb, 16> rgb{};
    for (int n = 0; n < 16; ++n)
        rgb[n] = frameColour(frame, n);
    return rgb;
}

Renderer::Colours Renderer::coloursOf(const Frame& frame, ColourDepth depth) {
    return mapColours(rgbOf(frame), depth);
}

const Renderer::Colours& Renderer::coloursFor(const std::array<Rgb, 16>& rgb) {
    if (mappedKnown_ && mappedDepth_ == depth_ && mappedRgb_ == rgb)
        return mapped_;
    mapped_ = mapColours(rgb, depth_);
    mappedRgb_ = rgb;
    mappedDepth_ = depth_;
    mappedKnown_ = true;
    return mapped_;
}

// The frame's 16 colours, looked up again only when its colourVersion says
// they may have changed (0: never known).
const std::array<Rgb, 16>& Renderer::frameRgb(const Frame& frame) {
    if (frame.colourVersion == 0 || frame.colourVersion != frameRgbVersion_) {
        frameRgb_ = rgbOf(frame);
        frameRgbVersion_ = frame.colourVersion;
    }
    return frameRgb_;
}

// The columns of `row` from the first to the last whose cell differs from
// the frame drawn last (nullopt: none does), found four cells at a time.
std::optional<std::pair<int, int>> Renderer::changedStretch(const Frame& frame, int row) const {
    constexpr std::size_t word = sizeof(std::uint64_t);
    static_assert(rawRowBytes % word == 0);
    const std::size_t rowStart = static_cast<std::size_t>(row - 1) * rawRowBytes;
    const std::uint8_t* now = frame.cells.data() + rowStart;
    const std::uint8_t* was = lastRaw_.data() + rowStart;
    const auto same = [now, was](std::size_t at) {
        std::uint64_t a = 0;
        std::uint64_t b = 0;
        std::memcpy(&a, now + at, word);
        std::memcpy(&b, was + at, word);
        return a == b;
    };
    std::size_t from = 0;
    while (from < rawRowBytes && same(from))
        from += word;
    if (from == rawRowBytes)
        return std::nullopt;
    std::size_t to = rawRowBytes;
    while (same(to - word))
        to -= word;
    return std::pair{static_cast<int>(from / bytesPerCell) + 1,
                     static_cast<int>(to / bytesPerCell)};
}

// In graphics mode the text cells mean nothing; the planes are not carried
// to the terminal, so the screen shows blank.
Renderer::Cell Renderer::resolveCell(const Frame& frame, const Colours& colours, int i) const {
    const bool text = frame.videoMode == TextMode80x25;
    const std::uint8_t ch = text ? frame.cells[2 * static_cast<std::size_t>(i)] : spaceByte;
    const std::uint8_t attr = text ? frame.cells[2 * static_cast<std::size_t>(i) + 1] : 0;
    Cell cell;
    cell.glyph = (ch == nulByte || ch == blankHighByte) ? spaceByte : ch;
    const TextAttribute attribute{attr};
    cell.foreground = colours[attribute.foreground()];
    cell.blink = frame.blinkEnabled && attribute.blinkBitSet();
    cell.background = colours[attribute.background(frame.blinkEnabled)];
    // A full block is drawn as a space on its colour: a font's block glyph
    // can leave a seam between rows, a cell's background cannot.
    if (cell.glyph == fullBlock && !cell.blink) {
        cell.glyph = spaceByte;
        cell.background = cell.foreground;
    }
    // A space shows its background alone: any pen's foreground and blink
    // draw it, so a run of spaces never changes them.
    if (cell.glyph == spaceByte) {
        cell.foreground = anyColour;
        cell.blink = false;
    }
    cell.shell = keepShell_ && frame.shellCells[static_cast<std::size_t>(i)];
    return cell;
}

bool Renderer::shellShows(const Frame& frame) const {
    if (frame.shellCellsVersion == 0 || frame.shellCellsVersion != shellShowsVersion_) {
        shellShows_ = frame.shellCells.any();
        shellShowsVersion_ = frame.shellCellsVersion;
    }
    return shellShows_;
}

bool Renderer::penDraws(const Cell& cell) const {
    if (!penKnown_ || pen_.background != cell.background)
        return false;
    if (cell.foreground == anyColour)
        return true;
    return pen_.foreground == cell.foreground && pen_.blink == cell.blink;
}

void Renderer::appendColour(std::string& out, TerminalColour colour, bool background) const {
    appendSgrColour(out, colour, background, depth_);
}

// Only what differs from the pen is written; a space leaves the foreground
// and blink as they are.
void Renderer::setPen(std::string& out, const Cell& cell) {
    constexpr std::string_view reset = "0";
    constexpr std::string_view blinkOn = "5";
    constexpr std::string_view blinkOff = "25";
    if (penDraws(cell))
        return;
    const bool anyForeground = cell.foreground == anyColour;
    out += csi;
    bool first = true;
    auto separate = [&] {
        if (!first)
            out += ';';
        first = false;
    };
    Pen next = pen_;
    if (!penKnown_) {
        out += reset;
        first = false;
        next = {};
        if (cell.blink) {
            separate();
            out += blinkOn;
            next.blink = true;
        }
    } else if (!anyForeground && pen_.blink != cell.blink) {
        separate();
        out += cell.blink ? blinkOn : blinkOff;
        next.blink = cell.blink;
    }
    // After a reset the foreground is the terminal's default, which no
    // attribute colour is: a space leaves it so.
    if (!anyForeground && (!penKnown_ || pen_.foreground != cell.foreground)) {
        separate();
        appendColour(out, cell.foreground, false);
        next.foreground = cell.foreground;
    } else if (!penKnown_) {
        next.foreground = terminalDefault;
    }
    if (!penKnown_ || pen_.background != cell.background) {
        separate();
        appendColour(out, cell.background, true);
        next.background = cell.background;
    }
    out += 'm';
    penKnown_ = true;
    pen_ = next;
}

std::string Renderer::render(const Frame& frame, std::uint32_t rowsChanged) {
    std::string out;
    render(out, frame, rowsChanged);
    return out;
}

void Renderer::render(std::string& out, const Frame& frame, std::uint32_t rowsChanged) {
    const std::array<Rgb, 16>& rgb = frameRgb(frame);
    if (depth_ == ColourDepth::TerminalPalette)
        palette_.update(rgb, out);
    const std::uint32_t scrolledBefore = scrolledLines_;
    const bool viewMoved = followView(out, frame, rowsChanged);
    carryScroll(out, frame);
    clearIfUnknown(out, frame);
    if (!frame.cursorVisible)
        setCursorShown(out, false);

    // When only text cells changed, only those are resolved and compared.
    const Colours colours = coloursFor(rgb);
    // A frame with the shell cells of the last (by the machine's count) needs
    // no comparing.
    const bool shellCellsSame =
        frame.shellCellsVersion != 0 && frame.shellCellsVersion == lastShellCellsVersion_;
    const bool shellCellsChanged =
        keepShell_ && !shellCellsSame && frame.shellCells != lastShellCells_;
    const bool everyCell = viewMoved || scrolledLines_ != scrolledBefore || shellCellsChanged ||
                           !sameLook(frame, colours) || shiftPicture(out, frame, rowsChanged);
    findChanges(frame, colours, rowsChanged, everyCell);
    drawChanges(out, changes_);
    forgetHiddenRows();
    clearBeside(out, frame);
    valid_ = true;
    rememberFrame(frame, rowsChanged, everyCell);
    lastColours_ = colours;
    if (!shellCellsSame && frame.shellCells != lastShellCells_)
        lastShellCells_ = frame.shellCells;
    lastShellCellsVersion_ = frame.shellCellsVersion;
    if (frame.cursorVisible)
        placeCursor(out, frame);
}

// Whether the terminal shows the last frame in the frame's colours and
// modes: then only the text cells that changed need a look.
bool Renderer::sameLook(const Frame& frame, const Colours& colours) const {
    return valid_ && lastKnown_ && colours == lastColours_ && frame.videoMode == lastVideoMode_ &&
           frame.blinkEnabled == lastBlink_;
}

// The view that the frame is shown in, the terminal moved to it; whether it
// moved.
bool Renderer::followView(std::string& out, const Frame& frame, std::uint32_t rowsChanged) {
    const int top = viewFor(frame, rowsChanged);
    const bool moved = top != top_;
    if (moved && (valid_ || keeping(frame)))
        moveView(out, frame, top, frame.scrolledLines != scrolledLines_);
    top_ = top;
    return moved;
}

// The text screen's scrolling carried to what the terminal shows; a screen
// about to be cleared starts afresh from the frame's count.
void Renderer::carryScroll(std::string& out, const Frame& frame) {
    if (valid_ || keeping(frame))
        scroll(out, frame.scrolledLines);
    else
        scrolledLines_ = frame.scrolledLines;
}

// A terminal whose screen is not known (and holds nothing of the shell's to
// keep) is cleared, the cursor then home in the view.
void Renderer::clearIfUnknown(std::string& out, const Frame& frame) {
    if (valid_ || keeping(frame))
        return;
    out += resetAndClear;
    penKnown_ = false;
    cursorRowKnown_ = cursorColumnKnown_ = true;
    cursorRow_ = 1 + top_;
    cursorColumn_ = 1;
}

void Renderer::setCursorShown(std::string& out, bool shown) {
    if (cursorShownKnown_ && cursorShown_ == shown)
        return;
    out += shown ? showCursor : hideCursor;
    cursorShownKnown_ = true;
    cursorShown_ = shown;
}

// A text picture moved by whole rows is scrolled by the terminal; then every
// cell is compared with what the scroll left.
bool Renderer::shiftPicture(std::string& out, const Frame& frame, std::uint32_t rowsChanged) {
    if (keeping(frame) || frame.videoMode != TextMode80x25)
        return false;
    const int shift = pictureShift(frame, rowsChanged);
    if (shift == 0)
        return false;
    scrollPicture(out, shift);
    return true;
}

// The shown cells that differ from what the terminal shows, into changes_:
// every cell, or only those in the changed rows that differ from the frame
// drawn last.
void Renderer::findChanges(const Frame& frame, const Colours& colours, std::uint32_t rowsChanged,
                           bool everyCell) {
    changes_.clear();
    if (everyCell) {
        for (int row = 1; row <= rows; ++row) {
            if (rowShown(row))
                findChangesInRow(frame, colours, row, {1, columns}, true);
        }
        return;
    }
    for (std::uint32_t left = rowsChanged & TextScreen::allRows; left != 0;
         left = TextScreen::withoutFirstRow(left)) {
        const int row = TextScreen::firstRow(left);
        if (!rowShown(row))
            continue;
        if (const std::optional<std::pair<int, int>> stretch = changedStretch(frame, row))
            findChangesInRow(frame, colours, row, *stretch, false);
    }
}

void Renderer::findChangesInRow(const Frame& frame, const Colours& colours, int row,
                                std::pair<int, int> stretch, bool everyCell) {
    for (int column = stretch.first; column <= stretch.second; ++column) {
        const int i = (row - 1) * columns + (column - 1);
        const std::size_t at = 2 * static_cast<std::size_t>(i);
        if (!everyCell && frame.cells[at] == lastRaw_[at] &&
            frame.cells[at + 1] == lastRaw_[at + 1])
            continue;
        const Cell cell = resolveCell(frame, colours, i);
        if (cell.shell) {
            // What the shell left is not ours to know: drawn once written.
            shown_[i] = cell;
            shown_[i].glyph = unknownGlyph;
            continue;
        }
        if (valid_ && cell == shown_[i])
            continue;
        changes_.push_back({column, row, cell});
    }
}

// The frame as it came, for the next one to be compared with: all of it, or
// the rows that may have changed.
void Renderer::rememberFrame(const Frame& frame, std::uint32_t rowsChanged, bool everyCell) {
    lastKnown_ = true;
    if (everyCell) {
        lastRaw_ = frame.cells;
    } else {
        for (std::uint32_t left = rowsChanged & TextScreen::allRows; left != 0;
             left = TextScreen::withoutFirstRow(left)) {
            const std::size_t rowStart =
                static_cast<std::size_t>(TextScreen::firstRow(left) - 1) * rawRowBytes;
            std::memcpy(lastRaw_.data() + rowStart, frame.cells.data() + rowStart, rawRowBytes);
        }
    }
    lastVideoMode_ = frame.videoMode;
    lastBlink_ = frame.blinkEnabled;
}

// The console's cursor where the frame has it, kept inside the view.
void Renderer::placeCursor(std::string& out, const Frame& frame) {
    moveTo(out, std::clamp<int>(frame.cursorColumn, 1, columns),
           std::clamp<int>(frame.cursorRow, top_ + 1, top_ + visibleRows_));
    setCursorShown(out, true);
}

// Many changed cells (a palette fade) are drawn both in screen order and a
// pen at a time (every run of cells in one pen, then the next pen), and the
// shorter is sent: across a picture of many colours the second spends a
// few bytes of motion a run where the first spends a colour change.
void Renderer::drawChanges(std::string& out, const std::vector<Change>& changes) {
    if (changes.size() < changesForPenOrder) {
        drawInOrder(out, changes);
        return;
    }
    Renderer byPen = *this;
    std::string inOrder, penOrder;
    drawInOrder(inOrder, changes);
    byPen.drawByPen(penOrder, changes);
    if (penOrder.size() < inOrder.size()) {
        *this = byPen;
        out += penOrder;
    } else {
        out += inOrder;
    }
}

void Renderer::drawInOrder(std::string& out, const std::vector<Change>& changes) {
    for (const Change& c : changes)
        drawCell(out, c.column, c.row, c.cell);
}

// Each pen's cells in screen order, the pens in the order they first come.
// A space joins the first pen with its background.
void Renderer::drawByPen(std::string& out, const std::vector<Change>& changes) {
    struct PenKey {
        bool blink;
        TerminalColour foreground, background;
        bool operator==(const PenKey&) const = default;
    };
    std::vector<PenKey> pens;
    std::vector<std::size_t> penOf(changes.size());
    auto find = [&](const PenKey& key) {
        for (std::size_t p = 0; p < pens.size(); ++p)
            if (pens[p] == key)
                return p;
        pens.push_back(key);
        return pens.size() - 1;
    };
    for (std::size_t k = 0; k < changes.size(); ++k) {
        const Cell& cell = changes[k].cell;
        if (cell.foreground != anyColour)
            penOf[k] = find({cell.blink, cell.foreground, cell.background});
    }
    for (std::size_t k = 0; k < changes.size(); ++k) {
        const Cell& cell = changes[k].cell;
        if (cell.foreground != anyColour)
            continue;
        std::size_t p = pens.size();
        for (std::size_t q = 0; q < pens.size() && p == pens.size(); ++q)
            if (pens[q].background == cell.background)
                p = q;
        penOf[k] = p < pens.size() ? p : find({false, anyColour, cell.background});
    }
    for (std::size_t p = 0; p < pens.size(); ++p) {
        for (std::size_t k = 0; k < changes.size(); ++k) {
            if (penOf[k] == p)
                drawCell(out, changes[k].column, changes[k].row, changes[k].cell);
        }
    }
}

void Renderer::drawCell(std::string& out, int column, int row, const Cell& cell) {
    moveTo(out, column, row);
    setPen(out, cell);
    out += cp437::toUtf8(cell.glyph);
    shown_[(row - 1) * columns + (column - 1)] = cell;
    // Past the last column, and after a glyph that some terminals draw two
    // cells wide, the column is not ours to know.
    if (cp437::widthUncertain(cell.glyph) || column == columns)
        cursorColumnKnown_ = false;
    else
        ++cursorColumn_;
}

// The same cells and colour forms as the renderer, none of its economy.
std::string renderNaive(const Frame& frame, ColourDepth depth) {
    const Renderer::Colours colours = Renderer::coloursOf(frame, depth);
    std::string out;
    for (int row = 1; row <= Renderer::rows; ++row) {
        for (int column = 1; column <= Renderer::columns; ++column) {
            out += csi;
            appendNumber(out, row);
            out += ';';
            appendNumber(out, column);
            out += 'H';
            const int i = (row - 1) * Renderer::columns + (column - 1);
            const std::uint8_t* raw = &frame.cells[2 * static_cast<std::size_t>(i)];
            const TextAttribute attribute{raw[1]};
            out += "\x1b[0;";
            if (frame.blinkEnabled && attribute.blinkBitSet())
                out += "5;";
            appendSgrColour(out, colours[attribute.foreground()], false, depth);
            out += ';';
            appendSgrColour(out, colours[attribute.background(frame.blinkEnabled)], true, depth);
            out += 'm';
            out += cp437::toUtf8(raw[0]);
        }
    }
    return out;
}
