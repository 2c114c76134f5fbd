// The byte classes of a terminal's control sequences (ECMA-48) and a CSI's
// parameters read as numbers. Pure.
#pragma once

#include <cstdint>
#include <string_view>

constexpr bool isParameterOrIntermediate(std::uint8_t b) {
    return b >= 0x20 && b <= 0x3F;
}
constexpr bool isFinal(std::uint8_t b) {
    return b >= 0x40 && b <= 0x7E;
}

// The numbers of a CSI's parameters, after any private prefix ('<' '?' '>'
// '='; '!' for a sequence with an intermediate byte, which no key has);
// missing ones are 0, each at most 9999.
struct CsiParameters {
    static constexpr int kept = 4;
    char prefix = 0;
    int values[kept] = {0, 0, 0, 0};
    int count = 0;
};
CsiParameters parseCsiParameters(std::string_view sequence);
