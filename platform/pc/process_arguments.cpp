/*
 * Reads the kernel's copy of the command line whole, cuts it at its zero bytes and drops the first
 * piece; if it cannot be opened the list is empty, just as with no arguments.
 */
#include "platform/pc/process_arguments.h"

#include <cstdio>

#ifndef ZORVAPP_VERSION
#define ZORVAPP_VERSION "unknown"
#endif

std::vector<std::string> processArguments() {
    std::vector<std::string> args;
    std::FILE* f = std::fopen("/proc/self/cmdline", "rb");
    if (f == nullptr) {
        return args;
    }
    std::string all;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
        all.append(buffer, n);
    }
    std::fclose(f);
    for (std::size_t start = 0; start < all.size();) {
        std::size_t end = all.find('\0', start);
        if (end == std::string::npos) {
            end = all.size();
        }
        // Empty arguments survive: the bytes "p\0\0b\0" give "p", "" and "b".
        args.push_back(all.substr(start, end - start));
        start = end + 1;
    }
    if (!args.empty()) {
        args.erase(args.begin()); // the program's name
    }
    return args;
}

const char* programVersion() {
    return ZORVAPP_VERSION;
}
