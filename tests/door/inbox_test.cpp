// The inbox's rules in process: which names are applications, what the
// applicant's characters become in a name, finished against broken off, and
// the move that never replaces a file.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "door/inbox.h"
#include "tests/support/temporary_directory.h"

namespace {

// The ending includes its CR LF, so a text matches only when these are its very last bytes.
constexpr const char* trailer = "---> code plimb zorv productions <---\r\n";

TEST(ApplicationName, TwoCharactersThenTheProgramsSuffix) {
    struct Case {
        const char* name;
        bool application;
    };
    // Exactly two characters must come before the suffix, and any two will do, even dots or a
    // blank: "q-ZORV.APP" has one and "qzx-ZORV.APP" three, so both fail. The suffix's case
    // counts, and nothing may follow it, as ".part" does.
    const Case cases[] = {
        {"qz-ZORV.APP", true},  {"..-ZORV.APP", true},   {" .-ZORV.APP", true},
        {"q-ZORV.APP", false},  {"qzx-ZORV.APP", false}, {"qz-ZORV.APP.part", false},
        {"qz-zorv.app", false}, {"-ZORV.APP", false},    {"notes", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(door::isApplicationName(c.name), c.application);
    }
}

TEST(SafeNamePart, OnlyLettersAndDigitsStandAsTyped) {
    struct Case {
        std::string typed;
        const char* safe;
    };
    // Each byte other than a letter or digit becomes "%" and two upper-case hex digits, so 0x82
    // gives "%82". "_" and "%" are escaped too, since inboxName puts "_" between its parts and "%"
    // starts an escape. The NUL case gives its length, as a plain literal would end at the NUL.
    const Case cases[] = {
        {"qz", "qz"},     {"Q7", "Q7"},           {"..", "%2E%2E"},
        {".a", "%2Ea"},   {"a/", "a%2F"},         {" \t", "%20%09"},
        {"_%", "%5F%25"}, {"\x82\xff", "%82%FF"}, {std::string("a\0", 2), "a%00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.safe);
        EXPECT_EQ(door::safeNamePart(c.typed), c.safe);
    }
}

TEST(Judge, FinishedOnlyWithStatusZeroAndTheTrailer) {
    struct Case {
        door::RunEnd run;
        bool trailer;
        door::Ending ending;
    };
    // A status above 128 is 128 plus a signal's number: 129 is SIGHUP, 130 SIGINT, 143 SIGTERM.
    // For 143 the two flags decide: the third gives timeOut even when the second is set, the
    // second alone gives hangUp, and with neither the run has just ended, trailer or not.
    const Case cases[] = {
        {{0, false, false}, true, door::Ending::finished},
        {{0, false, false}, false, door::Ending::ended},
        // The connection went during the closing screen, after the last answer.
        {{0, true, false}, true, door::Ending::finished},
        // A free line may hold the trailer's text when Ctrl+C comes next.
        {{130, false, false}, true, door::Ending::breakKey},
        {{129, false, false}, false, door::Ending::hangUp},
        {{143, true, false}, false, door::Ending::hangUp},
        {{143, false, true}, false, door::Ending::timeOut},
        {{143, true, true}, false, door::Ending::timeOut},
        {{143, false, false}, true, door::Ending::ended},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.run.status);
        EXPECT_EQ(door::judge(c.run, c.trailer), c.ending);
    }
    // The trailer must also start a line: after "line\r\n" it counts, straight after "x" it
    // doesn't.
    EXPECT_TRUE(door::endsWithTrailer(std::string("line\r\n") + trailer));
    EXPECT_FALSE(door::endsWithTrailer(std::string("line\r\n") + trailer + "x"));
    EXPECT_FALSE(door::endsWithTrailer(std::string("x") + trailer));
}

TEST(InboxName, TimeHostConnectionMarkAndTheTypedCharactersMadeSafe) {
    door::InboxEntry e;
    e.when = 1798000000; // 2026-12-23 04:26:40 UTC
    e.host = "gate_1";
    e.connection = "k3j9aq0x2bq1m7zp";
    e.ending = door::Ending::hangUp;
    e.applicationName = "./-ZORV.APP";
    // Only the two typed characters are escaped, "./" to "%2E%2F"; the suffix keeps its "-" and
    // ".". The host's own "_" becomes "%5F", so it can't pass for a separator.
    EXPECT_EQ(door::inboxName(e),
              "20261223T042640Z_gate%5F1_k3j9aq0x2bq1m7zp_broken-hangup_%2E%2F-ZORV.APP");
    e.ending = door::Ending::finished;
    e.applicationName = "qz-ZORV.APP";
    // The second argument numbers a further try at a name already taken, as "-2" after the
    // connection's mark.
    EXPECT_EQ(door::inboxName(e, 2),
              "20261223T042640Z_gate%5F1_k3j9aq0x2bq1m7zp-2_finished_qz-ZORV.APP");
}

class Move : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_NE(root_, "");
        mkdir((root_ + "/work").c_str(), 0700);
        mkdir((root_ + "/inbox").c_str(), 0700);
        // The staff's group on the inbox (root may give any), and the door's
        // umask, which takes the group's bits from what it makes.
        chown((root_ + "/inbox").c_str(), static_cast<uid_t>(-1), staffGid);
        // The set-group-ID bit gives files created here the directory's group. A file hard-linked
        // in keeps the group it had, so the two ways in need separate checks.
        chmod((root_ + "/inbox").c_str(), 02750);
        // Under this umask a new file gets no group bits, so the 0640 that expectStaffsToRead
        // wants has to be set explicitly. The umask belongs to the whole process, hence its
        // restoring in TearDown.
        umask_ = umask(077);
        work_ = open((root_ + "/work").c_str(), O_RDONLY | O_DIRECTORY);
        inbox_ = open((root_ + "/inbox").c_str(), O_RDONLY | O_DIRECTORY);
        entry_.when = 1798000000;
        entry_.host = "gate";
        entry_.connection = "c0nn";
        entry_.ending = door::Ending::finished;
        entry_.applicationName = "qz-ZORV.APP";
    }
    void TearDown() override {
        umask(umask_);
        close(work_);
        close(inbox_);
    }
    static std::string read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    void write(const std::string& path, const std::string& content) {
        std::ofstream(path, std::ios::binary) << content;
    }

    // The file is the staff's to read, whether linked or copied in.
    static void expectStaffsToRead(const std::string& path) {
        struct stat st {};
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0640u);
        // Without root the chown to staffGid in SetUp may fail, so the group is checked only for
        // root.
        if (geteuid() == 0) {
            EXPECT_EQ(st.st_gid, staffGid);
        }
    }

    static constexpr gid_t staffGid = 4242;
    // Must stay declared before root_, which is initialised from its path.
    TemporaryDirectory temporary_{"zorvinbox"};
    const std::string root_ = temporary_.path();
    int work_ = -1;
    int inbox_ = -1;
    mode_t umask_ = 0;
    door::InboxEntry entry_;
};

TEST_F(Move, ANameTakenInTheInboxIsNeverReplaced) {
    const std::string first = door::inboxName(entry_);
    // entry_ is fixed, so the name the move tries first is known and can be occupied beforehand.
    write(root_ + "/inbox/" + first, "someone else's");
    write(root_ + "/work/qz-ZORV.APP", "mine");
    const std::string used = door::moveIntoInbox(work_, "qz-ZORV.APP", inbox_, entry_);
    EXPECT_EQ(used, door::inboxName(entry_, 2));
    EXPECT_EQ(read(root_ + "/inbox/" + first), "someone else's");
    EXPECT_EQ(read(root_ + "/inbox/" + used), "mine");
    EXPECT_NE(access((root_ + "/work/qz-ZORV.APP").c_str(), F_OK), 0);
    expectStaffsToRead(root_ + "/inbox/" + used);
}

TEST_F(Move, OnlyPlainFilesAreMoved) {
    write(root_ + "/secret", "not the applicant's");
    // The link's name is a valid application name, so the refusal rests on the file's type.
    // Following the link would put a file from outside the work directory into the inbox.
    ASSERT_EQ(symlink((root_ + "/secret").c_str(), (root_ + "/work/qz-ZORV.APP").c_str()), 0);
    EXPECT_EQ(door::moveIntoInbox(work_, "qz-ZORV.APP", inbox_, entry_), "");
    mkdir((root_ + "/work/ab-ZORV.APP").c_str(), 0700);
    EXPECT_EQ(door::moveIntoInbox(work_, "ab-ZORV.APP", inbox_, entry_), "");
    // closedir closes the descriptor it was given; the dup leaves inbox_ open for TearDown.
    DIR* d = fdopendir(dup(inbox_));
    int seen = 0;
    while (const dirent* e = readdir(d)) {
        seen += e->d_name[0] != '.';
    }
    closedir(d);
    EXPECT_EQ(seen, 0);
}

// The inbox on another file system (a shared one): the file is copied whole
// under a hidden name, then given its name.
TEST_F(Move, AcrossFileSystemsTheCopyArrivesWhole) {
    struct stat here {
    }, shm{};
    // A hard link can't cross file systems, so the copy is exercised only when the two device
    // numbers differ.
    if (stat(root_.c_str(), &here) != 0 || stat("/dev/shm", &shm) != 0 ||
        here.st_dev == shm.st_dev) {
        GTEST_SKIP() << "/dev/shm is not a file system apart from /tmp here";
    }
    // mkdtemp writes the final name over the X's, so this has to be a writable array.
    char dir[] = "/dev/shm/zorvinbox-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    chown(dir, static_cast<uid_t>(-1), staffGid);
    chmod(dir, 02750);
    const int other = open(dir, O_RDONLY | O_DIRECTORY);
    const std::string content(5000, 'x');
    write(root_ + "/work/qz-ZORV.APP", content);
    const std::string used = door::moveIntoInbox(work_, "qz-ZORV.APP", other, entry_);
    EXPECT_EQ(used, door::inboxName(entry_));
    EXPECT_EQ(read(std::string(dir) + "/" + used), content);
    expectStaffsToRead(std::string(dir) + "/" + used);
    EXPECT_NE(access((root_ + "/work/qz-ZORV.APP").c_str(), F_OK), 0);
    // The stream takes over the descriptor, and closedir below closes it.
    DIR* d = fdopendir(other);
    int files = 0;
    while (const dirent* e = readdir(d)) {
        // Hidden names count here, unlike in OnlyPlainFilesAreMoved, so that a leftover of the
        // copy would show.
        files += std::string(e->d_name) != "." && std::string(e->d_name) != "..";
    }
    closedir(d);
    EXPECT_EQ(files, 1); // no hidden copy left
    // This directory lies outside temporary_, so the test removes it itself.
    std::system((std::string("rm -rf ") + dir).c_str());
}

} // namespace
