// What the door lets in: its settings read from the environment, the spool's
// reserve of free space and inodes, and the applicant's source address.
#pragma once

#include <cstdint>
#include <string>

namespace door {

// What the spool must keep free before a new applicant is let in.
constexpr std::uint64_t defaultReserveBytes = 8ull << 20;
constexpr std::uint64_t reserveInodes = 256;
// Live connections from one source address.
constexpr long defaultPerSource = 3;

// The readers of the settings; unset or empty leaves the value as it is.
// A whole number of seconds above 0 (and small enough to count in ms).
bool readSeconds(const char* text, long& seconds);
// A whole number, 0 or more.
bool readCount(const char* text, long& count);
// Bytes, with an optional K, M or G (powers of 1024): "8M".
bool readSize(const char* text, std::uint64_t& bytes);

// Why the file system of `spoolFd` is below the reserve (what is free
// against what is kept), or empty when it is not.
std::string belowReserve(int spoolFd, std::uint64_t reserveBytes);

// The client's address, from sshd's SSH_CONNECTION (or SSH_CLIENT); empty
// when the door was not started by sshd.
std::string sourceAddress();

} // namespace door
