// The terminal machine's start: what is settled before the terminal is
// touched (a terminal that cannot place the cursor is refused, where the
// program's standard output goes), and the questions asked of the terminal
// once it is in raw mode (whether it shows UTF-8, where its cursor is), with
// what follows from the answers (a window asked to grow, the shell's screen
// kept).
#pragma once

#include <optional>
#include <string>

#include "platform/terminal/renderer.h"
#include "platform/terminal/terminal_link.h"
#include "platform/terminal/terminal_query.h"

class TerminalReader;

namespace start_up {

// A terminal that cannot place the cursor cannot show the screen: say so in
// one line and stop, before anything about the terminal has been changed.
void refuseTerminalWithoutCursorAddressing();

// No /dev/tty: say so and stop. Not std::exit: this runs while the machine
// itself is being built, and nothing has been set up that would need undoing.
[[noreturn]] void refuseNoTerminal();

// The terminal does not show UTF-8: its modes back, a message, and stop.
[[noreturn]] void refuseNotUtf8();

// Standard output is the console when it is the terminal we draw on.
bool stdoutIsTheTerminal(int ttyFd);

// The terminal's first answers: whether it shows UTF-8, where its cursor
// was, and how long later questions wait (from how fast it answered).
struct Answers {
    bool utf8 = false;
    std::optional<terminal_query::CursorPosition> cursor;
    int answerTimeoutMs = 0;
};
Answers askUtf8(terminal_query::Asker& asker, TerminalLink& link);

// A terminal that knows no DCS string (PuTTY, the Linux console) shows the
// start's DECRQSS questions as text at the shell's cursor. When `answers`
// (the start's round trip, nothing when it went unanswered) hold no DCS
// answer, that row is cleared again from the shell's cursor on, where
// nothing of the shell's stands.
void takeOffUnansweredStrings(TerminalLink& link, const terminal_query::CursorPosition& cursor,
                              const std::optional<std::string>& answers);

// Terminals of the xterm family take a request to resize their window. One
// smaller than the screen is asked once to grow (never to shrink), and gets
// its old size back at exit.
void askToGrow(TerminalLink& link, TerminalReader& reader);

// Below 80x22 at the start: the size message written under the shell's
// lines, and nothing else done until the terminal is large enough; then the
// message is taken away again and the shell's cursor asked for anew, where
// the run starts. Ctrl+C or an ending signal meanwhile ends the program
// there (nothing of the run has begun). A terminal that does not answer
// keeps the cursor it had.
std::optional<terminal_query::CursorPosition>
waitUntilLargeEnough(TerminalLink& link, TerminalReader& reader, terminal_query::Asker& asker,
                     const terminal_query::CursorPosition& cursor, int answerTimeoutMs);

// Where the machine's cursor starts (1-based).
struct StartCursor {
    int column = 1;
    int row = 1;
};
// The program starts on the shell's screen, at the shell's cursor, as a DOS
// program does. A cursor below the picture's rows (a taller terminal) is
// brought up to its last row by scrolling the shell's lines. A terminal that
// did not say where its cursor is starts cleared.
StartCursor keepShellScreen(TerminalLink& link, Renderer& renderer,
                            const std::optional<terminal_query::CursorPosition>& cursor);

} // namespace start_up
