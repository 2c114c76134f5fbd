// The window machine's command line. The program itself reads none; the
// machine takes how its monitor is shown.
#pragma once

#include <string>
#include <vector>

struct WindowOptions {
    // Each VGA dot this many window pixels across at the start; 0: the
    // largest whole number the desktop has room for.
    int scale = 0;
    bool fullScreen = false;   // the desktop's whole screen (Alt+Enter switches)
    bool squarePixels = false; // no 4:3: dots square, scale x scale each
};

// Parses the arguments (without the program's name). On a bad argument,
// `error` says what is wrong; on --help, `help` is set; on --version,
// `version`.
WindowOptions parseWindowOptions(const std::vector<std::string>& args, std::string& error,
                                 bool& help, bool& version);

extern const char windowUsage[];
