// The terminal's cursor style read from its DECRQSS answers, and the bytes
// that put it back.
#include "platform/terminal/cursor_style.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

struct Case {
    const char* name;
    // Everything the terminal sent back, which may hold replies to other queries before and after
    // the style's.
    std::string answers;
    // The exact bytes expected, or nullopt where no usable style was reported; an empty string
    // would not match nullopt.
    std::optional<std::string> giveBack;
};

const Case cases[] = {
    {"a steady block", "\x1bP1$r2 q\x1b\\", "\x1b[2 q"},
    {"ended by BEL", "\x1bP1$r6 q\a", "\x1b[6 q"},
    {"the default, without a number", "\x1bP1$r q\x1b\\", "\x1b[ q"},
    {"after the pen's answer and among the others",
     "\x1b]4;1;rgb:aaaa/0000/0000\x1b\\\x1bP1$r0;38:2::1:2:3m\x1b\\\x1bP1$r4 q\x1b\\\x1b[?62;22c",
     "\x1b[4 q"},
    {"refused", "\x1bP0$r\x1b\\\x1b[?62;22c", std::nullopt},
    {"not asked for (the pen's only)", "\x1bP1$r0m\x1b\\", std::nullopt},
    {"a style no terminal has", "\x1bP1$r9 q\x1b\\", std::nullopt},
    {"more than a number", "\x1bP1$r2;\x1b[31m q\x1b\\", std::nullopt},
    {"cut short", "\x1bP1$r2 q", std::nullopt},
    {"no answer at all", "\x1b[?62;22c", std::nullopt},
};

TEST(CursorStyle, TheAnswerIsGivenBackAsTheTerminalSaidIt) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(cursor_style::giveBackFrom(c.answers), c.giveBack);
    }
}

} // namespace
