// What the terminal's terminfo entry says it can do, looked up through
// ncurses' libtinfo (its search: TERMINFO, ~/.terminfo, TERMINFO_DIRS, the
// system's folders, and whatever database forms the library was built for):
// only what the machine needs to know before it takes the terminal over.
// The lookup never touches the terminal's modes.
#pragma once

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

// What the entry says of colours: "colors" (-1 when not given or no entry)
// and whether it draws 24-bit colour (ncurses' RGB flag, or tmux's Tc).
struct Colours {
    int colours = -1;
    bool direct = false;
};
Colours colours(const char* term);

} // namespace terminfo
