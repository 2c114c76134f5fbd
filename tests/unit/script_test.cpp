// The headless script's text form: commands become the script calls, and
// the escapes of `text` become their bytes.
#include <gtest/gtest.h>

#include <string>

#include "platform/console.h"
#include "platform/headless/headless.h"
#include "platform/keys.h"

namespace {

class Script : public ::testing::Test {
  protected:
    void SetUp() override { headless::reset(); }
    // Every key the script gives, as readKey returns them.
    static std::string keysRead() {
        std::string keys;
        while (headless::pendingInputs() > 0 || keyReady()) {
            keys += static_cast<char>(readKey());
        }
        return keys;
    }
};

TEST_F(Script, TextEscapesBecomeTheirBytes) {
    struct Case {
        const char* line;
        std::string keys;
    } cases[] = {
        {"text a\\x41b", "aAb"},
        {"text \\x4a\\x6B", "Jk"},
        {"text \\n\\r\\t\\b\\s\\\\", std::string("\n\r\t\b \\")},
        {"text \\x4", "\\x4"},     // one digit at the end: as written
        {"text \\x", "\\x"},       // none
        {"text \\xZZ!", "\\xZZ!"}, // not hex digits
        {"text \\q", "\\q"},       // an unknown escape
        {"text end\\", "end\\"},   // a backslash last
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        headless::reset();
        ASSERT_EQ(headless::loadScript(c.line), "");
        EXPECT_EQ(keysRead(), c.keys);
    }
}

TEST_F(Script, CommandsBecomeKeysMouseAndTime) {
    const std::string error = headless::loadScript("# a comment\n"
                                                   "\n"
                                                   "key 0x41\n"
                                                   "  wait 100\r\n"
                                                   "ext 72\n"
                                                   "enter\n"
                                                   "cell 3 2\n");
    ASSERT_EQ(error, "");
    EXPECT_EQ(keysRead(), std::string("A\0\x48\r", 4));
    EXPECT_GE(headless::nowNs(), 100'000'000u);
    consoleSetAttr(7); // delivers the mouse move
    EXPECT_EQ(headless::pc().mouse.x, 16);
    EXPECT_EQ(headless::pc().mouse.y, 8);
}

TEST_F(Script, ALineNotUnderstoodIsNamedByItsNumber) {
    for (const char* bad : {"key 256", "ext -1", "press thumb", "release", "wait -1", "mouse 3",
                            "cell 1 2 3", "picture", "jump 4"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(headless::loadScript(std::string("enter\n") + bad),
                  std::string("line 2: not understood: ") + bad);
    }
}

} // namespace
