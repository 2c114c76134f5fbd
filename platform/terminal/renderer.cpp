#include "platform/terminal/renderer.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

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

void Renderer::resolve(const Frame& frame, std::array<Cell, columns * rows>& cells) const {
    TerminalColour colours[16];
    for (int n = 0; n < 16; ++n) {
        colours[n] = depth_ == ColourDepth::TerminalPalette
                         ? static_cast<TerminalColour>(terminal_palette::entryFor(n))
                         : terminalColour(frameColour(frame, n), depth_);
    }
    // In graphics mode the text cells mean nothing; the planes are not
    // carried in a frame, so the screen shows blank.
    const bool text = frame.videoMode == TextMode80x25;
    for (int i = 0; i < columns * rows; ++i) {
        std::uint8_t ch = text ? frame.cells[2 * i] : spaceByte;
        std::uint8_t attr = text ? frame.cells[2 * i + 1] : 0;
        Cell& cell = cells[i];
        cell.glyph = (ch == nulByte || ch == blankHighByte) ? spaceByte : ch;
        cell.foreground = colours[attr & attributeForegroundMask];
        if (frame.blinkEnabled) {
            cell.blink = (attr & attributeBlinkBit) != 0;
            cell.background = colours[(attr >> backgroundShift) & backgroundMask];
        } else {
            cell.blink = false;
            cell.background = colours[attr >> backgroundShift];
        }
        // A full block is drawn as a space on its colour: a font's block
        // glyph can leave a seam between rows, a cell's background cannot.
        if (cell.glyph == fullBlock && !cell.blink) {
            cell.glyph = spaceByte;
            cell.background = cell.foreground;
        }
        cell.shell = keepShell_ && frame.shellCells[static_cast<std::size_t>(i)];
    }
}

void Renderer::appendColour(std::string& out, TerminalColour colour, bool background) const {
    switch (depth_) {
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
    int n = static_cast<int>(colour);
    int code =
        (background ? backgroundBase : foregroundBase) + (n & 7) + (n >= 8 ? brightOffset : 0);
    appendNumber(out, code);
}

void Renderer::setPen(std::string& out, const Cell& cell) {
    constexpr std::string_view reset = "0";
    constexpr std::string_view blinkOn = "5";
    constexpr std::string_view blinkOff = "25";
    if (penKnown_ && pen_.blink == cell.blink && pen_.foreground == cell.foreground &&
        pen_.background == cell.background)
        return;
    out += csi;
    bool first = true;
    auto separate = [&] {
        if (!first)
            out += ';';
        first = false;
    };
    if (!penKnown_) {
        out += reset;
        first = false;
        if (cell.blink) {
            separate();
            out += blinkOn;
        }
    } else if (pen_.blink != cell.blink) {
        separate();
        out += cell.blink ? blinkOn : blinkOff;
    }
    if (!penKnown_ || pen_.foreground != cell.foreground) {
        separate();
        appendColour(out, cell.foreground, false);
    }
    if (!penKnown_ || pen_.background != cell.background) {
        separate();
        appendColour(out, cell.background, true);
    }
    out += 'm';
    penKnown_ = true;
    pen_ = {cell.blink, cell.foreground, cell.background};
}

void Renderer::moveTo(std::string& out, int column, int row,
                      const std::array<Cell, columns * rows>& cells) {
    if (cursorRowKnown_ && cursorColumnKnown_ && cursorRow_ == row && cursorColumn_ == column)
        return;

    // Absolute position: always possible.
    std::string best;
    best += csi;
    if (row != 1 || column != 1) {
        appendNumber(best, row);
        if (column != 1) {
            best += ';';
            appendNumber(best, column);
        }
    }
    best += 'H';

    auto consider = [&](std::string candidate) {
        if (candidate.size() < best.size())
            best = std::move(candidate);
    };

    // Horizontal motion within a row, from what we know of the column.
    auto horizontal = [&](bool known, int from) {
        std::string h;
        if (known && from == column)
            return h;
        std::string cha;
        cha += csi;
        if (column != 1)
            appendNumber(cha, column);
        cha += 'G';
        h = cha;
        std::string cr = "\r";
        if (column > 1)
            appendMotion(cr, column - 1, 'C');
        if (cr.size() < h.size())
            h = cr;
        if (known) {
            std::string rel;
            if (column > from)
                appendMotion(rel, column - from, 'C');
            else
                appendMotion(rel, from - column, 'D');
            if (rel.size() < h.size())
                h = rel;
        }
        return h;
    };

    if (cursorRowKnown_) {
        std::string vertical;
        if (row > cursorRow_)
            appendMotion(vertical, row - cursorRow_, 'B');
        else if (row < cursorRow_)
            appendMotion(vertical, cursorRow_ - row, 'A');
        consider(vertical + horizontal(cursorColumnKnown_, cursorColumn_));

        // Forward on the same row: writing the cells in between again may be
        // shorter than any motion when they are in the current pen.
        if (row == cursorRow_ && cursorColumnKnown_ && column > cursorColumn_ && penKnown_ &&
            static_cast<int>(best.size()) > 1) {
            std::string reprint;
            bool possible = true;
            for (int c = cursorColumn_; c < column && possible; ++c) {
                const Cell& cell = cells[(row - 1) * columns + (c - 1)];
                possible = !cell.shell && !cp437::widthUncertain(cell.glyph) &&
                           cell.blink == pen_.blink && cell.foreground == pen_.foreground &&
                           cell.background == pen_.background && reprint.size() < best.size();
                if (possible)
                    reprint += cp437::toUtf8(cell.glyph);
            }
            if (possible)
                consider(std::move(reprint));
        }
    }
    out += best;
    cursorRowKnown_ = cursorColumnKnown_ = true;
    cursorRow_ = row;
    cursorColumn_ = column;
}

std::string Renderer::render(const Frame& frame) {
    std::array<Cell, columns * rows> cells;
    resolve(frame, cells);

    std::string out;
    if (depth_ == ColourDepth::TerminalPalette) {
        palette_.update(frame, out);
    }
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
    for (int row = 1; row <= rows; ++row) {
        for (int column = 1; column <= columns; ++column) {
            const int i = (row - 1) * columns + (column - 1);
            const Cell& cell = cells[i];
            if (cell.shell || (valid_ && cell == shown_[i]))
                continue;
            moveTo(out, column, row, cells);
            setPen(out, cell);
            out += cp437::toUtf8(cell.glyph);
            // Past the last column, and after a glyph that some terminals draw
            // two cells wide, the column is not ours to know.
            if (cp437::widthUncertain(cell.glyph) || column == columns)
                cursorColumnKnown_ = false;
            else
                ++cursorColumn_;
        }
    }
    shown_ = cells;
    // What the shell left is not ours to know: drawn once written.
    for (Cell& cell : shown_)
        if (cell.shell)
            cell.glyph = nulByte;
    valid_ = true;

    if (frame.cursorVisible) {
        moveTo(out, std::clamp<int>(frame.cursorColumn, 1, columns),
               std::clamp<int>(frame.cursorRow, 1, rows), cells);
        if (!cursorShownKnown_ || !cursorShown_) {
            out += showCursor;
            cursorShownKnown_ = true;
            cursorShown_ = true;
        }
    }
    return out;
}

std::string renderNaive(const Frame& frame, ColourDepth depth) {
    std::string out;
    for (int row = 1; row <= Renderer::rows; ++row) {
        for (int column = 1; column <= Renderer::columns; ++column) {
            out += csi;
            appendNumber(out, row);
            out += ';';
            appendNumber(out, column);
            out += 'H';
            const int i = ((row - 1) * Renderer::columns + (column - 1)) * 2;
            std::uint8_t attr = frame.cells[i + 1];
            out += "\x1b[0;";
            if (frame.blinkEnabled && (attr & attributeBlinkBit))
                out += "5;";
            auto colour = [&](int n, bool background) {
                TerminalColour c = terminalColour(frameColour(frame, n), depth);
                std::string part;
                if (depth == ColourDepth::TrueColour) {
                    part = background ? "48;2;" : "38;2;";
                    appendNumber(part, static_cast<int>((c >> 16) & 0xFF));
                    part += ';';
                    appendNumber(part, static_cast<int>((c >> 8) & 0xFF));
                    part += ';';
                    appendNumber(part, static_cast<int>(c & 0xFF));
                } else {
                    part = background ? "48;5;" : "38;5;";
                    appendNumber(part, static_cast<int>(c));
                }
                return part;
            };
            out += colour(attr & attributeForegroundMask, false);
            out += ';';
            out += colour(frame.blinkEnabled ? (attr >> backgroundShift) & backgroundMask
                                             : attr >> backgroundShift,
                          true);
            out += 'm';
            out += cp437::toUtf8(frame.cells[i]);
        }
    }
    return out;
}
