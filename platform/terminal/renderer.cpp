#include "platform/terminal/renderer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "platform/pc/attribute_controller.h"
#include "platform/terminal/cp437.h"
#include "platform/video.h"

namespace {

constexpr std::uint8_t backgroundMask = 0x07; // with blink on, bit 7 is not colour
constexpr int backgroundShift = 4;
constexpr std::uint8_t nulByte = 0x00;
constexpr std::uint8_t blankHighByte = 0xFF;
constexpr std::uint8_t spaceByte = 0x20;
constexpr std::uint8_t fullBlock = 0xDB;

constexpr std::string_view csi = "\x1b[";
constexpr std::string_view hideCursor = "\x1b[?25l";
constexpr std::string_view showCursor = "\x1b[?25h";
// Reset the pen first so the cleared screen takes the terminal's own colours
// outside the 80x25 that we draw.
constexpr std::string_view resetAndClear = "\x1b[0m\x1b[H\x1b[2J";
constexpr std::string_view resetPen = "\x1b[0m";
constexpr std::string_view wholeScreenRegion = "\x1b[r";

// The 16 ANSI colours as a VGA shows its own 16, in ANSI order (red before
// blue): the default text palette maps onto them exactly.
constexpr Rgb ansiReference[16] = {
    {0, 0, 0},     {170, 0, 0},     {0, 170, 0},    {170, 85, 0},    {0, 0, 170},   {170, 0, 170},
    {0, 170, 170}, {170, 170, 170}, {85, 85, 85},   {255, 85, 85},   {85, 255, 85}, {255, 255, 85},
    {85, 85, 255}, {255, 85, 255},  {85, 255, 255}, {255, 255, 255},
};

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
    int greyIndex = std::clamp((average - greyStart + greyStep / 2) / greyStep, 0, greyCount - 1);
    int grey = greyStart + greyIndex * greyStep;
    if (distance(c.r, c.g, c.b, grey, grey, grey) < cubeDistance)
        return greyBase + greyIndex;
    return cubeBase + 36 * ri + 6 * gi + bi;
}

int nearest16(Rgb c) {
    int best = 0;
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

void appendNumber(std::string& out, int n) {
    char digits[12];
    int length = 0;
    do {
        digits[length++] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n > 0);
    while (length > 0)
        out += digits[--length];
}

// CSI n <final>, with n left out when it is 1 (the default of every motion).
void appendMotion(std::string& out, int n, char final) {
    out += csi;
    if (n != 1)
        appendNumber(out, n);
    out += final;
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
    terminalRows_ = std::max(terminalRows, static_cast<int>(rows));
}

void Renderer::setDepth(ColourDepth depth) {
    depth_ = depth;
    palette_.forget();
    lastKnown_ = false;
    // Not invalidate(): nothing is cleared, every cell is drawn again.
    for (Cell& cell : shown_) {
        cell.glyph = nulByte;
    }
    penKnown_ = false;
}

// The text screen scrolled up: the terminal's rows (and what the shell left
// in them) move with it, and the rows that come in are the shell's blank.
void Renderer::scroll(std::string& out, std::uint32_t scrolledLines) {
    const std::uint32_t moved = scrolledLines - scrolledLines_;
    scrolledLines_ = scrolledLines;
    if (moved == 0) {
        return;
    }
    const int lines = static_cast<int>(std::min<std::uint32_t>(moved, rows));
    // The new rows take the terminal's default colours, as the shell's do.
    out += resetPen;
    penKnown_ = false;
    const bool region = terminalRows_ > rows;
    if (region) {
        // Only our rows scroll; below them the terminal stays as it is.
        out += csi;
        out += "1;";
        appendNumber(out, rows);
        out += 'r';
    }
    out += csi;
    appendNumber(out, rows);
    out += 'H';
    out.append(static_cast<std::size_t>(lines), '\n');
    if (region) {
        // Setting the region homes the cursor.
        out += wholeScreenRegion;
        cursorRow_ = cursorColumn_ = 1;
    } else {
        cursorRow_ = rows;
        cursorColumn_ = 1;
    }
    cursorRowKnown_ = cursorColumnKnown_ = true;
    const int shift = lines * columns;
    std::move(shown_.begin() + shift, shown_.end(), shown_.begin());
    // What came in at the bottom is the terminal's blank: drawn if ours.
    std::fill(shown_.end() - shift, shown_.end(), Cell{});
}

Renderer::Colours Renderer::coloursOf(const Frame& frame, ColourDepth depth) {
    Colours colours{};
    for (int n = 0; n < 16; ++n) {
        colours[n] = depth == ColourDepth::TerminalPalette
                         ? static_cast<TerminalColour>(terminal_palette::entryFor(n))
                         : terminalColour(frameColour(frame, n), depth);
    }
    return colours;
}

// In graphics mode the text cells mean nothing; the planes are not carried
// to the terminal, so the screen shows blank.
Renderer::Cell Renderer::resolveCell(const Frame& frame, const Colours& colours, int i) const {
    const bool text = frame.videoMode == TextMode80x25;
    const std::uint8_t ch = text ? frame.cells[2 * static_cast<std::size_t>(i)] : spaceByte;
    const std::uint8_t attr = text ? frame.cells[2 * static_cast<std::size_t>(i) + 1] : 0;
    Cell cell;
    cell.glyph = (ch == nulByte || ch == blankHighByte) ? spaceByte : ch;
    cell.foreground = colours[attr & attributeForegroundMask];
    if (frame.blinkEnabled) {
        cell.blink = (attr & attributeBlinkBit) != 0;
        cell.background = colours[(attr >> backgroundShift) & backgroundMask];
    } else {
        cell.background = colours[attr >> backgroundShift];
    }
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

bool Renderer::penDraws(const Cell& cell) const {
    if (!penKnown_ || pen_.background != cell.background)
        return false;
    if (cell.foreground == anyColour)
        return true;
    return pen_.foreground == cell.foreground && pen_.blink == cell.blink;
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
    constexpr int foregroundBase = 30, backgroundBase = 40, brightOffset = 60;
    const int n = static_cast<int>(colour);
    const int code =
        (background ? backgroundBase : foregroundBase) + (n & 7) + (n >= 8 ? brightOffset : 0);
    appendNumber(out, code);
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

// --- Cursor motion: every way to reach a cell from where the cursor is, the
// shortest taken.

// CUP: always possible.
std::string Renderer::absoluteMotion(int column, int row) const {
    std::string out(csi);
    if (row != 1 || column != 1) {
        appendNumber(out, row);
        if (column != 1) {
            out += ';';
            appendNumber(out, column);
        }
    }
    out += 'H';
    return out;
}

// Within the row: CHA, CR and forward, or relative from a known column.
std::string Renderer::columnMotion(int column) const {
    if (cursorColumnKnown_ && cursorColumn_ == column)
        return {};
    std::string best(csi);
    if (column != 1)
        appendNumber(best, column);
    best += 'G';
    std::string fromStart = "\r";
    if (column > 1)
        appendMotion(fromStart, column - 1, 'C');
    if (fromStart.size() < best.size())
        best = fromStart;
    if (cursorColumnKnown_) {
        std::string relative;
        if (column > cursorColumn_)
            appendMotion(relative, column - cursorColumn_, 'C');
        else
            appendMotion(relative, cursorColumn_ - column, 'D');
        if (relative.size() < best.size())
            best = relative;
    }
    return best;
}

// From a known row: up or down, then along the row.
std::string Renderer::rowMotion(int column, int row) const {
    std::string vertical;
    if (row > cursorRow_)
        appendMotion(vertical, row - cursorRow_, 'B');
    else if (row < cursorRow_)
        appendMotion(vertical, cursorRow_ - row, 'A');
    return vertical + columnMotion(column);
}

// Forward on the same row, the cells in between written again, when they
// show what the terminal has in the current pen: shorter than a motion over
// one or two cells. `limit`: the length to beat.
std::optional<std::string> Renderer::reprintMotion(int column, int row, std::size_t limit) const {
    if (row != cursorRow_ || !cursorColumnKnown_ || column <= cursorColumn_ || !penKnown_)
        return std::nullopt;
    std::string reprint;
    for (int c = cursorColumn_; c < column; ++c) {
        const int i = (row - 1) * columns + (c - 1);
        const Cell& cell = shown_[i];
        if (cell.shell || cp437::widthUncertain(cell.glyph) || !penDraws(cell))
            return std::nullopt;
        reprint += cp437::toUtf8(cell.glyph);
        if (reprint.size() >= limit)
            return std::nullopt;
    }
    return reprint;
}

void Renderer::moveTo(std::string& out, int column, int row) {
    if (cursorRowKnown_ && cursorColumnKnown_ && cursorRow_ == row && cursorColumn_ == column)
        return;
    std::string best = absoluteMotion(column, row);
    if (cursorRowKnown_) {
        std::string relative = rowMotion(column, row);
        if (relative.size() < best.size())
            best = std::move(relative);
        if (best.size() > 1) {
            if (auto reprint = reprintMotion(column, row, best.size()))
                best = std::move(*reprint);
        }
    }
    out += best;
    cursorRowKnown_ = cursorColumnKnown_ = true;
    cursorRow_ = row;
    cursorColumn_ = column;
}

// --- Scrolling the picture.

// How many rows the picture moved since the last frame (positive: down),
// when moving the terminal's rows and drawing the uncovered ones costs
// fewer rows than drawing every changed row; else 0. The text cells are
// compared as they are: the colours stayed as they were.
int Renderer::pictureShift(const Frame& frame) const {
    auto rowOf = [](const std::array<std::uint8_t, rawBytes>& cells, int row) {
        return cells.data() + static_cast<std::size_t>(row - 1) * rawRowBytes;
    };
    auto same = [&](int row, int lastRow) {
        return std::memcmp(rowOf(frame.cells, row), rowOf(lastRaw_, lastRow), rawRowBytes) == 0;
    };
    int changedRows = 0;
    for (int row = 1; row <= rows; ++row)
        changedRows += same(row, row) ? 0 : 1;
    if (changedRows < minimumRowsForScroll)
        return 0;
    int bestShift = 0;
    int bestCost = changedRows - scrollCostRows;
    for (int shift = -(rows - 1); shift <= rows - 1; ++shift) {
        if (shift == 0)
            continue;
        const int uncovered = shift > 0 ? shift : -shift;
        int cost = uncovered;
        for (int row = 1; row <= rows && cost < bestCost; ++row) {
            const int from = row - shift;
            if (from >= 1 && from <= rows && !same(row, from))
                ++cost;
        }
        if (cost < bestCost) {
            bestCost = cost;
            bestShift = shift;
        }
    }
    return bestShift;
}

// Moves the terminal's top 80x25 rows by `shift` (positive: down) with its
// own scrolling inside a region of our rows; the rows that come in are left
// for the cell loop to draw.
void Renderer::scrollPicture(std::string& out, int shift) {
    const int lines = shift > 0 ? shift : -shift;
    // Lines that come in take the pen's background on some terminals, out
    // to the right edge: the terminal's own colours leave beyond column 80
    // what was there.
    out += resetPen;
    penKnown_ = false;
    out += csi;
    out += "1;";
    appendNumber(out, rows);
    out += 'r';
    appendMotion(out, lines, shift > 0 ? 'T' : 'S');
    // Setting the region homes the cursor; so does giving it back.
    out += wholeScreenRegion;
    cursorRowKnown_ = cursorColumnKnown_ = true;
    cursorRow_ = cursorColumn_ = 1;

    const std::size_t span = static_cast<std::size_t>(lines) * columns;
    Cell uncovered;
    uncovered.glyph = nulByte; // never a resolved cell: drawn whatever comes
    if (shift > 0) {
        std::move_backward(shown_.begin(), shown_.end() - span, shown_.end());
        std::fill(shown_.begin(), shown_.begin() + span, uncovered);
    } else {
        std::move(shown_.begin() + span, shown_.end(), shown_.begin());
        std::fill(shown_.end() - span, shown_.end(), uncovered);
    }
}

std::string Renderer::render(const Frame& frame) {
    std::string out;
    if (depth_ == ColourDepth::TerminalPalette) {
        palette_.update(frame, out);
    }
    const std::uint32_t scrolledBefore = scrolledLines_;
    const bool keepingShell = keeping(frame);
    if (valid_ || keepingShell) {
        scroll(out, frame.scrolledLines);
    } else {
        scrolledLines_ = frame.scrolledLines; // the clear below starts afresh
    }
    if (!valid_ && !keepingShell) {
        out += resetAndClear;
        penKnown_ = false;
        cursorRowKnown_ = cursorColumnKnown_ = true;
        cursorRow_ = cursorColumn_ = 1;
    }
    if (!frame.cursorVisible && (!cursorShownKnown_ || cursorShown_)) {
        out += hideCursor;
        cursorShownKnown_ = true;
        cursorShown_ = false;
    }

    // When only text cells changed, only those are resolved and compared.
    const Colours colours = coloursOf(frame, depth_);
    bool everyCell = !valid_ || !lastKnown_ || colours != lastColours_ ||
                     frame.videoMode != lastVideoMode_ || frame.blinkEnabled != lastBlink_ ||
                     scrolledLines_ != scrolledBefore ||
                     (keepShell_ && frame.shellCells != lastShellCells_);
    if (!everyCell && !keepingShell && frame.videoMode == TextMode80x25) {
        if (const int shift = pictureShift(frame); shift != 0) {
            scrollPicture(out, shift);
            everyCell = true;
        }
    }
    std::vector<Change> changes;
    for (int row = 1; row <= rows; ++row) {
        const std::size_t rowStart = static_cast<std::size_t>(row - 1) * rawRowBytes;
        if (!everyCell && std::memcmp(frame.cells.data() + rowStart, lastRaw_.data() + rowStart,
                                      rawRowBytes) == 0)
            continue;
        for (int column = 1; column <= columns; ++column) {
            const int i = (row - 1) * columns + (column - 1);
            const std::uint8_t* raw = &frame.cells[2 * static_cast<std::size_t>(i)];
            if (!everyCell && raw[0] == lastRaw_[2 * static_cast<std::size_t>(i)] &&
                raw[1] == lastRaw_[2 * static_cast<std::size_t>(i) + 1])
                continue;
            const Cell cell = resolveCell(frame, colours, i);
            if (cell.shell) {
                // What the shell left is not ours to know: drawn once written.
                shown_[i] = cell;
                shown_[i].glyph = nulByte;
                continue;
            }
            if (valid_ && cell == shown_[i])
                continue;
            changes.push_back({column, row, cell});
        }
    }
    drawChanges(out, changes);
    valid_ = true;
    lastKnown_ = true;
    lastRaw_ = frame.cells;
    lastColours_ = colours;
    lastVideoMode_ = frame.videoMode;
    lastBlink_ = frame.blinkEnabled;
    lastShellCells_ = frame.shellCells;

    if (frame.cursorVisible) {
        moveTo(out, std::clamp<int>(frame.cursorColumn, 1, columns),
               std::clamp<int>(frame.cursorRow, 1, rows));
        if (!cursorShownKnown_ || !cursorShown_) {
            out += showCursor;
            cursorShownKnown_ = true;
            cursorShown_ = true;
        }
    }
    return out;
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
        *this = std::move(byPen);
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
            const std::uint8_t attr = raw[1];
            out += "\x1b[0;";
            if (frame.blinkEnabled && (attr & attributeBlinkBit))
                out += "5;";
            const int background = frame.blinkEnabled ? (attr >> backgroundShift) & backgroundMask
                                                      : attr >> backgroundShift;
            appendSgrColour(out, colours[attr & attributeForegroundMask], false, depth);
            out += ';';
            appendSgrColour(out, colours[background], true, depth);
            out += 'm';
            out += cp437::toUtf8(raw[0]);
        }
    }
    return out;
}
