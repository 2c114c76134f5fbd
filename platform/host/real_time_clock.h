// The machine's clock where the machine runs in real time (the terminal, the
// window and the web machines; the headless machine keeps a virtual clock).
// Machine time is real time since the start, plus the time the machine owes:
// the bus cycles of its port I/O, which the back end pays off by sleeping
// (or resting) once enough has gathered. The clock never lags the work the
// machine has done, so time owed and not yet paid already counts.
#pragma once

#include <cstdint>

#include <time.h>

#include "platform/pc/time_units.h"

namespace real_time {

// CLOCK_MONOTONIC in nanoseconds.
std::uint64_t monotonicNs();
timespec toTimespec(std::uint64_t ns);
// Sleeps to an absolute monotonic time, which keeps oversleeping from adding
// up; a signal does not cut it short.
void sleepUntil(std::uint64_t realNs);

} // namespace real_time

class RealTimeClock {
  public:
    // Port-access time is slept off once this much is owed, so a fade's 256
    // steps of about 1 ms each pass at their own pace without a sleep per
    // write.
    static constexpr std::uint64_t spendChunkNs = 2 * nsPerMs;

    RealTimeClock();

    // Machine time: nanoseconds since the start, time owed included; at
    // real time `realNs` (read just before).
    std::uint64_t now() const { return nowAt(realNow()); }
    std::uint64_t nowAt(std::uint64_t realNs) const;
    // The real (monotonic) time at which machine time reaches `machineNs`.
    std::uint64_t realAt(std::uint64_t machineNs) const { return startNs_ + machineNs; }
    // Real time from now until machine time `deadline` (UINT64_MAX: no
    // limit); 0 once it has come.
    std::uint64_t realTimeUntil(std::uint64_t deadline) const;

    // The machine spent `ns` on its own work: owed from now, or from what was
    // owed already. Returns the time now owed.
    std::uint64_t owe(std::uint64_t ns);
    // The machine has run ahead to machine time `machineNs`: owed up to there.
    void oweUntil(std::uint64_t machineNs);
    // The real time up to which the machine's time is owed.
    std::uint64_t payUntilNs() const { return payUntilNs_; }
    // Sleeps off what is owed (a real time held is let go).
    void pay() const {
        real_time::sleepUntil(payUntilNs_);
        letGoOfReal();
    }

    // A back end that reads the clock once a wakeup holds what it read:
    // until it lets go (before it blocks or sleeps, or when it looks again)
    // realNow() and now() give that time, and the work of one wakeup reads
    // the clock once. Without a hold (the window, the page) every call reads
    // it.
    void holdReal(std::uint64_t realNs) const { heldRealNs_ = realNs; }
    void letGoOfReal() const { heldRealNs_ = 0; }
    bool holdingReal() const { return heldRealNs_ != 0; }
    std::uint64_t realNow() const {
        return heldRealNs_ != 0 ? heldRealNs_ : real_time::monotonicNs();
    }

  private:
    std::uint64_t startNs_;
    std::uint64_t payUntilNs_;
    mutable std::uint64_t heldRealNs_ = 0; // 0: none held
};
