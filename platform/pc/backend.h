// The one seam between the emulated PC and the world it runs in. The machine
// (machine.h) owns every device and calls its back end for time, input and
// presentation; exactly one back end is linked into a program: the terminal
// machine (terminal/), the window machine (window/), the web machine (web/)
// or the headless machine (headless/). The first three run in real time
// (host/real_time_clock.h); the headless machine keeps a virtual clock.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/pc/frame.h"

// Input from the host, already in PC terms.
struct HostInput {
    enum class Kind : std::uint8_t {
        Key,          // ascii + scan: a BIOS keystroke (ascii 0 for extended keys)
        ShiftFlags,   // value: new 0040:0017 byte
        MouseMove,    // x, y in driver coordinates (text mode: 8 per cell)
        MouseButtons, // value: buttons down (bit 0 left, 1 right, 2 middle), at x, y
        MouseReport,  // a PS/2 mouse's report: x, y motion in mickeys, value buttons down
        Break,        // Ctrl+C / Ctrl+Break
    };
    Kind kind = Kind::Key;
    std::uint8_t ascii = 0;
    std::uint8_t scan = 0;
    std::uint8_t value = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
};

class Backend {
  public:
    virtual ~Backend() = default;

    // The machine's clock, nanoseconds since the machine started.
    virtual std::uint64_t now() = 0;
    // Time the machine spends on its own work (bus cycles of port I/O). The
    // headless clock moves on; the real-time machines pay it in real time.
    virtual void spend(std::uint64_t ns) = 0;
    // Block until `deadline` (machine time) or until input arrives, whichever
    // is first. `deadline` may be UINT64_MAX: wait for input only.
    virtual void wait(std::uint64_t deadline) = 0;
    // The same, when the program has nothing to do before input but the
    // timer interrupt at `tick` (a readKey, a polling loop that found
    // nothing). A back end that knows the tick's routine can show nothing
    // may rest on until input: the machine delivers the ticks that passed
    // when the rest ends, before the input.
    virtual void waitIdle(std::uint64_t tick) { wait(tick); }
    // Take one input that has arrived by now; false when there is none.
    virtual bool takeInput(HostInput& input) = 0;

    // `frame` stays as it is until the machine presents the next one (or is
    // reset): a back end may keep it by reference meanwhile.
    virtual void present(const Frame& frame) = 0;
    // The frames presented since input came answer it (an echo, a menu
    // move): one held back for the display interval goes out now. Frames
    // made by time alone keep their pace.
    virtual void answerInput() {}

    // Standard output of the program: the console or a redirection target.
    virtual bool stdoutIsConsole() = 0;
    virtual void writeRedirectedStdout(const char* bytes, std::size_t count) = 0;
    virtual void bell() = 0;

    // Called at the safe points of the program's waits (keyReady, readKey,
    // delayMs), before anything is delivered: the place to act on a noted
    // signal through the normal exit path (Machine::requestExit). These calls
    // never happen while static objects are being destroyed.
    virtual void atSafePoint() {}

    // readKey is about to block for a key (the headless machine ends a run
    // whose script has nothing more to give here).
    virtual void waitingForKey() {}

    // Seconds after midnight when the machine starts: the BIOS tick count
    // starts from it. A PC's clock is set to the local time: the host's.
    virtual double startTimeOfDay();

    // The back end's say in the machine's configuration, after the
    // environment's (the headless machine's scripted runs use it).
    virtual void configure(struct MachineConfig&) {}

    // After the last frame at exit, once static objects are gone.
    virtual void shutdown() {}
};

// Defined by the back end linked into the program.
Backend& backend();
