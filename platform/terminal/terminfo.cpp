#include "platform/terminal/terminfo.h"

#include <cstdint>
#include <cstring>
#include <optional>

#include <fcntl.h>
#include <unistd.h>

// Last: term.h defines every capability's name as a macro.
#include <curses.h>
#include <term.h>

namespace terminfo {
namespace {

// The user-defined flags that say 24-bit colour.
constexpr const char* directColourFlags[] = {"RGB", "Tc"};

// What the machine reads of an entry.
struct Entry {
    bool cursorAddress = false;
    Colours colours;
};

// The entry of `term`, or none when the library finds none. The library is
// given a descriptor that is no terminal, so it neither reads nor sets any
// terminal's modes; the entry is let go again at once.
std::optional<Entry> lookUp(const char* term) {
    if (!term || !*term || std::strchr(term, '/') || term[0] == '.')
        return std::nullopt;
    const int noTerminal = open("/dev/null", O_RDONLY | O_CLOEXEC);
    int status = 0;
    const int found = setupterm(term, noTerminal, &status);
    if (noTerminal >= 0)
        close(noTerminal);
    Entry entry;
    // A hardcopy terminal is found, and refused by the library: it cannot
    // place the cursor.
    if (found != OK && status == 1)
        return entry;
    if (found != OK)
        return std::nullopt;
    // Absent or cancelled is null; a name that is no string capability, -1.
    char* const cup = tigetstr("cup");
    entry.cursorAddress = cup != nullptr && reinterpret_cast<std::intptr_t>(cup) != -1;
    const int colours = tigetnum("colors");
    entry.colours.colours = colours >= 0 ? colours : -1;
    for (const char* flag : directColourFlags) {
        if (tigetflag(flag) > 0)
            entry.colours.direct = true;
    }
    del_curterm(cur_term);
    return entry;
}

} // namespace

Colours colours(const char* term) {
    const std::optional<Entry> entry = lookUp(term);
    return entry ? entry->colours : Colours{};
}

Answer canAddressCursor(const char* term) {
    if (!term || !*term)
        return Answer::unknown;
    if (std::strcmp(term, "dumb") == 0)
        return Answer::no;
    const std::optional<Entry> entry = lookUp(term);
    if (!entry)
        return Answer::unknown;
    return entry->cursorAddress ? Answer::yes : Answer::no;
}

} // namespace terminfo
