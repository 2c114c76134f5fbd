// Whole runs: the real program (zorvapp-headless, the same main() linked with
// the headless machine) started as a process in a fresh directory, driven by
// a script, and read back by its screen, its frames, its files and the state
// it left at exit.
//
// Script format, one command a line ('#' starts a comment):
//   wait <ms>               the following inputs arrive <ms> later
//   key <byte>              one keystroke (decimal or 0x..), e.g. key 13
//   ext <scan>              an extended key: 0 then the scan code, e.g. ext 72
//   text <bytes>            each byte a keystroke; escapes \n \r \t \b \\ \xHH \s (space)
//   enter                   key 13
//   shift <flags>           the BIOS shift flags byte
//   mouse <x> <y>           move to driver coordinates
//   cell <column> <row>     move to a 1-based text cell
//   press left|right|middle
//   release left|right|middle
//   break                   Ctrl+Break
//   picture <path>          the picture shown at this point, as a PNG
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/pc/frame.h"

struct RunOptions {
    std::string script;
    std::string mouse = "ps2";     // ZORVAPP_MOUSE: none, bus, serial, inport, ps2, hp or a number
    bool stdoutRedirected = false; // standard output is a file, not the console
    double startTimeOfDay = 12 * 3600.0; // seconds after midnight
    // A routine that some earlier program left in the driver, with this mask
    // (0: none); the run must give it back at exit.
    std::uint8_t preinstalledRoutineMask = 0;
    // Files present in the run's directory before it starts: name, bytes.
    std::vector<std::pair<std::string, std::string>> files;
    // The run's directory as its own small file system (tmpfs) of this many
    // bytes; 0: a directory of /tmp. See fileSystemUnavailable.
    std::size_t fileSystemBytes = 0;
    // Called with the run's directory before the program starts.
    std::function<void(const std::string& directory)> prepare;
    // The directory is deleted under the program as it starts.
    bool deleteDirectory = false;
    // The largest file the program may write, in bytes (ulimit -f); -1: no
    // limit. The run's report is written in full all the same.
    long fileSizeLimit = -1;
    // Run as an ordinary user in a directory that user cannot write; when
    // the tests run as root, as root without the capabilities that override
    // permission bits (exit status 123 when they cannot be dropped). Files
    // of `files` and `prepare` are made first, with them.
    bool asOrdinaryUser = false;
    // Write every presented frame as a PNG into this directory, relative to
    // the run's (ZORVAPP_PICTURES; "." brings them back in `files`).
    std::string picturesDirectory;
};

struct WholeRun {
    int exitStatus = -1;          // the process's exit status; -1 if it died by a signal
    int signal = 0;               // the signal that ended it, if any
    bool scriptExhausted = false; // the program waited for input the script did not give
    std::vector<Frame> frames;    // every presented frame, in order
    Frame finalFrame;             // composed at exit, after the static destructors
    std::string redirectedStdout; // what reached standard output when redirected
    std::map<std::string, std::string> files; // the regular files at exit: name -> bytes
    // Why a small file system could not be made (fileSystemBytes), or "".
    std::string fileSystemUnavailable;
    bool timerVectorAsFound = false;   // INT 1Ch at exit is what it was at start
    bool driverRoutineAsFound = false; // the driver's routine and mask at exit are as at start
    std::uint16_t driverMaskAtExit = 0;
    bool driverHasRoutineAtExit = false;
    int bellCount = 0;
    std::uint64_t endTimeNs = 0; // machine time at exit

    // Row `row` (1-based) of a frame as 80 characters.
    static std::string row(const Frame& frame, int row);
    static std::uint8_t attribute(const Frame& frame, int column, int row);
};

WholeRun runWholeProgram(const RunOptions& options);
