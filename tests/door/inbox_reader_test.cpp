// The staff's reader of the inbox: the names and first lines it lists, the
// order, what it refuses to read, and the bytes it never lets reach a
// terminal.
#include "door/inbox_reader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/exec_or_exit.h"
#include "tests/support/temporary_directory.h"

namespace {

TEST(InboxReader, ShowsEveryByteAsTextAndNoneAsAControl) {
    struct Case {
        std::string bytes;
        std::string shown;
    };
    const Case cases[] = {
        {"plain text 123", "plain text 123"},
        {"a\r\nb\r\n", "a\nb\n"},               // CR LF ends a line
        {"a\rb", "a^Mb"},                       // a lone CR is typed text
        {"a\nb", "a^Jb"},                       // so is a lone LF
        {std::string("\x00", 1), "^@"},         // NUL
        {"\x01\x07\x08\x09", "^A^G^H^I"},       // bell, backspace, tab
        {"\x1b]0;owned\x07", "^[]0;owned^G"},   // an OSC that would set the title
        {"\x1b[2J", "^[[2J"},                   // ESC [ 2 J: clear the screen
        {"\x1f\x7f", "^_^?"},                   // the last control, delete
        {"\x9b\x9c\x9d", "\u00a2\u00a3\u00a5"}, // C1 CSI ST OSC: the code page's cents, pound, yen
        {"\x80\x81\xb0\xdb\xe1", "\u00c7\u00fc\u2591\u2588\u00df"},
        {"\xfe\xff", "\u25a0<FF>"}, // 0xFF draws nothing: shown by its number
        {"\r", "^M"},               // a CR at the very end
    };
    for (const Case& c : cases) {
        const std::string shown = door::shownText(c.bytes);
        EXPECT_EQ(shown, c.shown);
        // Nothing of C0, DEL or the UTF-8 forms of C1 (C2 80 .. C2 9F) is left.
        for (std::size_t i = 0; i < shown.size(); ++i) {
            const auto b = static_cast<unsigned char>(shown[i]);
            EXPECT_TRUE(b >= 0x20 || b == '\n') << c.shown;
            EXPECT_NE(b, 0x7F);
            if (b == 0xC2 && i + 1 < shown.size()) {
                EXPECT_GE(static_cast<unsigned char>(shown[i + 1]), 0xA0) << c.shown;
            }
        }
    }
    EXPECT_EQ(door::jsonText(std::string("q\"\\\x1b\x9b\x00", 6)),
              "\"q\\\"\\\\\\u001b\u00a2\\u0000\"");
}

TEST(InboxReader, ReadsTheFieldsOfAnInboxName) {
    door::InboxItem a;
    ASSERT_TRUE(door::parseInboxName("20261222T184418Z_gate_k3j9aq0x-2_finished_qz-ZORV.APP", a));
    EXPECT_EQ(a.when, 1797965058); // 2026-12-22 18:44:18 UTC
    EXPECT_EQ(door::shownTime(a.when), "2026-12-22 18:44:18Z");
    EXPECT_EQ(a.host, "gate");
    EXPECT_EQ(a.connection, "k3j9aq0x-2");
    EXPECT_EQ(a.mark, "finished");
    EXPECT_EQ(a.abbreviation, "qz");

    // The door's %XX undone: the typed bytes come back.
    ASSERT_TRUE(
        door::parseInboxName("20261222T184418Z_my%2Dhost_c_broken-hangup_%2E%9B-ZORV.APP", a));
    EXPECT_EQ(a.host, "my-host");
    EXPECT_EQ(a.abbreviation, ".\x9b");
    EXPECT_EQ(a.mark, "broken-hangup");

    for (const char* other : {
             "qz-ZORV.APP",                                       // the program's own name
             "20261222T184418Z_gate_c_finished_qz-ZORV.APP.part", // not an application
             "20261222T184418Z_gate_c_finished_q-ZORV.APP",       // one character
             "20261222T184418Z_gate_c_finished_q%2-ZORV.APP",     // a broken escape
             "20261222X184418Z_gate_c_finished_qz-ZORV.APP",      // no time
             "20261222T184418Z_ga_te_c_finished_qz-ZORV.APP",     // a field too many
             "20261222T184418Z_gate_c__qz-ZORV.APP",              // no mark
         }) {
        EXPECT_FALSE(door::parseInboxName(other, a)) << other;
    }
}

TEST(InboxReader, TakesHandleAndRoleFromTheFirstLine) {
    door::InboxItem a;
    door::readFirstLine("zorv application: sk (y) (courier)\r\nphone number: \r\n", a);
    EXPECT_EQ(a.handle, "sk (y)");
    EXPECT_EQ(a.role, "courier");
    door::readFirstLine("zorv application:  (artist)\r\n", a);
    EXPECT_EQ(a.handle, "");
    EXPECT_EQ(a.role, "artist");
    door::readFirstLine("zorv application: x (coder)", a); // cut before its line end
    EXPECT_EQ(a.role, "");
    door::readFirstLine("", a);
    EXPECT_EQ(a.role, "");
}

class InboxDirectory : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_NE(path_, "");
        fd_ = open(path_.c_str(), O_RDONLY | O_DIRECTORY);
        ASSERT_GE(fd_, 0);
    }
    void TearDown() override { close(fd_); }
    void put(const std::string& name, const std::string& content) {
        const int f = openat(fd_, name.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0640);
        ASSERT_GE(f, 0) << name;
        ASSERT_EQ(write(f, content.data(), content.size()), static_cast<ssize_t>(content.size()));
        close(f);
    }
    TemporaryDirectory temporary_{"zorv-inbox"};
    const std::string path_ = temporary_.path();
    int fd_ = -1;
};

TEST_F(InboxDirectory, ListsApplicationsNewestFirstAndNothingElse) {
    const std::string older = "20261222T090000Z_gate_aaaa_finished_qz-ZORV.APP";
    const std::string newer = "20261223T090000Z_gate_bbbb_broken-hangup_%1Bz-ZORV.APP";
    put(older, "zorv application: quack (artist)\r\nphone number: 0123456789\r\n");
    put(newer, "zorv application: \x1b[2J (coder)\r\nphone number: 01\r\n");
    put(".20261224T090000Z_gate_cccc_finished_qz-ZORV.APP.part", "being copied");
    put("notes.txt", "not an application");
    ASSERT_EQ(symlinkat((path_ + "/" + older).c_str(), fd_,
                        "20261225T090000Z_gate_dddd_finished_ln-ZORV.APP"),
              0);
    ASSERT_EQ(mkfifoat(fd_, "20261225T090000Z_gate_eeee_finished_ff-ZORV.APP", 0600), 0);

    int others = 0;
    const auto items = door::listInbox(fd_, others);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(others, 4); // the copy, the other file, the link, the FIFO
    EXPECT_EQ(items[0].name, newer);
    EXPECT_EQ(items[0].role, "coder");
    EXPECT_EQ(door::shownText(items[0].handle), "^[[2J");
    EXPECT_EQ(items[0].abbreviation, "\x1bz");
    EXPECT_EQ(items[1].name, older);
    EXPECT_EQ(items[1].handle, "quack");
    EXPECT_EQ(items[1].mark, "finished");
}

TEST_F(InboxDirectory, ReadsOnlyPlainFilesByPlainNames) {
    put("a", "text");
    ASSERT_EQ(symlinkat("/etc/passwd", fd_, "link"), 0);
    ASSERT_EQ(mkdirat(fd_, "sub", 0700), 0);
    std::string content;
    EXPECT_TRUE(door::readApplication(fd_, "a", content));
    EXPECT_EQ(content, "text");
    for (const char* refused : {"link", "sub", "../a", "sub/../a", "..", ".", "", ".hidden"}) {
        EXPECT_FALSE(door::readApplication(fd_, refused, content)) << refused;
    }
}

// A piece at a time gives what the whole does, a CR LF split between two
// pieces included.
TEST_F(InboxDirectory, ShownAPieceAtATimeAsWhole) {
    std::string content = "zorv application: kryo (courier)\r\n";
    content.append(64 * 1024 - content.size() - 1, 'x');
    content += "\r\nnext\x1b[2J\r"; // the CR LF across the first piece's end; a lone CR last
    put("a", content);
    const int fd = door::openApplication(fd_, "a");
    ASSERT_GE(fd, 0);
    std::string shown;
    EXPECT_TRUE(door::copyShown(fd, [&](std::string_view text) {
        shown += text;
        return true;
    }));
    close(fd);
    EXPECT_EQ(shown, door::shownText(content));
}

struct Ran {
    int status = -1;
    std::string out;
    long maxKiB = 0; // the largest resident set the program had
};

// The built zorvapp-inbox with `arguments`, its output and its peak memory.
Ran runInbox(const std::vector<std::string>& arguments) {
    int out[2];
    if (pipe(out) != 0) {
        return {};
    }
    const pid_t child = fork();
    if (child == 0) {
        dup2(out[1], 1);
        close(out[0]);
        std::vector<std::string> argv{ZORVAPP_INBOX_PATH};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        execOrExit(argv);
    }
    close(out[1]);
    Ran ran;
    char buffer[4096];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) {
        ran.out.append(buffer, static_cast<std::size_t>(n));
    }
    close(out[0]);
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    ran.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    ran.maxKiB = usage.ru_maxrss;
    return ran;
}

// Names made by someone other than the door: an escape that would write the
// staff member's clipboard (OSC 52), a bell, a line end that forges a row.
// `list` shows every name and mark with its control bytes made visible.
TEST_F(InboxDirectory, ListShowsHostileNamesAndMarksEscaped) {
    struct Case {
        std::string name;
        std::string shown;
    };
    const Case cases[] = {
        {"20261222T090000Z_gate_a_finished\x1b]52;c;b3duZWQ=\x07_qz-ZORV.APP",
         "finished^[]52;c;b3duZWQ=^G_qz-ZORV.APP"},
        {"20261222T090001Z_gate_b_finished\x07_qz-ZORV.APP", "finished^G_qz"},
        {"20261222T090002Z_gate_c_fin\nished_qz-ZORV.APP", "fin^Jished_qz"},
        {"20261222T090003Z_gate_d_\x1b[2J_qz-ZORV.APP", "^[[2J_qz"},
        {"20261222T090004Z_gate_e_\x9b"
         "31m_qz-ZORV.APP",
         "\u00a231m"},
    };
    for (const Case& c : cases) {
        put(c.name, "zorv application: q (artist)\r\n");
    }
    const Ran ran = runInbox({"--inbox", path_, "list"});
    ASSERT_EQ(ran.status, 0);
    std::size_t lines = 0;
    for (std::size_t i = 0; i < ran.out.size(); ++i) {
        const auto b = static_cast<unsigned char>(ran.out[i]);
        lines += b == '\n' ? 1 : 0;
        EXPECT_TRUE(b >= 0x20 || b == '\n') << "byte " << int(b) << " at " << i;
        EXPECT_NE(b, 0x7F);
        if (b == 0xC2 && i + 1 < ran.out.size()) {
            EXPECT_GE(static_cast<unsigned char>(ran.out[i + 1]), 0xA0);
        }
    }
    EXPECT_EQ(lines, std::size(cases) + 1); // the header and one row each
    for (const Case& c : cases) {
        EXPECT_NE(ran.out.find(c.shown), std::string::npos) << c.shown << "\n" << ran.out;
    }
}

// A file far larger than any application (sparse: no disk is used): `list`
// reads its head, `show` and `export` a piece at a time, so none of them
// holds the file.
TEST_F(InboxDirectory, ALargeFileIsNeverHeldWhole) {
    constexpr off_t size = 256ll << 20;
    constexpr long heldKiB = 64 * 1024;
    const std::string name = "20261222T090000Z_gate_big_finished_qz-ZORV.APP";
    put(name, "zorv application: kryo (courier)\r\n");
    ASSERT_EQ(truncate((path_ + "/" + name).c_str(), size), 0);
    const std::string target = path_ + "-export/sub";
    struct Case {
        std::vector<std::string> arguments;
        const char* said;
    };
    const Case cases[] = {
        {{"--inbox", path_, "list"}, "courier"},
        {{"--inbox", path_, "show", name}, "zorv application: kryo (courier)\n^@^@"},
        {{"--inbox", path_, "export", target}, "1 exported"}, // the directory made
    };
    ASSERT_EQ(mkdir((path_ + "-export").c_str(), 0700), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments[2]);
        const Ran ran = runInbox(c.arguments);
        EXPECT_EQ(ran.status, 0);
        EXPECT_NE(ran.out.find(c.said), std::string::npos) << ran.out.substr(0, 200);
        EXPECT_LT(ran.maxKiB, heldKiB);
    }
    struct stat exported {};
    ASSERT_EQ(stat((target + "/" + name + ".txt").c_str(), &exported), 0);
    // Each NUL shown as ^@: two bytes for one, less the first line's CR.
    EXPECT_EQ(exported.st_size, 2 * size - 34 - 1);
    std::system(("rm -rf " + path_ + "-export").c_str());
}

} // namespace
