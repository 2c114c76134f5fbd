// The terminal the picture is drawn on, as the terminal machine's parts share
// it: its descriptor and what is known of its state. Held in one place (the
// back end) and lent to the parts.
#pragma once

#include <string>

struct TerminalLink {
    int fd = -1;
    bool gone = false;     // hung up: nothing more is written or read
    bool tooSmall = false; // below 80x25: the picture is not drawn
    bool mouse = false;    // mouse reports asked for (the machine has a driver)
    bool finished = false; // given back at exit: what is written leaves it so

    // Writes all of `bytes` unless the terminal has gone; an I/O error marks
    // it gone.
    void write(const std::string& bytes);
    // The terminal went away without a SIGHUP reaching us: end as if it had.
    void hangUp();
};
