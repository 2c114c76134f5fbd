// What the terminal's terminfo entry says it can do, read straight from the
// compiled entry (no curses library): only what the machine needs to know
// before it takes the terminal over.
#pragma once

#include <string>

namespace terminfo {

enum class Answer {
    yes,
    no,
    unknown, // no entry found: the terminal is taken to speak ANSI
};

// Whether the terminal named `term` (the TERM value, may be null) can put the
// cursor anywhere on the screen (the cursor_address capability). "dumb" is
// no; an unset TERM is unknown. A name with a '/' or a leading '.' is not
// looked up: it would name a file outside the terminfo folders.
Answer canAddressCursor(const char* term);

// The same question on a compiled entry's bytes.
Answer canAddressCursorIn(const std::string& entry);

// What the entry says of colours: "colors" (-1 when not given or no entry)
// and whether it draws 24-bit colour (ncurses' RGB flag, or tmux's Tc).
struct Colours {
    int colours = -1;
    bool direct = false;
};
Colours colours(const char* term);
Colours coloursIn(const std::string& entry);

} // namespace terminfo
