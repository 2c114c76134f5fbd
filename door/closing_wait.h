// The end of a session under the door: the program's closing screen stays on
// the applicant's terminal, with a line of the door's under it, until a key.
// An SSH client closes its window as soon as the session ends, so without
// this the last screen (and what became of the answers) is never read.
#pragma once

#include <chrono>
#include <csignal>
#include <string_view>

namespace door {

// How the wait ended.
enum class Closed {
    key,        // the applicant pressed a key
    timeOut,    // nobody pressed one in time
    hangUp,     // the connection went, or a signal ended the session
    noTerminal, // `fd` is no terminal: nothing was waited for
};

// Writes `line` (when not empty) and "Press any key to close." on the
// terminal `fd`, then reads one key with the terminal in raw mode (Ctrl+C
// is a key too), for at most `limit`. The signals of `ending` must be
// blocked; any of them arriving ends the wait at once. The terminal's modes
// are given back as they were, and what else was typed is dropped.
Closed waitForKey(int fd, std::string_view line, std::chrono::milliseconds limit,
                  const sigset_t& ending);

} // namespace door
