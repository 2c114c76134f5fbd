// The terminal machine's command line. The program itself reads none (as on
// DOS it takes no arguments); the machine answers --help and --version and
// refuses anything else, before it touches the terminal.
#pragma once

namespace command_line {

// Reads the process's arguments. --help: usage on standard output, status 0;
// --version: the version, status 0; any other argument: the error and usage
// on standard error, status 2. Returns only when there are no arguments.
void handle();

// The usage text, as --help prints it.
const char* usage();

} // namespace command_line
