// What the back ends that take a command line need of the host process: its
// arguments, and the version they print.
#pragma once

#include <string>
#include <vector>

// The process's arguments without the program's name, read from the kernel:
// the machine starts while static objects are built, before main() has them.
std::vector<std::string> processArguments();

// The program's version, as --version prints it.
const char* programVersion();
