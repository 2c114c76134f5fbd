// The pieces of the control sequences that the renderer writes (reading
// them is control_sequence.h): the CSI introducer, numbers in decimal, and
// the motions that take a count.
#pragma once

#include <string>
#include <string_view>

namespace sequence_output {

constexpr std::string_view csi = "\x1b[";
constexpr std::string_view resetPen = "\x1b[0m";
constexpr std::string_view wholeScreenRegion = "\x1b[r";

inline void appendNumber(std::string& out, int n) {
    char digits[12];
    int length = 0;
    do {
        digits[length++] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n > 0);
    while (length > 0)
        out += digits[--length];
}

// CSI n <final>, with n left out when it is 1 (the default of every motion).
inline void appendMotion(std::string& out, int n, char final) {
    out += csi;
    if (n != 1)
        appendNumber(out, n);
    out += final;
}

} // namespace sequence_output
