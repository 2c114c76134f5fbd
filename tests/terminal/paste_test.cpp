// Input in bulk on a real terminal: a paste far larger than any buffer of
// the machine reaches the program whole, the key after it included, while
// the program reads the terminal only as fast as it takes keys in.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include <unistd.h>

#include "tests/terminal/pty_session.h"
#include "tests/terminal/terminal_checks.h"

namespace {

// A megabyte pasted into the 14-character handle: the field keeps its first
// 14 characters, ignores the rest, and the Enter typed after the paste ends
// the field (the abbreviation after it names the file that gets the handle).
// A Ctrl+C half way in, far past what the machine has room for, is pasted
// text like every control, and no break.
TEST(Paste, AMegabyteIntoAFieldThenEnterLosesNothing) {
    ScratchDirectory dir("zorvpaste");
    ASSERT_TRUE(dir.made());
    const std::string file = dir.file("qz-ZORV.APP");
    {
        PtySession s(program, withMouse("none"));
        ASSERT_TRUE(s.waitFor(menuShown, startTimeoutMs)) << s.screen().screenText();
        s.send("\x1b[B\x1b[B\r"); // courier
        ASSERT_TRUE(s.waitFor([](VtScreen& vt) { return rowHas(vt, 9, "(courier application):"); },
                              startTimeoutMs));
        std::string paste = "\x1b[200~";
        for (int i = 0; i < (1 << 20); ++i)
            paste += static_cast<char>('a' + i % 26);
        paste[1 << 19] = '\x03';
        paste += "\x1b[201~";
        s.send(paste + "\rqz\r");
        ASSERT_TRUE(s.waitFor(
            [&](VtScreen&) { return fileText(file).find("(courier)\r\n") != std::string::npos; },
            60000));
        EXPECT_EQ(fileText(file), "zorv application: abcdefghijklmn (courier)\r\n"
                                  "phone number: ");
        s.send("\x03");
        ASSERT_TRUE(s.waitForExit(exitTimeoutMs));
        EXPECT_EQ(s.exitStatus(), 130);
    }
    ASSERT_TRUE(dir.leave({"qz-ZORV.APP"}));
}

// A whole form in one paste of about 100 KB, each answer thousands of
// characters long and its line ended by a line feed: every field takes its
// first characters, every Enter arrives, and the run ends with the closing
// screen and the complete file.
TEST(Paste, AWholeFormInOneHundredKilobytesReachesTheEnd) {
    ScratchDirectory dir("zorvpaste");
    ASSERT_TRUE(dir.made());
    const std::string file = dir.file("qz-ZORV.APP");
    {
        PtySession s(program, withMouse("none"));
        ASSERT_TRUE(s.waitFor(menuShown, startTimeoutMs)) << s.screen().screenText();
        s.send("\x1b[B\x1b[B\r"); // courier
        ASSERT_TRUE(s.waitFor([](VtScreen& vt) { return rowHas(vt, 9, "(courier application):"); },
                              startTimeoutMs));
        // The handle, the abbreviation, then thirteen long answers.
        std::string paste = "\x1b[200~" + std::string(7000, 'h') + "\nqz\n";
        for (int field = 0; field < 13; ++field) {
            paste += std::string(7000, static_cast<char>('a' + field)) + "\n";
        }
        paste += "\x1b[201~";
        s.send(paste);
        ASSERT_TRUE(s.waitFor(closingShown, 60000)) << s.screen().screenText();
        ASSERT_TRUE(s.waitForExit(exitTimeoutMs));
        EXPECT_EQ(s.exitStatus(), 0);
    }
    auto run = [](char c, std::size_t n) { return std::string(n, c); };
    EXPECT_EQ(fileText(file),
              "zorv application: " + run('h', 14) + " (courier)\r\n" +
                  "phone number: " + run('a', 10) + "\r\n" + "user refs[001]: " + run('b', 39) +
                  "\r\n" + "         [002]: " + run('c', 39) + "\r\n" +
                  "internet address: " + run('d', 39) + "\r\n" + "experience: " + run('e', 66) +
                  "\r\n" + "affilliations: " + run('f', 64) + "\r\n" + "closing: " + run('g', 47) +
                  "\r\n" + run('h', 76) + "\r\n" + run('i', 76) + "\r\n" + run('j', 76) + "\r\n" +
                  run('k', 76) + "\r\n" + run('l', 76) + "\r\n" + run('m', 76) + "\r\n" +
                  "---> code plimb zorv productions <---\r\n");
    ASSERT_TRUE(dir.leave({"qz-ZORV.APP"}));
}

} // namespace
