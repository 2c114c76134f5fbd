// The terminal machine: the emulated PC on the real terminal the program was
// started from. The clock is real time, input is what the terminal sends,
// and each presented frame becomes the bytes that bring the terminal up to
// date. The back end ties its parts together: the start (start_up.h),
// reading (input_reading.h), presentation (frame_pacer.h), and suspend,
// resume and the size check (suspend_resume.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/host/real_time_clock.h"
#include "platform/pc/backend.h"
#include "platform/terminal/frame_pacer.h"
#include "platform/terminal/input_reading.h"
#include "platform/terminal/suspend_resume.h"
#include "platform/terminal/terminal_link.h"

class TerminalBackend final : public Backend {
  public:
    // Nothing here touches the terminal: the command line is answered and
    // the machine's configuration read first (configure() starts the rest).
    TerminalBackend();

    static TerminalBackend& terminal();

    std::uint64_t now() override { return clock_.now(); }
    void spend(std::uint64_t ns) override;
    void wait(std::uint64_t deadline) override;
    // Rests until input rather than waking for a tick that does nothing.
    void waitIdle(std::uint64_t tick) override;
    bool takeInput(HostInput& input) override;
    void present(const Frame& frame) override;
    void answerInput() override;
    bool stdoutIsConsole() override { return stdoutIsConsole_; }
    void writeRedirectedStdout(const char* bytes, std::size_t count) override;
    void bell() override { link_.write("\a"); }
    void atSafePoint() override;
    void configure(MachineConfig& config) override;
    void shutdown() override { finish(); }

    // Gives the terminal back as it was found. Runs at exit.
    void finish();

  private:
    // `real`: the real time, just read.
    bool runAheadTo(std::uint64_t deadline, std::uint64_t real);
    // Reads the real time and holds it for what follows; the next look is
    // due safePointsPerLook safe points later.
    std::uint64_t lookAtClock();
    void start();

    RealTimeClock clock_;
    TerminalLink link_;
    TerminalReader reader_{link_};
    FramePacer pacer_{link_, clock_};
    SuspendResume signals_{link_, pacer_, reader_};
    // Input ended the last wait: the next may run further ahead.
    bool inputArrived_ = false;
    // More than a wakeup in a form field passes (about 15: the spinner's key
    // tests), so that its one read of the clock as the wait ends serves it.
    static constexpr int safePointsPerLook = 32;
    int safePointsUnlooked_ = 0;
    int startColumn_ = 1;
    int startRow_ = 1;
    bool interrupted_ = false;
    bool stdoutIsConsole_ = false;
    bool started_ = false;
};
