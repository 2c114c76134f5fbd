// The role menu on a terminal's screen, read through libvterm: every item
// the program draws (one per role, then quit) in its row, and the first
// item's highlight once the colours are back out of the grey. Shared by the
// real-terminal tests, the door's tests and the benchmarks that wait for the
// menu; the rows and texts come from the program's own role table.
#pragma once

#include <cstdint>
#include <string>

#include "app/menus.h"
#include "tests/terminal/vterm_screen.h"

// Light cyan on magenta, as the terminal shows the VGA's colours.
constexpr std::uint32_t shownHighlightForeground = 0x55FFFF;
constexpr std::uint32_t shownHighlightBackground = 0xAA00AA;

constexpr int menuRow(int item) {
    return menuFirstRow + item;
}

// Every item is in its row, whatever its colours (under the grey too).
inline bool menuDrawn(VtScreen& vt) {
    for (int item = 0; item < menuItemCount; ++item) {
        if (vt.rowText(menuRow(item)).find(menuItems[item]) == std::string::npos)
            return false;
    }
    return true;
}

// Whether item `item`'s row has the highlight's magenta behind it (each
// step of the keyboard menu's flash has).
inline bool highlightedRow(VtScreen& vt, int item) {
    return vt.shownBackground(menuColumn + 1, menuRow(item)) == shownHighlightBackground;
}

// The menu is up: drawn, and the first item at rest in the highlight's
// colours, out of the grey.
inline bool menuShown(VtScreen& vt) {
    return menuDrawn(vt) && highlightedRow(vt, Artist) &&
           vt.shownForeground(menuColumn + 1, menuRow(Artist)) == shownHighlightForeground;
}
