// What Linux tells of a running process, for the benchmarks that watch the
// built program from outside: time on a CPU (/proc/PID/schedstat), voluntary
// context switches (/proc/PID/status: each is a wakeup after a block), write
// calls (/proc/PID/io) and memory (/proc/PID/smaps_rollup).
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <sys/types.h>

namespace process_stats {

struct Sample {
    std::uint64_t runNs = 0;   // time spent running on a CPU
    std::uint64_t wakeups = 0; // voluntary context switches
    bool alive = false;
};

inline std::string procPath(pid_t pid, const char* file) {
    return "/proc/" + std::to_string(pid) + "/" + file;
}

// The value after `key` on the line of /proc/PID/<file> that starts with it.
inline std::uint64_t fieldOf(pid_t pid, const char* file, const std::string& key) {
    std::ifstream in(procPath(pid, file));
    std::string line;
    while (std::getline(in, line)) {
        if (line.compare(0, key.size(), key) == 0)
            return std::stoull(line.substr(key.size()));
    }
    return 0;
}

// write(2) calls the process has made (/proc/PID/io syscw; root or the same
// user): for the terminal machine, the frames it has presented, one write
// each.
inline std::uint64_t writeCalls(pid_t pid) {
    return fieldOf(pid, "io", "syscw:");
}

inline Sample sample(pid_t pid) {
    Sample s;
    std::ifstream schedstat(procPath(pid, "schedstat"));
    if (!(schedstat >> s.runNs))
        return s;
    s.alive = true;
    s.wakeups = fieldOf(pid, "status", "voluntary_ctxt_switches:");
    return s;
}

struct Memory {
    std::uint64_t rssKb = 0;
    std::uint64_t pssKb = 0;
};

inline Memory memory(pid_t pid) {
    return {fieldOf(pid, "smaps_rollup", "Rss:"), fieldOf(pid, "smaps_rollup", "Pss:")};
}

struct Spread {
    double min = 0, p10 = 0, median = 0, p90 = 0, max = 0;
};

inline Spread spread(std::vector<double> values) {
    if (values.empty())
        return {};
    std::sort(values.begin(), values.end());
    return {values.front(), values[values.size() / 10], values[values.size() / 2],
            values[values.size() * 9 / 10], values.back()};
}

inline void printLatency(const char* what, const std::vector<double>& ms) {
    const Spread s = spread(ms);
    std::printf("%s: median %.2f ms, 90th percentile %.2f ms, max %.2f ms (%zu keys)\n", what,
                s.median, s.p90, s.max, ms.size());
}

} // namespace process_stats
