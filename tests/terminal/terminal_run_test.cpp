// The built zorvapp on a pseudo-terminal of 80x25, read back through
// libvterm: what it shows, how keys and mouse reports reach it, and that
// every way out gives the terminal back as it was found.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include "tests/support/courier_example.h"
#include "tests/terminal/pty_session.h"
#include "tests/terminal/terminal_checks.h"

namespace {

TEST(TerminalRun, KeyboardMenuQuitsThroughTheClosingScreen) {
    PtySession s(program, withMouse("none"));
    ASSERT_TRUE(s.waitFor(menuShown, startTimeoutMs)) << s.screen().screenText();
    EXPECT_EQ(s.screen().mouseMode(), VTERM_PROP_MOUSE_NONE); // no driver: the terminal keeps it
    EXPECT_FALSE(s.screen().cursorVisible());
    s.send("\x1b[A"); // Up from artist wraps to quit
    ASSERT_TRUE(s.waitFor(
        [](VtScreen& vt) { return highlightedRow(vt, Quit) && !highlightedRow(vt, Artist); },
        startTimeoutMs));
    s.send("\r");
    ASSERT_TRUE(s.waitForExit(exitTimeoutMs));
    EXPECT_EQ(s.exitStatus(), 0);
    EXPECT_TRUE(closingShown(s.screen())) << s.screen().screenText();
    // The shell goes on under the closing screen's art.
    EXPECT_EQ(s.screen().cursorRow(), 19);
    EXPECT_EQ(s.screen().cursorColumn(), 1);
    expectTerminalGivenBack(s);
}

TEST(TerminalRun, MouseClickOnQuitEndsTheRun) {
    PtySession s(program, withMouse("ps2"));
    ASSERT_TRUE(s.waitFor(menuShown, startTimeoutMs)) << s.screen().screenText();
    EXPECT_EQ(s.screen().mouseMode(), VTERM_PROP_MOUSE_MOVE);
    // Drag reports are asked for too, for terminals without motion reports
    // (PuTTY); expectTerminalGivenBack sees that they are switched off.
    EXPECT_NE(s.output().find("\x1b[?1002h"), std::string::npos);
    // Move over the quit row (cell 60) and wait for the driver's cursor
    // there: the menu has set the mouse up. Then press and release.
    const std::string at = ";60;" + std::to_string(menuRow(Quit));
    s.send("\x1b[<35" + at + "M");
    ASSERT_TRUE(
        s.waitFor([](VtScreen& vt) { return vt.cell(60, menuRow(Quit)).background != 0x000000; },
                  startTimeoutMs))
        << s.screen().screenText();
    s.send("\x1b[<0" + at + "M");
    s.send("\x1b[<0" + at + "m");
    ASSERT_TRUE(s.waitForExit(exitTimeoutMs)) << s.screen().screenText();
    EXPECT_EQ(s.exitStatus(), 0);
    EXPECT_TRUE(closingShown(s.screen()));
    expectTerminalGivenBack(s);
}

TEST(TerminalRun, EndingSignalsAndCtrlCGiveTheTerminalBack) {
    struct Case {
        const char* name;
        int signal; // 0: Ctrl+C typed
        int status;
    };
    const Case cases[] = {
        {"SIGTERM", SIGTERM, 128 + SIGTERM},
        {"SIGHUP", SIGHUP, 128 + SIGHUP},
        {"SIGQUIT", SIGQUIT, 128 + SIGQUIT},
        {"Ctrl+C", 0, 130},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PtySession s(program, withMouse("ps2"));
        ASSERT_TRUE(s.waitFor(menuShown, startTimeoutMs));
        if (c.signal != 0) {
            s.signal(c.signal);
        } else {
            // The menu idle, waiting for a key: Ctrl+C ends that wait.
            s.waitFor([](VtScreen&) { return false; }, 1500);
            s.send("\x03");
        }
        ASSERT_TRUE(s.waitForExit(exitTimeoutMs));
        EXPECT_EQ(s.exitStatus(), c.status);
        // The last frame stays, moved up by the line fed under it: the
        // shell goes on on a clean last row, not inside the picture.
        EXPECT_TRUE(rowHas(s.screen(), 7, "(artist             )")) << s.screen().screenText();
        EXPECT_EQ(s.screen().cursorRow(), 25);
        EXPECT_EQ(s.screen().cursorColumn(), 1);
        EXPECT_EQ(s.screen().rowText(25).find_first_not_of(' '), std::string::npos);
        expectTerminalGivenBack(s);
    }
}

TEST(TerminalRun, ACrashGivesTheTerminalBack) {
    PtySession s(program, withMouse("ps2"));
    ASSERT_TRUE(s.waitFor(menuShown, startTimeoutMs));
    s.signal(SIGSEGV);
    ASSERT_TRUE(s.waitForExit(exitTimeoutMs));
    EXPECT_NE(s.exitStatus(), 0);
    expectTerminalGivenBack(s);
}

TEST(TerminalRun, TooSmallTerminalWaitsThenDrawsInFull) {
    PtySession::Options o = withMouse("none");
    o.rows = 20;
    o.columns = 60;
    PtySession s(program, o);
    ASSERT_TRUE(s.waitFor(
        [](VtScreen& vt) {
            return vt.screenText().find("zorvapp needs a terminal of at least 80") !=
                   std::string::npos;
        },
        startTimeoutMs))
        << s.screen().screenText();
    s.resize(30, 100);
    ASSERT_TRUE(s.waitFor(menuShown, startTimeoutMs)) << s.screen().screenText();
    // Drawn in the top-left; the rest is the terminal's own.
    EXPECT_EQ(s.screen().rowText(26).find_first_not_of(' '), std::string::npos);
    s.send("\x03");
    ASSERT_TRUE(s.waitForExit(exitTimeoutMs));
    EXPECT_EQ(s.exitStatus(), 130);
    expectTerminalGivenBack(s);
}

TEST(TerminalRun, ResizeRedrawsEverything) {
    PtySession s(program, withMouse("none"));
    ASSERT_TRUE(s.waitFor(menuShown, startTimeoutMs));
    // Scribble over the emulator's screen as a reflowing terminal might,
    // then resize: the program must put all of it back.
    s.screen().feed("\x1b[2J");
    s.resize(25, 90);
    ASSERT_TRUE(s.waitFor(menuShown, startTimeoutMs)) << s.screen().screenText();
    s.send("\x03");
    ASSERT_TRUE(s.waitForExit(exitTimeoutMs));
}

TEST(TerminalRun, SuspendAndResumeRedrawsTheScreen) {
    PtySession s(program, withMouse("ps2"));
    ASSERT_TRUE(s.waitFor(menuShown, startTimeoutMs));
    const std::size_t mark = s.output().size();
    s.send("\x1a"); // Ctrl+Z
    // The terminal is given back for the shell while stopped (here nobody
    // stops it: a pty session's group is orphaned and the kernel drops the
    // stop), then taken again, cleared and drawn in full. It may all come in
    // one read, so the bytes tell the order.
    auto after = [&s](const char* what, std::size_t from) {
        const std::size_t at = s.output().find(what, from);
        return at == std::string::npos ? at : at + std::strlen(what);
    };
    ASSERT_TRUE(s.waitFor(
        [&](VtScreen&) {
            const std::size_t left = after("\x1b[?1003l", mark);
            const std::size_t back = left == std::string::npos ? left : after("\x1b[?1003h", left);
            return back != std::string::npos && after("\x1b[2J", back) != std::string::npos &&
                   s.output().find("(quit               )", back) != std::string::npos;
        },
        startTimeoutMs));
    EXPECT_TRUE(s.waitFor(menuShown, startTimeoutMs));
    EXPECT_EQ(s.screen().mouseMode(), VTERM_PROP_MOUSE_MOVE);
    s.send("\x03");
    ASSERT_TRUE(s.waitForExit(exitTimeoutMs));
    EXPECT_EQ(s.exitStatus(), 130);
}

TEST(TerminalRun, RedirectedStandardOutputGoesToItsFileNotTheScreen) {
    PtySession::Options o = withMouse("serial");
    char path[] = "/tmp/zorvapp-stdout-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    o.stdoutFile = path;
    PtySession s(program, o);
    ASSERT_TRUE(s.waitFor(menuShown, startTimeoutMs));
    EXPECT_EQ(s.output().find("mouse found"), std::string::npos);
    s.send("\x03");
    ASSERT_TRUE(s.waitForExit(exitTimeoutMs));
    std::string written;
    if (FILE* f = std::fopen(path, "rb")) {
        char buffer[256];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;)
            written.append(buffer, n);
        std::fclose(f);
    }
    std::remove(path);
    EXPECT_EQ(written, "\nSerial mouse found ");
}

TEST(TerminalRun, WithoutATerminalItSaysSoAndExitsWithStatusOne) {
    int err[2];
    ASSERT_EQ(pipe(err), 0);
    pid_t child = fork();
    if (child == 0) {
        setsid(); // no controlling terminal: /dev/tty cannot be opened
        int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(err[1], 2);
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(err[1]);
    std::string message;
    char buffer[512];
    for (ssize_t n; (n = read(err[0], buffer, sizeof buffer)) > 0;)
        message.append(buffer, static_cast<std::size_t>(n));
    close(err[0]);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_NE(message.find("terminal"), std::string::npos) << message;
}

// The courier example typed on a real terminal: the echoes show in the cells
// they were typed into (standard output is the console here), and the file
// holds the answers with CR LF line ends.
TEST(TerminalRun, CourierFormTypedOnTheTerminalShowsItsEchoesAndWritesTheFile) {
    ScratchDirectory dir("zorvpty");
    ASSERT_TRUE(dir.made());
    {
        PtySession s(program, withMouse("none"));
        ASSERT_TRUE(s.waitFor(menuShown, startTimeoutMs)) << s.screen().screenText();
        s.send("\x1b[B\x1b[B\r"); // down twice to courier, Enter
        ASSERT_TRUE(s.waitFor([](VtScreen& vt) { return rowHas(vt, 9, "(courier application):"); },
                              startTimeoutMs));
        s.send("kryo\tx");
        ASSERT_TRUE(s.waitFor([](VtScreen& vt) { return rowHas(vt, 11, "handle(kryozorv!x"); },
                              startTimeoutMs))
            << s.screen().screenText();
        s.send("\rqz\r3035550187\rref one\rref two\rkryo@zorv\r\r\rsee you\rline a\rline b\r");
        s.send("\r\r\r\r");
        ASSERT_TRUE(s.waitFor(closingShown, startTimeoutMs)) << s.screen().screenText();
        ASSERT_TRUE(s.waitForExit(exitTimeoutMs));
        EXPECT_EQ(s.exitStatus(), 0);
    }
    EXPECT_EQ(fileText(dir.file("qz-ZORV.APP")), courierExampleFile("kryozorv!x"));
    ASSERT_TRUE(dir.leave({"qz-ZORV.APP"}));
}

// The courier example typed where no file can be made (the directory is
// deleted while the menu is up; root as much as anyone is refused): the
// reason is said once under the form, which goes on; after the closing
// screen the application is printed with why it is not on disk, status 1.
TEST(TerminalRun, NoFileCanBeMadeHereTheApplicationIsPrintedAtTheEnd) {
    ScratchDirectory dir("zorvgone");
    ASSERT_TRUE(dir.made());
    PtySession s(program, withMouse("none"));
    ASSERT_TRUE(s.waitFor(menuShown, startTimeoutMs)) << s.screen().screenText();
    ASSERT_EQ(rmdir(dir.file("").c_str()), 0);
    s.send("\x1b[B\x1b[B\r");
    ASSERT_TRUE(s.waitFor([](VtScreen& vt) { return rowHas(vt, 9, "(courier application):"); },
                          startTimeoutMs));
    s.send("kryo\rqz\r");
    ASSERT_TRUE(s.waitFor(
        [](VtScreen& vt) {
            return rowHas(vt, 24, "qz-ZORV.APP cannot be written here: No such file or directory");
        },
        startTimeoutMs))
        << s.screen().screenText();
    s.send("3035550187\rref one\rref two\rkryo@zorv\r\r\rsee you\rline a\rline b\r\r\r\r\r");
    ASSERT_TRUE(s.waitForExit(exitTimeoutMs)) << s.screen().screenText();
    EXPECT_EQ(s.exitStatus(), 1);
    const std::string screen = s.screen().screenText();
    EXPECT_NE(screen.find("zorv application: kryo (courier)"), std::string::npos) << screen;
    EXPECT_NE(screen.find("closing: see you"), std::string::npos) << screen;
    EXPECT_NE(screen.find("qz-ZORV.APP is not on disk: No such file or directory"),
              std::string::npos)
        << screen;
    EXPECT_EQ(s.output().find("Type another abbreviation."), std::string::npos);
    expectTerminalGivenBack(s);
}

// A terminal that answers too late (a slow link): its cursor position,
// device attributes and DECRQSS answers come in the middle of typing, each
// split across reads, and none of them becomes keys.
TEST(TerminalRun, LateAnswersInTheMiddleOfTypingAreNoKeys) {
    ScratchDirectory dir("zorvlate");
    ASSERT_TRUE(dir.made());
    {
        PtySession::Options o = withMouse("none");
        o.answerQueries = false;
        PtySession s(program, o);
        ASSERT_TRUE(s.waitFor(menuShown, startTimeoutMs)) << s.screen().screenText();
        s.send("\x1b[B\x1b[B\r");
        ASSERT_TRUE(s.waitFor([](VtScreen& vt) { return rowHas(vt, 9, "(courier application):"); },
                              startTimeoutMs));
        const char* pieces[] = {"k",
                                "\x1b[5;",
                                "2R",
                                "r",
                                "\x1b[?6",
                                "2;22c",
                                "y",
                                "\x1bP1$r",
                                "0m\x1b",
                                "\\",
                                "o\rqz\r3035550187\r"};
        for (const char* piece : pieces) {
            s.send(piece);
            s.waitFor([](VtScreen&) { return false; }, 20); // read apart
        }
        const std::string file = dir.file("qz-ZORV.APP");
        ASSERT_TRUE(s.waitFor(
            [&](VtScreen&) { return fileText(file).find("user refs") != std::string::npos; },
            startTimeoutMs))
            << s.screen().screenText();
        s.send("\x03");
        ASSERT_TRUE(s.waitForExit(exitTimeoutMs));
        EXPECT_EQ(fileText(file), "zorv application: kryo (courier)\r\n"
                                  "phone number: 3035550187\r\n"
                                  "user refs[001]: ");
    }
    ASSERT_TRUE(dir.leave({"qz-ZORV.APP"}));
}

} // namespace
