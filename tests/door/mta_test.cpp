// The door's mail through a real MTA: exim, run by the test with a
// configuration of its own (its own spool, delivering every message into a
// Maildir of the test's), reached as the door reaches any MTA, through a
// sendmail program (here a two-line wrapper giving exim that configuration).
// Needs root (exim gives its own user the deliveries) and Debian's exim4.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/door/read_mail.h"
#include "tests/support/courier_example.h"
#include "tests/support/directory_names.h"
#include "tests/support/temporary_directory.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr const char* exim = "/usr/sbin/exim4";
constexpr const char* eximUser = "Debian-exim";

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

struct Ran {
    int status = -1;
    std::string output;
};

// A command line (no quoting needed: the test's paths are plain), both outputs.
Ran run(const std::string& command) {
    Ran ran;
    std::FILE* p = popen((command + " 2>&1").c_str(), "r");
    if (p == nullptr) {
        return ran;
    }
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;) {
        ran.output.append(buffer, n);
    }
    const int status = pclose(p);
    ran.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return ran;
}

// The line of `list` that names `name`.
std::string lineOf(const std::string& list, const std::string& name) {
    std::istringstream lines(list);
    for (std::string line; std::getline(lines, line);) {
        if (line.find(name) != std::string::npos) {
            return line;
        }
    }
    return {};
}

class DoorMail : public ::testing::Test {
  protected:
    void SetUp() override {
        if (geteuid() != 0 || access(exim, X_OK) != 0 || getpwnam(eximUser) == nullptr) {
            GTEST_SKIP() << "needs root and Debian's exim4 (" << exim << ")";
        }
        ASSERT_NE(dir_, "");
        chmod(dir_.c_str(), 0755);
        for (const char* d : {"/spool", "/spool/work", "/spool/inbox", "/Maildir"}) {
            mkdir((dir_ + d).c_str(), 0755);
        }
        const passwd* e = getpwnam(eximUser);
        ASSERT_EQ(chown((dir_ + "/Maildir").c_str(), e->pw_uid, e->pw_gid), 0);
        std::ofstream(dir_ + "/exim.conf") << "primary_hostname = zorvapp-test.invalid\n"
                                              "spool_directory = "
                                           << dir_
                                           << "/exim\n"
                                              "log_file_path = "
                                           << dir_
                                           << "/exim/%slog\n"
                                              "keep_environment =\n"
                                              "begin routers\n"
                                              "everything:\n"
                                              "  driver = accept\n"
                                              "  transport = maildir\n"
                                              "begin transports\n"
                                              "maildir:\n"
                                              "  driver = appendfile\n"
                                              "  directory = "
                                           << dir_
                                           << "/Maildir\n"
                                              "  maildir_format\n"
                                              "  create_directory\n"
                                              "  envelope_to_add\n"
                                              "  return_path_add\n";
        std::ofstream(dir_ + "/sendmail")
            << "#!/bin/sh\nexec " << exim << " -C " << dir_ << "/exim.conf \"$@\"\n";
        chmod((dir_ + "/sendmail").c_str(), 0755);
    }
    void TearDown() override {
        if (HasFailure()) {
            std::printf("exim's log:\n%s\n", readAll(dir_ + "/exim/mainlog").c_str());
        }
    }

    // What a door that is gone left: an application and the lock that says
    // how its run ended ("0 0 0": status 0; "130 0 0": Ctrl+C).
    void leave(const std::string& connection, const std::string& content, const char* end) {
        const std::string d = dir_ + "/spool/work/" + connection;
        mkdir(d.c_str(), 0700);
        std::ofstream(d + "/qz-ZORV.APP", std::ios::binary) << content;
        std::ofstream(d + "/door.lock") << "source=192.0.2.7\nend=" << end << "\n";
    }
    Ran collect() {
        return run(
            "env ZORVAPP_DOOR_SPOOL=" + dir_ + "/spool ZORVAPP_DOOR_MAIL_TO=staff@example.org" +
            " ZORVAPP_DOOR_SENDMAIL=" + dir_ + "/sendmail " + ZORVAPP_DOOR_PATH + " --collect");
    }
    Ran inbox(const std::string& arguments) {
        return run(std::string(ZORVAPP_INBOX_PATH) + " --inbox " + dir_ + "/spool/inbox " +
                   arguments);
    }
    // The messages delivered, once `count` have arrived (or after 15 s).
    std::vector<std::string> delivered(std::size_t count) {
        const auto end = Clock::now() + 15s;
        while (namesIn(dir_ + "/Maildir/new").size() < count && Clock::now() < end) {
            std::this_thread::sleep_for(50ms);
        }
        std::vector<std::string> paths;
        for (const std::string& n : namesIn(dir_ + "/Maildir/new")) {
            paths.push_back(dir_ + "/Maildir/new/" + n);
        }
        return paths;
    }
    // The inbox's name for what connection `connection` filed.
    std::string filedAs(const std::string& connection) {
        for (const std::string& n : namesIn(dir_ + "/spool/inbox")) {
            if (n.find("_" + connection + "_") != std::string::npos) {
                return n;
            }
        }
        return {};
    }

    TemporaryDirectory temporary_{"zorvmta"};
    const std::string dir_ = temporary_.path();
};

const std::string brokenOff = "zorv application: k\x1br\x9b"
                              "yo (courier)\r\n"
                              "phone number: 3035550187\r\n"
                              "user refs[001]: ref one\r\n"
                              "         [002]: ";

// A finished and a broken-off application arrive as messages whose
// attachment is the inbox file, whose text is what `zorvapp-inbox show`
// prints and whose subject decodes to the handle; with the MTA not taking
// mail the handoff waits, marked "not mailed", and once the MTA takes mail
// again the next collection delivers it, once.
TEST_F(DoorMail, ApplicationsArriveOnceThroughARealMta) {
    leave("gone000000000001", courierExampleFile("kryo"), "0 0 0");
    leave("gone000000000002", brokenOff, "130 0 0");
    Ran ran = collect();
    EXPECT_EQ(ran.status, 0) << ran.output;
    EXPECT_NE(ran.output.find("2 applications mailed, 0 waiting"), std::string::npos) << ran.output;

    const std::map<std::string, std::string> subjects = {
        {"gone000000000001", "zorv application: kryo (courier), finished"},
        {"gone000000000002", "zorv application: k^[r\xc2\xa2yo (courier), broken-break"}};
    const std::vector<std::string> messages = delivered(2);
    ASSERT_EQ(messages.size(), 2u);
    for (const std::string& path : messages) {
        const ReadMail mail = readMail(path);
        ASSERT_TRUE(mail.parsed) << readAll(path);
        ASSERT_EQ(mail.attachments.size(), 1u) << readAll(path);
        EXPECT_EQ(mail.attachments[0].first, "qz-ZORV.APP");
        const std::string connection =
            mail.attachments[0].second == brokenOff ? "gone000000000002" : "gone000000000001";
        const std::string name = filedAs(connection);
        ASSERT_NE(name, "");
        EXPECT_TRUE(mail.attachments[0].second == readAll(dir_ + "/spool/inbox/" + name));
        EXPECT_EQ(mail.subject, subjects.at(connection));
        EXPECT_EQ(mail.body, inbox("show " + name).output);
        EXPECT_NE(mail.from.find("root@"), std::string::npos) << mail.from;
        EXPECT_EQ(mail.defects, 0);
    }

    // The MTA not taking mail: exim without its configuration ends with a
    // failure, as a sendmail does whose MTA is down or misconfigured.
    ASSERT_EQ(rename((dir_ + "/exim.conf").c_str(), (dir_ + "/exim.conf.off").c_str()), 0);
    leave("gone000000000003", courierExampleFile("vex"), "0 0 0");
    ran = collect();
    EXPECT_EQ(ran.status, 1) << ran.output;
    EXPECT_NE(ran.output.find("0 applications mailed, 1 waiting (not mailed): "), std::string::npos)
        << ran.output;
    const std::string waiting = filedAs("gone000000000003");
    ASSERT_NE(waiting, "");
    EXPECT_NE(lineOf(inbox("list").output, waiting).find(" not mailed "), std::string::npos)
        << inbox("list").output;

    ASSERT_EQ(rename((dir_ + "/exim.conf.off").c_str(), (dir_ + "/exim.conf").c_str()), 0);
    ran = collect();
    EXPECT_EQ(ran.status, 0) << ran.output;
    EXPECT_NE(ran.output.find("1 applications mailed, 0 waiting"), std::string::npos) << ran.output;
    ASSERT_EQ(delivered(3).size(), 3u);
    ran = collect();
    EXPECT_EQ(ran.status, 0);
    EXPECT_EQ(ran.output, "");
    std::this_thread::sleep_for(1s);
    EXPECT_EQ(namesIn(dir_ + "/Maildir/new").size(), 3u);
    const std::string list = inbox("list").output;
    EXPECT_EQ(list.find("not mailed"), std::string::npos) << list;
    EXPECT_NE(lineOf(list, waiting).find(" mailed "), std::string::npos) << list;
}

} // namespace
