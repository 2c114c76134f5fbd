// The headless machine: a virtual clock, a scripted keyboard and mouse, and
// every part of the emulated PC open to inspection. Unit tests use it in
// process; whole runs use the zorvapp-headless program driven by a script
// file (tests/support/whole_run.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pc/frame.h"
#include "platform/pc/machine.h"

namespace headless {

struct Options {
    MachineConfig machine{};
    // false: standard output is redirected; ttyPrint text is collected in
    // redirectedStdout() and does not reach the screen.
    bool stdoutIsConsole = true;
    // When the program blocks for input and the script has nothing more:
    // true throws ScriptExhausted (unit tests), false ends the run with
    // exit status 3 through std::exit (whole runs).
    bool throwWhenExhausted = true;
};

struct ScriptExhausted {};

// A fresh machine and an empty script at machine time 0.
void reset(const Options& options = {});

// --- The script. Each input is stamped with the script's clock, which starts
// at the machine's time when reset and moves on with wait(). Inputs reach the
// machine at the first safe point at or after their time.
void wait(std::uint64_t ms);
void key(std::uint8_t ascii, std::uint8_t scan = 0); // one BIOS keystroke
void extendedKey(std::uint8_t scan);                 // ascii 0, then the scan code
void text(std::string_view bytes);                   // each byte a keystroke
void enter();
void shiftFlags(std::uint8_t flags);
void mouseTo(std::int32_t x, std::int32_t y); // driver coordinates
void mouseToCell(int column, int row);        // 1-based cell: x = 8(c-1), y = 8(r-1)
void mouseButtons(std::uint8_t buttons);      // buttons down: 1 left, 2 right, 4 middle
void press(std::uint8_t button);              // adds to the buttons down
void release(std::uint8_t button);
void breakKey(); // Ctrl+Break
// The picture that the machine shows at this point of the script, written to
// `path` as a PNG (at the first safe point at or after the script's time; at
// exit, as the program left the screen, when the run ends before then).
void picture(std::string_view path);
// Inputs still waiting in the script.
std::size_t pendingInputs();

// --- Pictures. A program that can write them (the display and a PNG writer
// linked in: pictures.cpp) sets the writer; without one, a script's
// pictures are reported as not taken. With ZORVAPP_PICTURES=<dir> in the
// environment every presented frame is written too, as <dir>/frame-NNNNN.png.
using PictureWriter = bool (*)(const Frame& frame, const std::string& path);
void setPictureWriter(PictureWriter writer);

// Run the machine's clock forward by `ms`, delivering ticks and input on the
// way, as if the program were in delayMs.
void run(std::uint64_t ms);

// --- Inspection.
Machine& pc();
std::uint64_t nowNs();
const std::vector<Frame>& frames();
// The machine's answers to input (Backend::answerInput), each as the number
// of frames presented by then: frames()[n - 1] is the answer.
const std::vector<std::size_t>& answers();
void clearFrames(); // and the answers
std::string redirectedStdout();
int bellCount();
// Row `row` (1-based) of text memory as 80 characters.
std::string screenRow(int row);
std::string composedRow(int row); // with the mouse's text cursor applied

// Parses a script file (the format is at the top of script.cpp) into script calls.
// Returns an error text, or "" when every line was understood.
std::string loadScript(std::string_view source);

} // namespace headless
