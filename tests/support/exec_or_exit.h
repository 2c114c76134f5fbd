// In a forked child: the program of a test started with its arguments.
#pragma once

#include <string>
#include <vector>

#include <unistd.h>

// Runs argv[0] with the arguments argv; where it cannot, the child ends with
// status 127, as a shell's does.
[[noreturn]] inline void execOrExit(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const std::string& a : argv) {
        args.push_back(const_cast<char*>(a.c_str()));
    }
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
}
