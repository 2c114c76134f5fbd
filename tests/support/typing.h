// Typing into the headless machine as a person does: each byte a keystroke,
// a little apart, so that the program reads them one by one (its spinner
// turning between them) and the keyboard buffer never fills.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/headless/headless.h"

namespace typing {

constexpr std::uint64_t keyGapMs = 20;

inline void type(const std::string& keys) {
    for (const char key : keys) {
        headless::wait(keyGapMs);
        headless::key(static_cast<std::uint8_t>(key));
    }
}

inline void typeEnter() {
    headless::wait(keyGapMs);
    headless::enter();
}

// One answer to the form: its keys, then Enter.
inline void answer(const std::string& keys) {
    type(keys);
    typeEnter();
}

inline void answerAll(const std::vector<std::string>& answers) {
    for (const std::string& a : answers) {
        answer(a);
    }
}

} // namespace typing
