/*
 * Walks a CSI's parameter bytes once, building each number digit by digit and storing it at its
 * separator or at the end.
 */
#include "platform/terminal/control_sequence.h"

#include <algorithm>

namespace {

constexpr int maxParameter = 9999;

constexpr bool isPrivatePrefix(char c) {
    return c == '<' || c == '?' || c == '>' || c == '=';
}

} // namespace

CsiParameters parseCsiParameters(std::string_view sequence) {
    CsiParameters p;
    std::size_t i = 0;
    if (!sequence.empty() && isPrivatePrefix(sequence[0])) {
        p.prefix = sequence[0];
        i = 1;
    }
    int value = 0;
    bool any = false;
    const auto keep = [&p](int v) {
        // count goes on past the four stored values, so an index into values must be bounded by
        // kept as well.
        if (p.count < CsiParameters::kept) {
            p.values[p.count] = v;
        }
        ++p.count;
    };
    for (; i < sequence.size(); ++i) {
        const char c = sequence[i];
        if (c >= '0' && c <= '9') {
            // Capped at each digit, so the sum before the cap is at most 99999 and cannot
            // overflow.
            value = std::min(value * 10 + (c - '0'), maxParameter);
            any = true;
        } else if (c == ';' || c == ':') {
            keep(value);
            value = 0;
            // A separator promises a number after it: "5;" gives 5 and 0, while an empty sequence
            // leaves count at 0.
            any = true;
        } else {
            // An intermediate byte: these keys have none.
            p.prefix = '!';
        }
    }
    if (any) {
        keep(value);
    }
    return p;
}
