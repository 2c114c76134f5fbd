#include "platform/terminal/terminfo.h"

#ifdef ZORV_HAVE_TERMINFO
#include <term.h>
#endif

TerminfoColours terminfoColours(const char* term) {
    TerminfoColours out;
#ifdef ZORV_HAVE_TERMINFO
    if (term == nullptr || *term == '\0') {
        return out;
    }
    int error = 0;
    // No file descriptor: nothing about the terminal itself is looked at.
    if (setupterm(term, -1, &error) != 0) { // OK, in curses.h
        return out;
    }
    out.direct = tigetflag("RGB") > 0 || tigetflag("Tc") > 0;
    const int colours = tigetnum("colors");
    out.colours = colours >= 0 ? colours : -1;
    del_curterm(cur_term);
    cur_term = nullptr;
#else
    (void)term;
#endif
    return out;
}
