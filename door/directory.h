// The names in a directory open as a descriptor.
#pragma once

#include <string>
#include <vector>

namespace door {

// The entries of the directory `dirFd` but "." and "..", in no set order;
// empty when it cannot be read. The position of `dirFd` is left alone.
std::vector<std::string> namesIn(int dirFd);

} // namespace door
