// What a scripted whole run leaves behind for its test: written by the
// headless machine when the program has exited, read by the test.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/pc/frame.h"

struct RunReport {
    bool scriptExhausted = false;
    // Every presented frame; mode 10h's planes and graphics cursor stay in the
    // run (its pictures are taken there).
    std::vector<Frame> frames;
    Frame finalFrame;
    std::string redirectedStdout;
    bool timerVectorAsFound = false;
    bool driverRoutineAsFound = false;
    std::uint16_t driverMaskAtExit = 0;
    bool driverHasRoutineAtExit = false;
    std::int32_t bellCount = 0;
    std::uint64_t endTimeNs = 0;
};

bool writeRunReport(const std::string& path, const RunReport& report);
bool readRunReport(const std::string& path, RunReport& report);
