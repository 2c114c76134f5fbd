/*
 * Deals with the command line before the program goes on: it answers a lone --help or --version
 * and rejects anything else. handle() returns only when there are no arguments; every other path
 * prints and ends the process through leave(). The usage text serves both as the help on stdout
 * and as the tail of the error message on stderr. All of this has to work while static objects are
 * still being built, so the text is made on demand and the exit runs no destructors.
 */
#include "platform/terminal/command_line.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/pc/process_arguments.h"
#include "platform/pc/text_screen.h"
#include "platform/terminal/size_check.h"

namespace command_line {
namespace {

// Differs from status 1, which the usage text gives to an application that could not be written.
constexpr int usageErrorStatus = 2;

// The usage text before and after the line that names the screen's size.
constexpr char usageBefore[] =
    "Usage: zorvapp [--help | --version]\n"
    "\n"
    "A membership application generator. It fades in the group's title, lets you\n"
    "choose the role you apply for (artist, coder or courier) and reads that role's\n"
    "form. The answers go to XY-ZORV.APP in the current directory, XY being the\n"
    "two-character abbreviation you type on the form. An earlier XY-ZORV.APP is\n"
    "replaced, and no other file is left beside it. One you may not write, or a\n"
    "link, FIFO, device or directory of that name, is refused and another\n"
    "abbreviation asked for. If the file cannot be written, the application is\n"
    "printed under the closing screen and the status is 1.\n"
    "\n"
    "Keys: in the menu the cursor keys, Page Up/Down and Enter, or a click with the\n"
    "mouse; in the form Enter ends a field, Backspace takes back a character, Tab\n"
    "types the group's word. Ctrl+C leaves at any time (what was answered stays in\n"
    "the file, the field being typed too), Ctrl+Z suspends.\n"
    "\n";
constexpr char usageAfter[] =
    "\n"
    "Environment:\n"
    "  ZORVAPP_MOUSE=none|bus|serial|inport|ps2|hp|<number 0-255>\n"
    "      the mouse driver loaded in the emulated PC (ps2 when unset; none: no\n"
    "      driver, the keyboard menu)\n";

// _exit() skips the stdio flush that exit() would do, so all output streams are flushed first;
// without that, text still buffered for a pipe or file would be lost.
[[noreturn]] void leave(int status) {
    std::fflush(nullptr);
    // Static objects are half built: nothing of them may run.
    _exit(status);
}

} // namespace

// The pointer belongs to a static string built once, so callers must not free it. The sizes are
// taken from the constants, and the text follows when they change.
const char* usage() {
    // Made on first use, which may come while static objects are built.
    static const std::string text =
        std::string(usageBefore) + "It needs a UTF-8 terminal of at least " +
        std::to_string(TextScreen::columns) + " columns and " +
        std::to_string(size_check::minimumRows) + " rows. The screen has\n" +
        std::to_string(TextScreen::rows) +
        " rows; a shorter terminal (24 rows in a default xterm, 23 under tmux's or\n"
        "screen's status line) shows as many from row 1 (the title, the form's top, the\n"
        "closing screen), moved down only as far as it takes to show the cursor or\n"
        "something new below them (a note under the form, the closing screen scrolling\n"
        "in).\n" +
        usageAfter;
    return text.c_str();
}

void handle() {
    const std::vector<std::string> args = processArguments();
    if (args.empty())
        return;
    // The option must stand alone: `--help --version` matches neither test and ends as an error.
    if (args.size() == 1 && args[0] == "--help") {
        std::fputs(usage(), stdout);
        leave(0);
    }
    if (args.size() == 1 && args[0] == "--version") {
        std::printf("zorvapp %s\n", programVersion());
        leave(0);
    }
    // The first argument that is not understood alone.
    const std::string& wrong = args[0] == "--help" || args[0] == "--version" ? args[1] : args[0];
    // For `--help foo` the message names foo, and for `foo --help` also foo. Reading args[1] is in
    // range because a known option on its own has already left above.
    std::fprintf(stderr, "zorvapp: unknown argument '%s'\n\n%s", wrong.c_str(), usage());
    leave(usageErrorStatus);
}

} // namespace command_line
