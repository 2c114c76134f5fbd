// The application file on a real terminal when the run does not simply end:
// a signal in the middle of a field (the door's idle time-out sends SIGTERM,
// a dropped connection SIGHUP) keeps what was typed into it, and a file
// deleted during the form is written whole again at the end, leaving
// nothing beside it.
#include <gtest/gtest.h>

#include <dirent.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <set>
#include <string>

#include "tests/support/courier_example.h"
#include "tests/terminal/pty_session.h"
#include "tests/terminal/terminal_checks.h"

namespace {

bool courierFormUp(VtScreen& vt) {
    return rowHas(vt, 9, "(courier application):");
}

std::set<std::string> namesIn(const std::string& directory) {
    std::set<std::string> names;
    if (DIR* d = opendir(directory.c_str())) {
        while (const dirent* e = readdir(d)) {
            const std::string name = e->d_name;
            if (name != "." && name != "..") {
                names.insert(name);
            }
        }
        closedir(d);
    }
    return names;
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

// Held keys or a paste without bracketed paste: 100,000 keys queued ahead
// of the program, then Ctrl+C. The run ends within a second of it, with the
// answers finished before the flood in the file.
TEST(BreakOff, CtrlCBehindAHundredThousandKeysEndsTheRunWithinASecond) {
    ScratchDirectory dir("zorvflood");
    ASSERT_TRUE(dir.made());
    {
        PtySession s(program, withMouse("none"));
        ASSERT_TRUE(s.waitFor(menuShown, startTimeoutMs)) << s.screen().screenText();
        s.send("\x1b[B\x1b[B\r");
        ASSERT_TRUE(s.waitFor(courierFormUp, startTimeoutMs));
        s.send("kryo\rqz\r3035550187\r");
        ASSERT_TRUE(s.waitFor(
            [&](VtScreen&) {
                return fileText(dir.file("qz-ZORV.APP")).find("user refs") != std::string::npos;
            },
            startTimeoutMs));
        // Backspaces, which the field's editor takes slowly, one frame
        // each: the kernel's queue stays full behind them.
        s.send(std::string(100000, '\x7f'));
        const auto sent = std::chrono::steady_clock::now();
        s.send("\x03");
        ASSERT_TRUE(s.waitForExit(exitTimeoutMs));
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - sent);
        EXPECT_LT(took.count(), 1000);
        EXPECT_EQ(s.exitStatus(), 130);
        expectTerminalGivenBack(s);
    }
    EXPECT_EQ(fileText(dir.file("qz-ZORV.APP")), "zorv application: kryo (courier)\r\n"
                                                 "phone number: 3035550187\r\n"
                                                 "user refs[001]: ");
    ASSERT_TRUE(dir.leave({"qz-ZORV.APP"}));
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
    EXPECT_EQ(namesIn(path), std::set<std::string>{"qz-ZORV.APP"});
    ASSERT_TRUE(dir.leave({"qz-ZORV.APP"}));
}

} // namespace
