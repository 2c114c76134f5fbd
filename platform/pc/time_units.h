// The machine's clock counts nanoseconds, and so does every clock a back end
// keeps beside it (the real-time clock, the headless machine's script); the
// units below are what times are written in.
#pragma once

#include <cstdint>

constexpr std::uint64_t nsPerUs = 1'000;
constexpr std::uint64_t nsPerMs = 1'000'000;
constexpr std::uint64_t nsPerSecond = 1'000'000'000;
