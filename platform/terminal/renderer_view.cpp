// The terminal around the picture: on a terminal of fewer than 25 rows, the
// rows of the screen shown (moved by the terminal's own scroll where that costs
// less than drawing the rows again); on a wider one, what the shell left
// right of the picture cleared once the picture covers the screen.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/terminal/renderer.h"
#include "platform/terminal/sequence_output.h"

using sequence_output::appendNumber;
using sequence_output::csi;
using sequence_output::resetPen;

namespace {

constexpr std::string_view home = "\x1b[H";
constexpr std::string_view reverseIndex = "\x1bM";
constexpr std::string_view eraseToEndOfLine = "\x1b[K";

} // namespace

void Renderer::setTerminalSize(int terminalColumns, int terminalRows) {
    terminalColumns_ = terminalColumns > 0 ? terminalColumns : columns;
    terminalRows_ = terminalRows > 0 ? terminalRows : rows;
    view_.setShownRows(terminalRows_);
    visibleRows_ = view_.shownRows();
    top_ = std::min(top_, rows - visibleRows_);
}

int Renderer::viewFor(const Frame& frame, std::uint32_t rowsChanged) {
    return view_.follow(frame, rowsChanged);
}

// Rows of the terminal that would differ from `frame` with the view at
// `top`, the terminal scrolled to it or left as it is.
int Renderer::viewCost(const Frame& frame, int top, bool scrolled) const {
    int cost = 0;
    for (int t = 1; t <= visibleRows_; ++t) {
        const int wanted = t + top;
        const int showing = scrolled ? wanted : t + top_;
        if (!rowShown(showing) ||
            std::memcmp(frame.cells.data() + static_cast<std::size_t>(wanted - 1) * rawRowBytes,
                        lastRaw_.data() + static_cast<std::size_t>(showing - 1) * rawRowBytes,
                        rawRowBytes) != 0)
            ++cost;
    }
    return cost;
}

// The view moves by a few rows. What the shell left can only move with the
// terminal's scroll; otherwise the scroll is taken when it leaves fewer rows
// to draw. `scrolled`: the text screen scrolled in this frame too, and the
// last frame tells nothing of the rows.
void Renderer::moveView(std::string& out, const Frame& frame, int top, bool scrolled) {
    const int shift = top - top_; // above 0: the picture goes up the terminal
    bool scrollTerminal = keeping(frame);
    if (!scrollTerminal && !scrolled && lastKnown_)
        scrollTerminal = viewCost(frame, top, true) + scrollCostRows < viewCost(frame, top, false);
    const std::size_t span = columns * static_cast<std::size_t>(std::abs(shift));
    if (!scrollTerminal) {
        // The terminal's rows stay; each now stands for the row `shift`
        // from the one it showed.
        if (shift > 0)
            std::move_backward(shown_.begin(), shown_.end() - span, shown_.end());
        else
            std::move(shown_.begin() + span, shown_.end(), shown_.begin());
        cursorRow_ += shift;
        return;
    }
    // The rows that come in are the terminal's blank, in its own colours.
    out += resetPen;
    penKnown_ = false;
    if (shift > 0) {
        out += csi;
        appendNumber(out, visibleRows_);
        out += 'H';
        out.append(static_cast<std::size_t>(shift), '\n');
        cursorRow_ = visibleRows_ + top;
        const auto bottom = shown_.begin() + static_cast<std::ptrdiff_t>(cursorRow_) * columns;
        std::fill(bottom - static_cast<std::ptrdiff_t>(span), bottom, Cell{});
    } else {
        out += home;
        for (int n = 0; n < -shift; ++n)
            out += reverseIndex;
        cursorRow_ = 1 + top;
        const auto first = shown_.begin() + static_cast<std::ptrdiff_t>(top) * columns;
        std::fill(first, first + static_cast<std::ptrdiff_t>(span), Cell{});
    }
    cursorRowKnown_ = cursorColumnKnown_ = true;
    cursorColumn_ = 1;
}

// Rows out of the view are drawn whenever they come into it.
void Renderer::forgetHiddenRows() {
    if (visibleRows_ == rows)
        return;
    for (int row = 1; row <= rows; ++row) {
        if (rowShown(row))
            continue;
        for (int column = 1; column <= columns; ++column)
            shown_[(row - 1) * columns + (column - 1)].glyph = unknownGlyph;
    }
}

// Once the picture covers the screen, the shell's text right of it goes as
// the screen's did, in the terminal's own colours (in palette mode those
// have faded with the picture). Below the picture it stays.
void Renderer::clearBeside(std::string& out, const Frame& frame) {
    if (besideCleared_ || !keepShell_ || shellShows(frame) || terminalColumns_ <= columns)
        return;
    besideCleared_ = true;
    out += resetPen;
    penKnown_ = false;
    for (int t = 1; t <= visibleRows_; ++t) {
        out += csi;
        appendNumber(out, t);
        out += ';';
        appendNumber(out, columns + 1);
        out += 'H';
        out += eraseToEndOfLine;
    }
    cursorRowKnown_ = true;
    cursorRow_ = visibleRows_ + top_;
    cursorColumnKnown_ = false;
}
