#include "platform/terminal/start_up.h"

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <langinfo.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "platform/host/real_time_clock.h"
#include "platform/pc/text_screen.h"
#include "platform/pc/time_units.h"
#include "platform/terminal/input_reading.h"
#include "platform/terminal/size_check.h"
#include "platform/terminal/terminfo.h"
#include "platform/terminal/tty.h"

namespace start_up {
namespace {

// How long the terminal has to answer its first question before it is taken
// not to answer at all: long enough for a slow link (ssh across the world).
// Once it has answered, later questions wait a few of its round trips, and no
// less than the short limit.
constexpr int firstQueryTimeoutMs = 1000;
constexpr int queryTimeoutMs = 250;
constexpr int roundTripsAllowed = 4;
// After asking the window to grow, how long to watch for the new size.
constexpr int growWaitMs = 300;
constexpr int growPollMs = 20;
constexpr int exitStatusBase = 128;
constexpr int breakStatus = 130;

constexpr char notUtf8Message[] =
    "zorvapp: this terminal does not show UTF-8, which the screen is drawn in; start the "
    "terminal in a UTF-8 locale (for example LANG=C.UTF-8) and run zorvapp again";

// The locale's codeset, for a terminal that does not answer.
bool localeIsUtf8() {
    const char* previous = std::setlocale(LC_CTYPE, nullptr);
    const std::string saved = previous ? previous : "C";
    std::setlocale(LC_CTYPE, "");
    const std::string codeset = nl_langinfo(CODESET);
    std::setlocale(LC_CTYPE, saved.c_str());
    return codeset == "UTF-8";
}

// Whether the terminal is of the xterm family and takes window operations
// itself (a multiplexer in between would take them for its own window).
bool windowOpsUnderstood() {
    const char* term = std::getenv("TERM");
    if (!term || std::strncmp(term, "xterm", 5) != 0)
        return false;
    return !std::getenv("TMUX") && !std::getenv("STY");
}

// The controlling terminal's device number, from /proc/self/stat (tty_nr,
// the seventh field, in the kernel's encoding); 0 when unknown.
dev_t controllingTerminal() {
    std::FILE* f = std::fopen("/proc/self/stat", "r");
    if (!f) {
        return 0;
    }
    char buf[1024] = {};
    const std::size_t n = std::fread(buf, 1, sizeof buf - 1, f);
    std::fclose(f);
    buf[n] = '\0';
    // The command name in field 2 may hold blanks: count fields after its ')'.
    const char* p = std::strrchr(buf, ')');
    unsigned long ppid = 0, pgrp = 0, session = 0, ttyNr = 0;
    char stateChar = 0;
    if (!p || std::sscanf(p + 1, " %c %lu %lu %lu %lu", &stateChar, &ppid, &pgrp, &session,
                          &ttyNr) != 5) {
        return 0;
    }
    const unsigned major = (ttyNr >> 8) & 0xFFF;
    const unsigned minor = (ttyNr & 0xFF) | ((ttyNr >> 12) & 0xFFF00);
    return makedev(major, minor);
}

} // namespace

void refuseTerminalWithoutCursorAddressing() {
    const char* term = std::getenv("TERM");
    if (terminfo::canAddressCursor(term) != terminfo::Answer::no)
        return;
    std::fprintf(stderr,
                 "zorvapp: this terminal (TERM=%s) cannot place the cursor; start it from one "
                 "that can\n",
                 term);
    std::fflush(nullptr);
    _exit(1);
}

void refuseNoTerminal() {
    std::fprintf(stderr,
                 "zorvapp: no terminal to run on (/dev/tty: %s); start it from a "
                 "terminal\n",
                 std::strerror(errno));
    std::fflush(nullptr);
    _exit(1);
}

void refuseNotUtf8() {
    tty::restoreModes();
    std::fprintf(stderr, "%s\n", notUtf8Message);
    std::fflush(nullptr);
    _exit(1);
}

// The descriptor we draw on is /dev/tty, which names no device of its own,
// so the terminal behind it is the process's controlling terminal.
bool stdoutIsTheTerminal(int ttyFd) {
    struct stat out {};
    if (!isatty(STDOUT_FILENO) || fstat(STDOUT_FILENO, &out) != 0 || !S_ISCHR(out.st_mode)) {
        return false;
    }
    struct stat tty {};
    if (fstat(ttyFd, &tty) == 0 && S_ISCHR(tty.st_mode) && tty.st_rdev == out.st_rdev) {
        return true;
    }
    const dev_t controlling = controllingTerminal();
    return controlling == 0 || controlling == out.st_rdev;
}

// Asked of the terminal itself: a two-byte character moves its cursor one
// column, where a terminal taking bytes as characters moves it two. One that
// does not answer is taken at its locale's word.
Answers askUtf8(terminal_query::Asker& asker, TerminalLink& link) {
    Answers answers;
    const std::uint64_t asked = real_time::monotonicNs();
    const auto before = terminal_query::askCursorPosition(asker, firstQueryTimeoutMs);
    answers.cursor = before;
    const int roundTripMs = static_cast<int>((real_time::monotonicNs() - asked) / nsPerMs);
    answers.answerTimeoutMs =
        std::min(firstQueryTimeoutMs, std::max(queryTimeoutMs, roundTripsAllowed * roundTripMs));
    if (!before) {
        // Nor will it answer when the terminal is given back.
        tty::setTerminalAnswers(false);
        answers.utf8 = localeIsUtf8();
        return answers;
    }
    const tty::Size size = tty::size(link.fd);
    if (size.columns != 0 && before->column + 2 > size.columns) {
        answers.utf8 = localeIsUtf8(); // too close to the edge to measure
        return answers;
    }
    link.write("\xc3\xa9"); // e acute
    const auto after = terminal_query::askCursorPosition(asker, answers.answerTimeoutMs);
    // The probe is taken off the screen again.
    const std::string home =
        "\x1b[" + std::to_string(before->row) + ";" + std::to_string(before->column) + "H";
    link.write(home + "  " + home);
    if (!after || after->row != before->row)
        answers.utf8 = localeIsUtf8();
    else
        answers.utf8 = after->column - before->column == 1;
    return answers;
}

void takeOffUnansweredStrings(TerminalLink& link, const terminal_query::CursorPosition& cursor,
                              const std::optional<std::string>& answers) {
    if (answers && answers->find("\x1bP") != std::string::npos)
        return;
    const std::string home =
        "\x1b[" + std::to_string(cursor.row) + ";" + std::to_string(cursor.column) + "H";
    link.write(home + "\x1b[0m\x1b[K");
}

void askToGrow(TerminalLink& link, TerminalReader& reader) {
    using size_check::minimumColumns;
    using size_check::minimumRows;
    const tty::Size s = tty::size(link.fd);
    if (s.columns == 0 || (s.columns >= minimumColumns && s.rows >= minimumRows))
        return;
    if (!windowOpsUnderstood())
        return;
    // Grown, it shows the whole screen.
    const int rows = s.rows > TextScreen::rows ? s.rows : TextScreen::rows;
    const int columns = s.columns > minimumColumns ? s.columns : minimumColumns;
    link.write(tty::windowSizeSequence(rows, columns));
    tty::setSizeToRestore(s.rows, s.columns);
    // The window manager takes a moment; the size check follows.
    for (int waited = 0; waited < growWaitMs; waited += growPollMs) {
        const tty::Size now = tty::size(link.fd);
        if (now.columns != s.columns || now.rows != s.rows)
            break;
        reader.poll(static_cast<std::uint64_t>(growPollMs) * nsPerMs);
    }
}

namespace {

// The message from the start of the line under the shell's; the cursor
// stays at its end. Answers how many lines it took.
int writeMessageUnderShell(TerminalLink& link, bool newLineFirst) {
    const tty::Size size = tty::size(link.fd);
    const std::string text = size_check::tooSmallText(size.columns, size.rows);
    link.write(std::string("\x1b[0m") + (newLineFirst ? "\r\n" : "") + text);
    int lines = 1;
    for (std::size_t at = text.find("\r\n"); at != std::string::npos;
         at = text.find("\r\n", at + 2))
        ++lines;
    return lines;
}

void takeMessageAway(TerminalLink& link, int lines) {
    std::string bytes = "\r";
    if (lines > 1)
        bytes += "\x1b[" + std::to_string(lines - 1) + "A";
    link.write(bytes + "\x1b[J");
}

} // namespace

std::optional<terminal_query::CursorPosition>
waitUntilLargeEnough(TerminalLink& link, TerminalReader& reader, terminal_query::Asker& asker,
                     const terminal_query::CursorPosition& cursor, int answerTimeoutMs) {
    // Ended now, the shell goes on under the message.
    tty::setLeaveBelow(tty::leaveAtCursor);
    int lines = writeMessageUnderShell(link, cursor.column > 1);
    while (size_check::tooSmall(link.fd) && !link.gone) {
        reader.poll(UINT64_MAX);
        reader.noteRead();
        reader.readAvailable();
        int status = 0;
        if (const int sig = tty::pendingTermination(); sig != 0)
            status = exitStatusBase + sig;
        else if (reader.breakQueued())
            status = breakStatus;
        if (status != 0) {
            tty::giveBack();
            _exit(status);
        }
        if (tty::takeSuspend()) {
            tty::giveBack();
            tty::stopSelf();
            tty::enterRaw(link.fd);
        }
        tty::takeContinued();
        if (tty::takeResize()) {
            takeMessageAway(link, lines);
            lines = writeMessageUnderShell(link, false);
        }
        tty::drainWake();
    }
    takeMessageAway(link, lines);
    tty::setLeaveBelow(TextScreen::rows);
    const auto now = terminal_query::askCursorPosition(asker, answerTimeoutMs);
    reader.feedTypeahead(asker.takeTypeahead());
    if (now)
        return now;
    return terminal_query::CursorPosition{cursor.row, 1};
}

StartCursor keepShellScreen(TerminalLink& link, Renderer& renderer,
                            const std::optional<terminal_query::CursorPosition>& cursor) {
    StartCursor start;
    if (!cursor)
        return start;
    const tty::Size size = tty::size(link.fd);
    int row = cursor->row;
    if (row > TextScreen::rows && size.rows >= row) {
        link.write("\x1b[" + std::to_string(size.rows) + "H" +
                   std::string(static_cast<std::size_t>(row - TextScreen::rows), '\n'));
        row = TextScreen::rows;
    }
    start.column = std::min(std::max(cursor->column, 1), TextScreen::columns);
    start.row = std::min(std::max(row, 1), TextScreen::rows);
    renderer.setTerminalSize(size.columns, size.rows);
    renderer.keepShellScreen(size.rows);
    return start;
}

} // namespace start_up
