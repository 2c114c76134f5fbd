/*
 * Turns the argument list into WindowOptions and holds the usage text. Arguments are taken left to
 * right, and the first bad one ends the parse with a message in error, while whatever was set
 * before it stays set. --help and --version only raise their flags, so a bad argument after them
 * is still reported.
 */
#include "platform/window/window_options.h"

#include <cstdio>
#include <cstdlib>

namespace {

// The range check uses this; the usage text and the error message spell out the 8 themselves and
// must change with it.
constexpr int largestScale = 8;

} // namespace

const char windowUsage[] =
    "Usage: zorvapp-window [--scale N] [--fullscreen] [--square-pixels] [--help] [--version]\n"
    "\n"
    "The membership application generator in a window, shown as a VGA monitor shows it.\n"
    "\n"
    "  --scale N        the window opens with each dot N pixels across, 1 to 8 (by\n"
    "                   default the largest N the desktop has room for); the height\n"
    "                   follows the 4:3 monitor. An N the desktop has no room for\n"
    "                   opens at the largest that fits, and says so.\n"
    "  --fullscreen     the whole screen, the picture as high as the screen (Alt+Enter\n"
    "                   switches)\n"
    "  --square-pixels  the dots square: 720x400 or 640x350 times N\n"
    "\n"
    "The window can be resized: the picture fills it as a 4:3 monitor would, black\n"
    "around it.\n"
    "\n"
    "The pointer over the picture is the PC's mouse; it leaves the window freely, and\n"
    "the PC's mouse stays where it left. Closing the window is Ctrl+Break: the\n"
    "answers given so far stay in the file, the field being typed too. At the end\n"
    "the closing screen stays until a key or closing the window. The PC's standard\n"
    "output is the window, whatever this program's own is.\n"
    "\n"
    "Environment:\n"
    "  ZORVAPP_MOUSE=none|bus|serial|inport|ps2|hp|<number 0-255>\n"
    "      the mouse driver loaded in the emulated PC (ps2 when unset)\n";

WindowOptions parseWindowOptions(const std::vector<std::string>& args, std::string& error,
                                 bool& help, bool& version) {
    WindowOptions options;
    help = false;
    version = false;
    // Old contents are cleared, so an empty error on return means that no argument was refused.
    error.clear();
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h") {
            help = true;
        } else if (a == "--version") {
            version = true;
        } else if (a == "--fullscreen") {
            options.fullScreen = true;
        } else if (a == "--square-pixels") {
            options.squarePixels = true;
        } else if (a == "--scale" && i + 1 < args.size()) {
            char* end = nullptr;
            const long n = std::strtol(args[++i].c_str(), &end, 10);
            // strtol stops at the first character it cannot use: 3x leaves end at the x and is
            // refused. A number too large for a long comes back as LONG_MAX and fails the upper
            // bound.
            if (end == nullptr || *end != '\0' || n < 1 || n > largestScale) {
                error = "--scale takes a whole number from 1 to 8, not '" + args[i] + "'";
                return options;
            }
            options.scale = static_cast<int>(n);
        } else {
            // A --scale that comes last, with no number after it, ends here too.
            error = "unknown argument '" + a + "'";
            return options;
        }
    }
    return options;
}
