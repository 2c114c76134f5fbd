/*
 * Parses the door's numeric settings, compares the spool's free space and inodes with the reserve,
 * and finds the client's address in the environment. The three setting readers share one strict
 * number parser and write their result only after all checks pass, so a refused text leaves the
 * caller's value unchanged.
 */
#include "door/limits.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include <sys/statvfs.h>

namespace door {

namespace {

bool readWhole(const char* text, unsigned long long& value, const char*& rest) {
    // strtoull() would skip leading spaces and accept a minus sign, turning "-1" into a huge
    // value.
    if (text[0] < '0' || text[0] > '9') {
        return false; // no sign, no space
    }
    char* end = nullptr;
    // strtoull() reports overflow through errno but does not clear it on success, so an older
    // error would look like a failure here.
    errno = 0;
    value = std::strtoull(text, &end, 10);
    rest = end;
    return errno == 0;
}

bool unset(const char* text) {
    return text == nullptr || *text == '\0';
}

} // namespace

bool readSeconds(const char* text, long& seconds) {
    if (unset(text)) {
        return true;
    }
    unsigned long long value = 0;
    const char* rest = nullptr;
    // INT_MAX / 1000 is 2147483 with a 32-bit int, the largest count whose milliseconds still fit
    // an int.
    if (!readWhole(text, value, rest) || *rest != '\0' || value == 0 || value > INT_MAX / 1000) {
        return false;
    }
    seconds = static_cast<long>(value);
    return true;
}

bool readCount(const char* text, long& count) {
    if (unset(text)) {
        return true;
    }
    unsigned long long value = 0;
    const char* rest = nullptr;
    if (!readWhole(text, value, rest) || *rest != '\0' || value > INT_MAX) {
        return false;
    }
    count = static_cast<long>(value);
    return true;
}

bool readSize(const char* text, std::uint64_t& bytes) {
    if (unset(text)) {
        return true;
    }
    unsigned long long value = 0;
    const char* rest = nullptr;
    if (!readWhole(text, value, rest)) {
        return false;
    }
    int shift = 0;
    // The unit must be the whole remainder: "8M" is 8 << 20 = 8388608, while "8m" and "8MB" are
    // refused.
    const std::string_view unit = rest;
    if (unit == "K") {
        shift = 10;
    } else if (unit == "M") {
        shift = 20;
    } else if (unit == "G") {
        shift = 30;
    } else if (!unit.empty()) {
        return false;
    }
    // Compared before shifting, since the shift would silently drop high bits. With G the largest
    // value accepted is 17179869183.
    if (value > (UINT64_MAX >> shift)) {
        return false;
    }
    bytes = static_cast<std::uint64_t>(value) << shift;
    return true;
}

std::string belowReserve(int spoolFd, std::uint64_t reserveBytes) {
    struct statvfs fs {};
    if (fstatvfs(spoolFd, &fs) != 0) {
        return {}; // nothing known: the writes themselves will tell
    }
    // f_bavail counts the blocks open to unprivileged users, in units of f_frsize; the cast makes
    // the product 64 bits wide.
    const std::uint64_t freeBytes = static_cast<std::uint64_t>(fs.f_bavail) * fs.f_frsize;
    // A file system without an inode count (f_files 0) has no such limit.
    const bool inodesCounted = fs.f_files != 0;
    // Stays empty when neither limit is crossed, which is the answer for enough room. Bytes are
    // tested first, so a shortage of both names only the bytes.
    char why[160] = {};
    if (freeBytes < reserveBytes) {
        std::snprintf(why, sizeof why, "%llu bytes free, %llu kept in reserve",
                      static_cast<unsigned long long>(freeBytes),
                      static_cast<unsigned long long>(reserveBytes));
    } else if (inodesCounted && fs.f_favail < reserveInodes) {
        std::snprintf(why, sizeof why, "%llu inodes free, %llu kept in reserve",
                      static_cast<unsigned long long>(fs.f_favail),
                      static_cast<unsigned long long>(reserveInodes));
    }
    return why;
}

std::string sourceAddress() {
    // "client-address client-port server-address server-port", and the
    // older "client-address client-port server-port".
    for (const char* name : {"SSH_CONNECTION", "SSH_CLIENT"}) {
        const char* value = std::getenv(name);
        if (!unset(value)) {
            const std::string_view text = value;
            // Without a space find() gives npos, and the whole value is returned.
            return std::string(text.substr(0, text.find(' ')));
        }
    }
    return {};
}

} // namespace door
