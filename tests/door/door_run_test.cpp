// The built zorvapp-door run directly, as sshd would start it (on a
// terminal, with its settings in the environment), and as the operator's
// timer runs `zorvapp-door --collect`.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/directory_names.h"
#include "tests/support/exec_or_exit.h"
#include "tests/support/temporary_directory.h"

namespace {

struct Ran {
    int status = -1;
    std::string output;
};

// Runs the door with `arguments` and `environment` added to this one's, on a
// new pseudo-terminal when `terminal`, until it ends (killed after 20 s).
Ran runDoor(const std::vector<std::string>& arguments,
            const std::vector<std::pair<std::string, std::string>>& environment, bool terminal) {
    int fd = -1;
    int pipeFds[2] = {-1, -1};
    pid_t child = -1;
    if (terminal) {
        child = forkpty(&fd, nullptr, nullptr, nullptr);
    } else if (pipe(pipeFds) == 0) {
        child = fork();
        fd = pipeFds[0];
    }
    if (child == 0) {
        if (!terminal) {
            dup2(pipeFds[1], 1);
            dup2(pipeFds[1], 2);
        }
        for (const auto& [name, value] : environment) {
            setenv(name.c_str(), value.c_str(), 1);
        }
        std::vector<std::string> argv{ZORVAPP_DOOR_PATH};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        execOrExit(argv);
    }
    if (!terminal) {
        close(pipeFds[1]);
    }
    Ran ran;
    char buffer[4096];
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 20000) <= 0) {
            kill(child, SIGKILL);
            break;
        }
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0) {
            break; // EIO on the terminal once the door has ended
        }
        ran.output.append(buffer, static_cast<std::size_t>(n));
    }
    close(fd);
    int status = 0;
    waitpid(child, &status, 0);
    ran.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return ran;
}

class DoorRun : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_NE(spool_, ""); }

    std::vector<std::string> names(const std::string& path) const {
        return namesIn(spool_ + "/" + path);
    }

    TemporaryDirectory temporary_{"zorvdoorrun"};
    const std::string spool_ = temporary_.path();
};

// The operator's --help: how the door is started, its settings, and nothing
// made or run (no spool is even looked at).
TEST_F(DoorRun, HelpSaysHowItIsStartedAndRunsNothing) {
    const Ran ran = runDoor({"--help"}, {{"ZORVAPP_DOOR_SPOOL", spool_}}, false);
    EXPECT_EQ(ran.status, 0);
    for (const char* said : {"zorvapp-door --collect", "ZORVAPP_DOOR_SPOOL", "ZORVAPP_DOOR_IDLE",
                             "ZORVAPP_DOOR_RESERVE", "ZORVAPP_DOOR_PER_SOURCE"}) {
        EXPECT_NE(ran.output.find(said), std::string::npos) << said << "\n" << ran.output;
    }
    EXPECT_TRUE(names("work").empty());
    EXPECT_TRUE(names("inbox").empty());
}

// Below the reserve no applicant is let in: a line says why, the program
// does not start, and no working directory is made.
TEST_F(DoorRun, ASpoolBelowItsReserveTurnsApplicantsAway) {
    const Ran ran = runDoor({},
                            {{"ZORVAPP_DOOR_SPOOL", spool_},
                             {"ZORVAPP_DOOR_RESERVE", "1000000000G"},
                             {"TERM", "xterm"}},
                            true);
    EXPECT_EQ(ran.status, 1);
    EXPECT_NE(ran.output.find("the server has no room for applications just now"),
              std::string::npos)
        << ran.output;
    EXPECT_TRUE(names("work").empty());

    const Ran unreadable =
        runDoor({}, {{"ZORVAPP_DOOR_SPOOL", spool_}, {"ZORVAPP_DOOR_RESERVE", "lots"}}, true);
    EXPECT_EQ(unreadable.status, 1);
    EXPECT_NE(unreadable.output.find("ZORVAPP_DOOR_RESERVE is not a size"), std::string::npos)
        << unreadable.output;
}

// Space enough but few inodes left (a tmpfs of 200 mounted over the spool,
// as root): refused the same way.
TEST_F(DoorRun, ASpoolShortOfInodesTurnsApplicantsAway) {
    if (mount("tmpfs", spool_.c_str(), "tmpfs", 0, "size=64m,nr_inodes=200") != 0) {
        GTEST_SKIP() << "no tmpfs can be mounted here (needs root)";
    }
    const Ran ran = runDoor({}, {{"ZORVAPP_DOOR_SPOOL", spool_}, {"TERM", "xterm"}}, true);
    EXPECT_EQ(ran.status, 1);
    EXPECT_NE(ran.output.find("the server has no room for applications just now"),
              std::string::npos)
        << ran.output;
    EXPECT_TRUE(names("work").empty());
    umount2(spool_.c_str(), MNT_DETACH);
}

// The operator's collection files what gone doors left and leaves a live
// door's directory alone; with nothing to do it says nothing.
TEST_F(DoorRun, CollectFilesOnlyWhatGoneDoorsLeft) {
    for (const char* dir :
         {"/work", "/inbox", "/work/gone000000000000", "/work/live000000000000"}) {
        mkdir((spool_ + dir).c_str(), 0700);
    }
    for (const char* dir : {"gone000000000000", "live000000000000"}) {
        std::ofstream(spool_ + "/work/" + dir + "/ab-ZORV.APP") << "zorv application: ";
        std::ofstream(spool_ + "/work/" + dir + "/door.lock") << "source=192.0.2.7\n";
    }
    const int held = open((spool_ + "/work/live000000000000/door.lock").c_str(), O_RDONLY);
    ASSERT_EQ(flock(held, LOCK_EX), 0);

    const std::vector<std::pair<std::string, std::string>> environment = {
        {"ZORVAPP_DOOR_SPOOL", spool_}};
    const Ran ran = runDoor({"--collect"}, environment, false);
    EXPECT_EQ(ran.status, 0) << ran.output;
    EXPECT_NE(ran.output.find("1 working directories collected, 1 applications filed"),
              std::string::npos)
        << ran.output;
    EXPECT_EQ(names("work"), std::vector<std::string>{"live000000000000"});
    const std::vector<std::string> inbox = names("inbox");
    ASSERT_EQ(inbox.size(), 1u);
    EXPECT_NE(inbox[0].find("_gone000000000000_broken-orphaned_ab-ZORV.APP"), std::string::npos);

    const Ran again = runDoor({"--collect"}, environment, false);
    EXPECT_EQ(again.status, 0);
    EXPECT_EQ(again.output, "");
    close(held);

    const Ran noSpool = runDoor({"--collect"}, {{"ZORVAPP_DOOR_SPOOL", spool_ + "/none"}}, false);
    EXPECT_EQ(noSpool.status, 1);
    EXPECT_NE(noSpool.output.find("No such file or directory"), std::string::npos);
}

// The door held where it has linked an application into the inbox and not
// yet removed its working copy, and killed there: the next collection files
// that application once, not under a second name.
TEST_F(DoorRun, ADoorKilledBetweenFilingAndRemovingFilesOnce) {
    for (const char* dir : {"/work", "/inbox", "/work/gone000000000000"}) {
        mkdir((spool_ + dir).c_str(), 0700);
    }
    std::ofstream(spool_ + "/work/gone000000000000/ab-ZORV.APP") << "zorv application: ";
    std::ofstream(spool_ + "/work/gone000000000000/door.lock") << "source=192.0.2.7\n";

    const pid_t door = fork();
    if (door == 0) {
        setenv("ZORVAPP_DOOR_SPOOL", spool_.c_str(), 1);
        setenv("ZORVAPP_DOOR_HOLD", "filed", 1);
        execl(ZORVAPP_DOOR_PATH, ZORVAPP_DOOR_PATH, "--collect", static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    ASSERT_EQ(waitpid(door, &status, WUNTRACED), door);
    ASSERT_TRUE(WIFSTOPPED(status)) << "the door ended without stopping at the fault point";
    EXPECT_EQ(names("inbox").size(), 1u);
    kill(door, SIGKILL);
    waitpid(door, &status, 0);

    const Ran ran = runDoor({"--collect"}, {{"ZORVAPP_DOOR_SPOOL", spool_}}, false);
    EXPECT_EQ(ran.status, 0) << ran.output;
    EXPECT_TRUE(names("work").empty());
    const std::vector<std::string> inbox = names("inbox");
    ASSERT_EQ(inbox.size(), 1u);
    EXPECT_NE(inbox[0].find("_gone000000000000_broken-orphaned_ab-ZORV.APP"), std::string::npos);
}

} // namespace
