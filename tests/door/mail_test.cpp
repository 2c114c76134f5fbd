// The door's mail: the message a filed application becomes (read back by
// Python's email parser, as a mail client reads it), the settings, and the
// handoffs to a sendmail that fails in each of its ways. The real MTA is
// mta_test.cpp's.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "door/health.h"
#include "door/inbox_reader.h"
#include "door/mail_check.h"
#include "door/mail_message.h"
#include "door/mail_queue.h"
#include "door/mail_settings.h"
#include "tests/door/read_mail.h"
#include "tests/support/temporary_directory.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* inboxName = "20261222T184418Z_gate_k3j9aq0x2bq1m7zp_finished_qz-ZORV.APP";

std::string application(const std::string& handle, const std::string& experience = "demos") {
    return "zorv application: " + handle + " (courier)\r\nphone number: 3035550187\r\n" +
           "experience: " + experience + "\r\n---> code plimb zorv productions <---\r\n";
}

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeFile(const std::string& path, const std::string& content, mode_t mode = 0644) {
    std::ofstream(path, std::ios::binary) << content;
    chmod(path.c_str(), mode);
}

class Temporary : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_NE(dir_, ""); }
    TemporaryDirectory temporary_{"zorvmail"};
    const std::string dir_ = temporary_.path();
};

using MailMessage = Temporary;

// Whatever the applicant typed, the message reads back exactly: the subject
// decodes to the handle as `show` prints it (control bytes as ^X, code page
// 437 as UTF-8), the text part is what `show` prints, the attachment is the
// file byte for byte under its program's name, and no raw byte of the
// applicant's is in a header.
TEST_F(MailMessage, ReadsBackExactlyWhateverWasTyped) {
    struct Case {
        const char* what;
        std::string handle;
        std::string experience;
        std::string name; // in the inbox
        std::string subjectHandle;
        std::string attachmentName;
    };
    const std::string megabyte(1 << 20, 'w');
    const std::vector<Case> cases = {
        {"plain", "kryo", "demos", inboxName, "kryo", "qz-ZORV.APP"},
        {"control and C1 bytes, a header's break", "k\x1br\x9b\xe9y\ro\n\x07Subject: x",
         "=?UTF-8?B?eA==?= ", inboxName, "k^[r\xc2\xa2\xce\x98y^Mo^J^GSubject: x", "qz-ZORV.APP"},
        {"a megabyte answer", "vex", megabyte, inboxName, "vex", "qz-ZORV.APP"},
        {"typed characters that are no name", "vex", "",
         "20261222T184418Z_gate_k3j9aq0x2bq1m7zp_broken-break_%2F%22-ZORV.APP", "vex",
         "/\"-ZORV.APP"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        door::MailApplication a;
        a.inboxName = c.name;
        a.content = application(c.handle, c.experience);
        a.when = 1766428800; // 2025-12-22 18:40:00Z
        a.host = "gate";
        const std::string path = dir_ + "/message";
        writeFile(path, door::mailMessage({"staff@example.org", "ops"}, a));
        const ReadMail mail = readMail(path);
        ASSERT_TRUE(mail.parsed);
        door::InboxItem item;
        ASSERT_TRUE(door::parseInboxName(c.name, item));
        EXPECT_EQ(mail.subject,
                  "zorv application: " + c.subjectHandle + " (courier), " + item.mark);
        EXPECT_EQ(mail.body, door::shownText(a.content));
        ASSERT_EQ(mail.attachments.size(), 1u);
        EXPECT_EQ(mail.attachments[0].first, c.attachmentName);
        EXPECT_TRUE(mail.attachments[0].second == a.content);
        EXPECT_EQ(mail.defects, 0);
        EXPECT_TRUE(mail.asciiHeaders);
        EXPECT_LE(mail.longest, 998u);
    }
}

// A long handle is cut in the subject (the text part has all of it), and
// each encoded word keeps whole characters within RFC 2047's 75.
TEST_F(MailMessage, ALongHandleIsCutInWholeCharacters) {
    const std::string handle(300, '\x82'); // é, two bytes in UTF-8
    const std::string words = door::encodedWords(door::shownText(handle));
    std::istringstream lines(words);
    for (std::string line; std::getline(lines, line);) {
        const std::string word = line.substr(line.find_first_not_of(' '));
        EXPECT_LE(word.size(), 75u) << word;
    }
    door::MailApplication a;
    a.inboxName = inboxName;
    a.content = application(handle);
    writeFile(dir_ + "/message", door::mailMessage({"staff@example.org"}, a));
    const ReadMail mail = readMail(dir_ + "/message");
    std::string cut;
    for (int i = 0; i < 120; ++i) {
        cut += "\xc3\xa9";
    }
    EXPECT_EQ(mail.subject, "zorv application: " + cut + "... (courier), finished");
    EXPECT_EQ(mail.body, door::shownText(a.content));
}

// Quoted-printable keeps its lines short and leaves nothing that a mail
// system changes on the way: "From " at a line's start, a blank at its end.
TEST(QuotedPrintable, KeepsLinesShortAndSafe) {
    const std::string text = std::string(200, '=') + "\nFrom here \n\t\n" + std::string(100, 'a');
    const std::string encoded = door::quotedPrintable(text);
    std::istringstream lines(encoded);
    for (std::string line; std::getline(lines, line);) {
        EXPECT_LE(line.size(), 76u) << line;
        EXPECT_FALSE(line.starts_with("From ")) << line;
        EXPECT_TRUE(line.empty() || (line.back() != ' ' && line.back() != '\t')) << line;
    }
}

// What may stand in a To: header as it is, and what may not.
TEST(MailSettings, AddressesAreCheckedBeforeAnyIsUsed) {
    struct Case {
        const char* text;
        bool address;
    };
    const Case cases[] = {
        {"staff@example.org", true},
        {"zorv.staff+apps@mail.example.org", true},
        {"alice", true},
        {"", false},
        {"staff@", false},
        {"@example.org", false},
        {"a b@example.org", false},
        {"staff@example.org\nBcc: x@y", false},
        {"\"staff\"@example.org", false},
        {"<staff@example.org>", false},
        {"staff@exa_mple.org", false},
        {"staff@-example.org", false},
        {"-oQ/tmp@example.org", false},
        {"st..aff@example.org", false},
        {"staff@example..org", false},
        {"st\xc3\xa4"
         "ff@example.org",
         false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(door::isMailAddress(c.text), c.address) << c.text;
    }
}

// The file's settings, each overridden by the environment when set; an
// address that is no address makes the settings faulty (nothing mailed, the
// applications wait), no addresses at all wants no mail.
TEST_F(Temporary, MailSettingsComeFromTheFileAndTheEnvironment) {
    const std::string file = dir_ + "/mail.conf";
    writeFile(file, "# the group\nZORVAPP_DOOR_MAIL_TO = staff@example.org, ops\n"
                    "ZORVAPP_DOOR_SENDMAIL=/usr/lib/sendmail\n");
    for (const char* name :
         {"ZORVAPP_DOOR_MAIL_TO", "ZORVAPP_DOOR_SENDMAIL", "ZORVAPP_DOOR_MAIL_TIMEOUT"}) {
        unsetenv(name);
    }
    door::MailSettings s = door::readMailSettings(file.c_str());
    EXPECT_EQ(s.to, (std::vector<std::string>{"staff@example.org", "ops"}));
    EXPECT_EQ(s.sendmail, "/usr/lib/sendmail");
    EXPECT_EQ(s.timeoutSeconds, door::defaultMailTimeoutSeconds);
    EXPECT_EQ(s.fault, "");

    setenv("ZORVAPP_DOOR_MAIL_TO", "other@example.org", 1);
    setenv("ZORVAPP_DOOR_MAIL_TIMEOUT", "5", 1);
    s = door::readMailSettings(file.c_str());
    EXPECT_EQ(s.to, std::vector<std::string>{"other@example.org"});
    EXPECT_EQ(s.timeoutSeconds, 5);

    setenv("ZORVAPP_DOOR_MAIL_TO", "ok@example.org, staff@example.org\rBcc: x@y", 1);
    s = door::readMailSettings(file.c_str());
    EXPECT_TRUE(s.wanted());
    EXPECT_TRUE(s.to.empty());
    EXPECT_EQ(s.fault, "ZORVAPP_DOOR_MAIL_TO: \"staff@example.org?Bcc: x@y\" is not an address");

    setenv("ZORVAPP_DOOR_MAIL_TO", "staff@example.org, the staff", 1);
    s = door::readMailSettings(file.c_str());
    EXPECT_EQ(s.fault, "ZORVAPP_DOOR_MAIL_TO: \"the staff\" is not an address");

    setenv("ZORVAPP_DOOR_MAIL_TO", "", 1);
    s = door::readMailSettings(file.c_str());
    EXPECT_FALSE(s.wanted());
    EXPECT_FALSE(door::readMailSettings((dir_ + "/none").c_str()).wanted());
    for (const char* name : {"ZORVAPP_DOOR_MAIL_TO", "ZORVAPP_DOOR_MAIL_TIMEOUT"}) {
        unsetenv(name);
    }
}

// The handoffs to a sendmail of the test's own: each failure leaves the
// application waiting with a reason, and once one handoff has been taken
// it is never handed over again.
class MailQueue : public Temporary {
  protected:
    void SetUp() override {
        Temporary::SetUp();
        mkdir((dir_ + "/inbox").c_str(), 0750);
        mkdir((dir_ + "/mail").c_str(), 0750);
        inbox_ = open((dir_ + "/inbox").c_str(), O_RDONLY | O_DIRECTORY);
        mail_ = open((dir_ + "/mail").c_str(), O_RDONLY | O_DIRECTORY);
        // Larger than a pipe holds: a sendmail that stops reading is seen.
        writeFile(dir_ + "/inbox/" + inboxName, application("kryo", std::string(200000, 'x')));
        settings_.to = {"staff@example.org"};
        ASSERT_TRUE(door::markWaiting(mail_, {inboxName}));
    }
    void TearDown() override {
        close(inbox_);
        close(mail_);
    }
    // A sendmail of the test's own: `script`, after taking its input into
    // taken.N (the N-th call) unless `reads` is false.
    void sendmail(const std::string& script, bool reads = true) {
        settings_.sendmail = dir_ + "/sendmail";
        const std::string take =
            "n=$(ls " + dir_ + " | grep -c '^taken')\ncat > " + dir_ + "/taken.$n\n";
        writeFile(settings_.sendmail, "#!/bin/sh\n" + (reads ? take : "") + script + "\n", 0755);
    }
    int countTaken() const {
        int n = 0;
        while (access((dir_ + "/taken." + std::to_string(n)).c_str(), F_OK) == 0) {
            ++n;
        }
        return n;
    }
    door::MailState state() const { return door::mailStateOf(mail_, inboxName); }

    int inbox_ = -1;
    int mail_ = -1;
    door::MailSettings settings_;
};

TEST_F(MailQueue, EachFailureLeavesTheApplicationWaiting) {
    struct Case {
        const char* what;
        std::string script; // empty: no sendmail there
        bool reads;
        std::string why;
    };
    const std::vector<Case> cases = {
        {"missing", "", true, "/sendmail: No such file or directory"},
        {"refused", "echo 'sendmail: cannot open queue' >&2; exit 75", true,
         "/sendmail: exit status 75: sendmail: cannot open queue"},
        {"killed", "kill -9 $$", true, "/sendmail: exit status 137"},
        {"stops reading", "exit 1", false, "/sendmail: exit status 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        unlink((dir_ + "/sendmail").c_str());
        if (c.script.empty()) {
            settings_.sendmail = dir_ + "/sendmail";
        } else {
            sendmail(c.script, c.reads);
        }
        const door::Mailed round = door::handOverWaiting(mail_, inbox_, settings_, "gate");
        EXPECT_EQ(round.mailed, 0);
        EXPECT_EQ(round.waiting, 1);
        EXPECT_NE(round.why.find(c.why), std::string::npos) << round.why;
        EXPECT_EQ(state(), door::MailState::waiting);
    }
}

TEST_F(MailQueue, ASendmailThatHangsIsKilledAtTheTimeOut) {
    settings_.timeoutSeconds = 1;
    sendmail("sleep 30");
    const auto start = Clock::now();
    const door::Mailed round = door::handOverWaiting(mail_, inbox_, settings_, "gate");
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(round.waiting, 1);
    EXPECT_NE(round.why.find("no answer in 1 s"), std::string::npos) << round.why;
    EXPECT_EQ(state(), door::MailState::waiting);
}

TEST_F(MailQueue, OneSuccessfulHandoffIsTheLast) {
    sendmail("exit 0");
    door::Mailed round = door::handOverWaiting(mail_, inbox_, settings_, "gate");
    EXPECT_EQ(round.mailed, 1);
    EXPECT_EQ(round.waiting, 0);
    EXPECT_EQ(state(), door::MailState::mailed);
    EXPECT_EQ(countTaken(), 1);
    EXPECT_NE(readAll(dir_ + "/taken.0").find("To: staff@example.org\n"), std::string::npos);
    round = door::handOverWaiting(mail_, inbox_, settings_, "gate");
    EXPECT_EQ(round.mailed + round.waiting, 0);
    EXPECT_EQ(countTaken(), 1);
    // Marked again by mistake (a collection that ended between its two
    // names): still not mailed twice.
    ASSERT_TRUE(door::markWaiting(mail_, {inboxName}));
    round = door::handOverWaiting(mail_, inbox_, settings_, "gate");
    EXPECT_EQ(round.mailed, 0);
    EXPECT_EQ(countTaken(), 1);
    EXPECT_EQ(state(), door::MailState::mailed);
}

// One being handed over by another collection (its mark locked) is left to
// it; faulty settings hand nothing over and say why.
TEST_F(MailQueue, BusyOrFaultyLeavesItWaiting) {
    sendmail("exit 0");
    const int held = open((dir_ + "/mail/" + inboxName).c_str(), O_RDONLY);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    door::Mailed round = door::handOverWaiting(mail_, inbox_, settings_, "gate");
    EXPECT_EQ(round.mailed, 0);
    EXPECT_EQ(countTaken(), 0);
    close(held);

    settings_.fault = "ZORVAPP_DOOR_MAIL_TO: \"x y\" is not an address";
    round = door::handOverWaiting(mail_, inbox_, settings_, "gate");
    EXPECT_EQ(round.waiting, 1);
    EXPECT_EQ(round.why, settings_.fault);
    EXPECT_EQ(countTaken(), 0);
    EXPECT_EQ(state(), door::MailState::waiting);
}

// --check's lines: the setting, and what waits to be mailed.
TEST_F(MailQueue, TheCheckSaysWhatIsSetAndWhatWaits) {
    const auto lines = [this](const door::MailSettings& settings) {
        door::Findings findings;
        door::checkMail(settings, dir_, findings);
        std::string text;
        for (const door::Finding& f : findings.lines) {
            text += door::shownFinding(f) + "\n";
        }
        return text;
    };
    sendmail("exit 0");
    EXPECT_EQ(lines(settings_), "ok     mail: to staff@example.org through " + dir_ +
                                    "/sendmail -t -oi\nFAULT  mail: 1 applications wait, not "
                                    "mailed; fix: see why in the door's log (journalctl -t "
                                    "zorvapp-door); the next collection hands them over\n");
    door::handOverWaiting(mail_, inbox_, settings_, "gate");
    door::MailSettings faulty;
    faulty.fault = "ZORVAPP_DOOR_MAIL_TO: \"x y\" is not an address";
    EXPECT_EQ(lines(faulty), "FAULT  mail: ZORVAPP_DOOR_MAIL_TO: \"x y\" is not an address "
                             "(applications wait, not mailed); fix: set it in "
                             "/etc/zorvapp-door/mail.conf (addresses separated by commas)\n"
                             "ok     mail: no application waits to be mailed\n");
    door::MailSettings missing = settings_;
    missing.sendmail = dir_ + "/none";
    EXPECT_NE(lines(missing).find("FAULT  mail: to staff@example.org, but " + dir_ +
                                  "/none: No such file or directory; fix: install an MTA"),
              std::string::npos)
        << lines(missing);
    EXPECT_EQ(lines(door::MailSettings{}).substr(0, 14), "ok     mail: o");
}

} // namespace
