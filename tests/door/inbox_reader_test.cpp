// The staff's reader of the inbox: the names and first lines it lists, the
// order, what it refuses to read, and the bytes it never lets reach a
// terminal.
#include "door/inbox_reader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
        char pattern[] = "/tmp/zorv-inbox-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        path_ = pattern;
        fd_ = open(path_.c_str(), O_RDONLY | O_DIRECTORY);
        ASSERT_GE(fd_, 0);
    }
    void TearDown() override {
        close(fd_);
        std::system(("rm -rf " + path_).c_str());
    }
    void put(const std::string& name, const std::string& content) {
        const int f = openat(fd_, name.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0640);
        ASSERT_GE(f, 0) << name;
        ASSERT_EQ(write(f, content.data(), content.size()), static_cast<ssize_t>(content.size()));
        close(f);
    }
    std::string path_;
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

} // namespace
