/*
 * Keeps machine time as the later of real time and payUntilNs_, measured from startNs_. Owing
 * moves payUntilNs_ forward, and sleeping until then lets real time catch up.
 */
#include "platform/host/real_time_clock.h"

#include <algorithm>
#include <cerrno>

namespace real_time {

std::uint64_t monotonicNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::uint64_t>(ts.tv_sec) * nsPerSecond +
           static_cast<std::uint64_t>(ts.tv_nsec);
}

timespec toTimespec(std::uint64_t ns) {
    timespec ts{};
    ts.tv_sec = static_cast<time_t>(ns / nsPerSecond);
    ts.tv_nsec = static_cast<long>(ns % nsPerSecond);
    return ts;
}

void sleepUntil(std::uint64_t realNs) {
    const timespec until = toTimespec(realNs);
    // The target is absolute, so a retry after a signal does not lengthen the sleep.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
    }
}

} // namespace real_time

RealTimeClock::RealTimeClock() : startNs_(real_time::monotonicNs()), payUntilNs_(startNs_) {}

std::uint64_t RealTimeClock::nowAt(std::uint64_t realNs) const {
    return std::max(payUntilNs_, realNs) - startNs_;
}

std::uint64_t RealTimeClock::realTimeUntil(std::uint64_t deadline) const {
    // Returned early because adding startNs_ to it would wrap.
    if (deadline == UINT64_MAX)
        return UINT64_MAX;
    const std::uint64_t real = real_time::monotonicNs();
    const std::uint64_t until = realAt(deadline);
    return until > real ? until - real : 0;
}

std::uint64_t RealTimeClock::owe(std::uint64_t ns) {
    const std::uint64_t real = real_time::monotonicNs();
    // With payUntilNs_ 900 and real 1000, owing 50 gives 1050 and returns 50.
    payUntilNs_ = std::max(payUntilNs_, real) + ns;
    return payUntilNs_ - real;
}

void RealTimeClock::oweUntil(std::uint64_t machineNs) {
    // The max keeps machine time from moving backwards.
    payUntilNs_ = std::max(payUntilNs_, realAt(machineNs));
}
