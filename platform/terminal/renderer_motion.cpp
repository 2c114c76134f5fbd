// Cursor motion: every way to reach a cell from where the cursor is, the
// shortest taken.
#include "platform/terminal/renderer.h"

#include "platform/terminal/cp437.h"
#include "platform/terminal/sequence_output.h"

using sequence_output::appendMotion;
using sequence_output::appendNumber;
using sequence_output::csi;

// CUP: always possible.
std::string Renderer::absoluteMotion(int column, int row) const {
    row -= top_; // the terminal's row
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
    const bool known = cursorRowKnown_ && cursorColumnKnown_ && cursorRow_ == row;
    if (known && cursorColumn_ == column)
        return;
    // One cell back on the row (a spinner's next step), past the first
    // column: CUB beats every other form (CHA, CR and forward and CUP each
    // take a number), and nothing is reprinted backwards.
    if (known && column > 1 && column == cursorColumn_ - 1) {
        appendMotion(out, 1, 'D');
        cursorColumn_ = column;
        return;
    }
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
