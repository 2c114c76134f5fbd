// The application file on a real terminal when the run does not simply end:
// a signal in the middle of a field (the door's idle time-out sends SIGTERM,
// a dropped connection SIGHUP) keeps what was typed into it, and a file
// deleted during the form is written whole again at the end, leaving
// nothing beside it.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>

#include "tests/support/courier_example.h"
#include "tests/support/directory_names.h"
#include "tests/terminal/pty_session.h"
#include "tests/terminal/terminal_checks.h"

namespace {

bool courierFormUp(VtScreen& vt) {
    return rowHas(vt, 9, "(courier application):");
}

TEST(BreakOff, ASignalMidFieldKeepsWhatWasTypedIntoIt) {
    for (const int sig : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(sig);
        ScratchDirectory dir("zorvbreak");
        ASSERT_TRUE(dir.made());
        {
            PtySession s(program, withMouse("none"));
            ASSERT_TRUE(s.waitFor(menuShown, startTimeoutMs)) << s.screen().screenText();
            s.send("\x1b[B\x1b[B\r");
            ASSERT_TRUE(s.waitFor(courierFormUp, startTimeoutMs));
            s.send("kryo\rqz\r3035550187\rref onex\x7f");
            // The x taken back: its cell is the spinner's again.
            ASSERT_TRUE(s.waitFor(
                [](VtScreen& vt) {
                    return rowHas(vt, 11, "ref one") && vt.cell(46, 11).ch != U'x' &&
                           vt.cell(47, 11).ch == U'.';
                },
                startTimeoutMs))
                << s.screen().screenText();
            s.signal(sig);
            ASSERT_TRUE(s.waitForExit(exitTimeoutMs));
            EXPECT_EQ(s.exitStatus(), 128 + sig);
        }
        EXPECT_EQ(fileText(dir.file("qz-ZORV.APP")), "zorv application: kryo (courier)\r\n"
                                                     "phone number: 3035550187\r\n"
                                                     "user refs[001]: ref one");
        ASSERT_TRUE(dir.leave({"qz-ZORV.APP"}));
    }
}

// The courier form up to its first reference, the answers before it in
// the file.
void fillCourierFormUpToItsReferences(PtySession& s, const std::string& file) {
    ASSERT_TRUE(s.waitFor(menuShown, startTimeoutMs)) << s.screen().screenText();
    s.send("\x1b[B\x1b[B\r");
    ASSERT_TRUE(s.waitFor(courierFormUp, startTimeoutMs));
    s.send("kryo\rqz\r3035550187\r");
    ASSERT_TRUE(
        s.waitFor([&](VtScreen&) { return fileText(file).find("user refs") != std::string::npos; },
                  startTimeoutMs));
}

constexpr char answersBeforeTheFlood[] = "zorv application: kryo (courier)\r\n"
                                         "phone number: 3035550187\r\n"
                                         "user refs[001]: ";

// Held keys or a paste without bracketed paste: keys queued ahead of the
// program, then Ctrl+C or a hang-up. Backspaces, which the field's editor
// takes slowly, one frame each, keep the kernel's queue full behind them.
// 100,000 keys fit in what the program holds; of 6 MB, what is past that is
// dropped, and the sender is never held back. The run ends within a second
// of the Ctrl+C or the signal, with the answers finished before the flood
// in the file.
TEST(BreakOff, CtrlCOrAHangUpBehindAFloodOfKeysEndsTheRunWithinASecond) {
    struct Case {
        const char* name;
        std::size_t keys;
        int signal; // 0: Ctrl+C typed after the keys
        int status;
    };
    const Case cases[] = {
        {"Ctrl+C behind 100,000 keys", 100000, 0, 130},
        {"Ctrl+C behind 6 MB", 6 << 20, 0, 130},
        {"SIGHUP behind 6 MB", 6 << 20, SIGHUP, 128 + SIGHUP},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDirectory dir("zorvflood");
        ASSERT_TRUE(dir.made());
        const std::string file = dir.file("qz-ZORV.APP");
        {
            PtySession s(program, withMouse("none"));
            ASSERT_NO_FATAL_FAILURE(fillCourierFormUpToItsReferences(s, file));
            const std::string keys = std::string(c.keys, '\x7f') + (c.signal == 0 ? "\x03" : "");
            // Taken as fast as it comes, however far the program is behind.
            ASSERT_EQ(s.sendFor(keys, exitTimeoutMs), keys.size());
            const auto sent = std::chrono::steady_clock::now();
            if (c.signal != 0)
                s.signal(c.signal);
            ASSERT_TRUE(s.waitForExit(exitTimeoutMs));
            const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::steady_clock::now() - sent);
            EXPECT_LT(took.count(), 1000);
            EXPECT_EQ(s.exitStatus(), c.status);
            expectTerminalGivenBack(s);
        }
        EXPECT_EQ(fileText(file), answersBeforeTheFlood);
        ASSERT_TRUE(dir.leave({"qz-ZORV.APP"}));
    }
}

// The file goes while the form is open: the answers after it only reach the
// program's own copy, and at the end the whole file is written beside the
// name and renamed into place. The run ends as a finished one.
TEST(BreakOff, AFileDeletedDuringTheFormIsWrittenWholeAtTheEnd) {
    ScratchDirectory dir("zorvbreak");
    ASSERT_TRUE(dir.made());
    const std::string file = dir.file("qz-ZORV.APP");
    {
        PtySession s(program, withMouse("none"));
        ASSERT_TRUE(s.waitFor(menuShown, startTimeoutMs)) << s.screen().screenText();
        s.send("\x1b[B\x1b[B\r");
        ASSERT_TRUE(s.waitFor(courierFormUp, startTimeoutMs));
        s.send("kryo\rqz\r3035550187\r");
        ASSERT_TRUE(s.waitFor(
            [&](VtScreen&) { return fileText(file).find("user refs") != std::string::npos; },
            startTimeoutMs));
        ASSERT_EQ(std::remove(file.c_str()), 0);
        s.send("ref one\rref two\rkryo@zorv\r\r\rsee you\rline a\rline b\r\r\r\r\r");
        ASSERT_TRUE(s.waitFor(closingShown, startTimeoutMs)) << s.screen().screenText();
        ASSERT_TRUE(s.waitForExit(exitTimeoutMs));
        EXPECT_EQ(s.exitStatus(), 0);
    }
    EXPECT_EQ(fileText(file), courierExampleFile("kryo"));
    const std::string path = file.substr(0, file.rfind('/'));
    EXPECT_EQ(namesIn(path, true), std::vector<std::string>{"qz-ZORV.APP"});
    ASSERT_TRUE(dir.leave({"qz-ZORV.APP"}));
}

} // namespace
