// The least a form field can cost: a process that presents a 4-byte frame
// (the size of a spinner step) to its terminal every display interval and
// does nothing else. It keeps its slots as the terminal machine's frame
// pacer does, on an absolute grid: it ppolls the terminal until the next
// slot, a frame written within its slot leaves the next slot an interval
// after its own, and a frame later than that starts the grid again from the
// end of its write. A relative time-out restarted after each frame would
// drift (each frame a wakeup's latency late) and present fewer than the
// display's rate even alone.
#pragma once

#include <cstdint>

#include <poll.h>
#include <time.h>
#include <unistd.h>

#include "platform/pc/machine.h"

namespace frame_floor {

inline std::uint64_t monotonicNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::uint64_t>(ts.tv_sec) * 1'000'000'000ULL +
           static_cast<std::uint64_t>(ts.tv_nsec);
}

// Runs until the terminal `fd` is closed (or a write fails); input read from
// it is dropped.
[[noreturn]] inline void run(int fd) {
    constexpr std::uint64_t interval = Machine::displayIntervalNs;
    pollfd p{fd, POLLIN, 0};
    char buffer[256];
    std::uint64_t nextSlot = monotonicNs() + interval;
    for (;;) {
        const std::uint64_t now = monotonicNs();
        if (now < nextSlot) {
            const std::uint64_t wait = nextSlot - now;
            const timespec timeout{static_cast<time_t>(wait / 1'000'000'000ULL),
                                   static_cast<long>(wait % 1'000'000'000ULL)};
            if (ppoll(&p, 1, &timeout, nullptr) > 0 && read(fd, buffer, sizeof buffer) <= 0)
                _exit(0);
            continue;
        }
        if (write(fd, "\x1b[D|", 4) < 0)
            _exit(1);
        const std::uint64_t written = monotonicNs();
        nextSlot = now < nextSlot + interval ? nextSlot + interval : written + interval;
    }
}

} // namespace frame_floor
