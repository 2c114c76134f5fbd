// What the terminfo entry of a terminal type says of its colours. Apart from
// everything else because the terminfo header defines macros with common
// names (columns, lines).
#pragma once

struct TerminfoColours {
    bool direct = false; // the RGB flag (ncurses) or tmux's Tc
    int colours = -1;    // "colors"; -1 when there is no entry
};

TerminfoColours terminfoColours(const char* term);
