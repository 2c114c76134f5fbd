// The door behind a real sshd (a site of sshd_site.h: the recipe of
// docs/door.md, its values shrunk where the test has to wait for them),
// applicants connecting with ssh -tt on pseudo-terminals.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/door/read_mail.h"
#include "tests/door/sshd_site.h"
#include "tests/support/courier_example.h"
#include "tests/terminal/menu_screen.h"
#include "tests/terminal/pty_session.h"

namespace {

using namespace sshd_site;

Site site;
std::string skip;    // why the tests cannot run here
std::string mailDir; // the doors' sendmail and the messages it was given

// The messages the doors have handed over so far.
std::vector<std::string> mailed() {
    std::vector<std::string> paths;
    for (const std::string& name : entries(mailDir + "/out")) {
        paths.push_back(mailDir + "/out/" + name);
    }
    return paths;
}

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int menuTimeoutMs = 20000; // both fades, under sanitizers on a busy machine
constexpr int exitTimeoutMs = 30000;
constexpr int idleSeconds = 5;   // the idle port's time-out
constexpr int maxStartups = 4;   // unauthenticated connections sshd lets wait
constexpr int unusedSeconds = 3; // how long a connection may hold no session
constexpr int perSource = 3;     // the door's own limit of live connections per address

#if defined(__SANITIZE_ADDRESS__)
constexpr bool sanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool sanitized = true;
#else
constexpr bool sanitized = false;
#endif
#else
constexpr bool sanitized = false;
#endif

// What sshd first says on a connection: its banner, or nothing when it
// closed the connection at once.
std::string firstWords(int s) {
    std::string got;
    char buffer[256];
    pollfd p{s, POLLIN, 0};
    while (got.find('\n') == std::string::npos && poll(&p, 1, 5000) > 0) {
        const ssize_t n = read(s, buffer, sizeof buffer);
        if (n <= 0) {
            break;
        }
        got.append(buffer, static_cast<std::size_t>(n));
    }
    return got;
}

bool rowHas(VtScreen& vt, int row, const std::string& text) {
    return vt.rowText(row).find(text) != std::string::npos;
}

bool courierFormUp(VtScreen& vt) {
    return rowHas(vt, 9, "(courier application):");
}

constexpr std::string_view pressAnyKey = "Press any key to close.";

bool closingWait(VtScreen& vt) {
    return vt.screenText().find(pressAnyKey) != std::string::npos;
}

// The door holds the closing screen until a key: waits for its line, then
// closes it with a key and waits for the session's end.
bool closeWithAKey(PtySession& s, int timeoutMs) {
    if (!s.waitFor(closingWait, timeoutMs)) {
        return false;
    }
    s.send(" ");
    return s.waitForExit(timeoutMs);
}

// Waits for `done` on both screens, reading (and answering) both terminals
// in turn as two applicants' terminals would.
bool bothShow(PtySession& a, PtySession& b, const std::function<bool(VtScreen&)>& done,
              int timeoutMs) {
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    bool doneA = false;
    bool doneB = false;
    while (!(doneA && doneB) && Clock::now() < end) {
        doneA = doneA || a.waitFor(done, 20);
        doneB = doneB || b.waitFor(done, 20);
    }
    return doneA && doneB;
}

bool bothExit(PtySession& a, PtySession& b, int timeoutMs) {
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    bool doneA = false;
    bool doneB = false;
    while (!(doneA && doneB) && Clock::now() < end) {
        doneA = doneA || a.waitForExit(20);
        doneB = doneB || b.waitForExit(20);
    }
    return doneA && doneB;
}

std::string limitLine(pid_t pid, const std::string& which) {
    std::istringstream limits(readFile("/proc/" + std::to_string(pid) + "/limits"));
    for (std::string line; std::getline(limits, line);) {
        if (line.starts_with(which)) {
            return line;
        }
    }
    return {};
}

// The throwaway account, its sshd and its spool, shared by the tests.
PtySession::Options applicant(int port) {
    PtySession::Options o;
    o.environment = {{"TERM", "xterm-256color"}};
    o.arguments = site.sshArguments(port, {"-tt"});
    return o;
}

Command ssh(std::vector<std::string> args) {
    args.insert(args.begin(), sshPath);
    return run(args);
}

// Waits for the inbox to hold a name ending in `suffix`; its name or empty.
std::string waitForInbox(const std::string& suffix, std::chrono::milliseconds limit,
                         const std::vector<std::string>& notThese = {}) {
    const auto end = Clock::now() + limit;
    while (Clock::now() < end) {
        for (const std::string& name : entries(site.inbox())) {
            if (name.ends_with(suffix) &&
                std::find(notThese.begin(), notThese.end(), name) == notThese.end()) {
                return name;
            }
        }
        std::this_thread::sleep_for(50ms);
    }
    return {};
}

// Until the doors and programs of earlier connections have ended.
bool noDoorsLeft() {
    return waitUntil(
        [] {
            return processesOf(site.uid, "zorvapp-door").empty() &&
                   processesOf(site.uid, "zorvapp").empty();
        },
        20s);
}

// Every name in a directory, hidden ones too.
std::vector<std::string> everything(const std::string& path) {
    std::vector<std::string> names;
    if (DIR* d = opendir(path.c_str())) {
        while (const dirent* e = readdir(d)) {
            if (std::string_view(e->d_name) != "." && std::string_view(e->d_name) != "..") {
                names.emplace_back(e->d_name);
            }
        }
        closedir(d);
    }
    return names;
}

// cat as nobody, whose only supplementary group is `group` (none when 0).
Command readAsNobody(const std::string& path, gid_t group) {
    const std::string groups =
        group == 0 ? std::string("--clear-groups") : "--groups=" + std::to_string(group);
    return run({"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", groups, "/bin/cat", path});
}

// An inbox file is the staff's to read and nobody else's.
void expectStaffOnly(const std::string& path, const std::string& content) {
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0) << path;
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(st.st_gid, site.staffGid);
    const Command staff = readAsNobody(path, site.staffGid);
    EXPECT_EQ(staff.status, 0) << staff.output;
    EXPECT_EQ(staff.output, content);
    const Command other = readAsNobody(path, 0);
    EXPECT_NE(other.status, 0);
    EXPECT_NE(other.output.find("Permission denied"), std::string::npos) << other.output;
}

class DoorOverSsh : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        Settings settings;
        settings.program = ZORVAPP_PATH;
        settings.door = ZORVAPP_DOOR_PATH;
        settings.quickIdleSeconds = idleSeconds;
        settings.maxStartups = std::to_string(maxStartups);
        // Sanitizer builds reserve terabytes of address space, so they get no
        // address-space limit.
        settings.limits = {"hard nproc 200", "hard cpu 10"};
        if (!sanitized) {
            settings.limits.push_back("hard as 524288");
        }
        settings.unusedConnectionTimeout = unusedSeconds;
        settings.channelTimeout = "session=5m";
        settings.perSource = ""; // the door's own limit
        // Every door mails what it files, through a sendmail of the test's
        // own that keeps each message it is given.
        mailDir = "/run/zorvdoormail-" + std::to_string(getpid());
        mkdir(mailDir.c_str(), 0755);
        mkdir((mailDir + "/out").c_str(), 0);
        chmod((mailDir + "/out").c_str(), 01777);
        writeFile(mailDir + "/sendmail",
                  "#!/bin/sh\nf=$(mktemp " + mailDir + "/out/mail.XXXXXX) && cat > \"$f\"\n", 0755);
        settings.extraEnvironment =
            "ZORVAPP_DOOR_MAIL_TO=staff@example.org ZORVAPP_DOOR_SENDMAIL=" + mailDir + "/sendmail";
        skip = site.setUp(settings);
    }
    static void TearDownTestSuite() {
        site.tearDown();
        std::system(("rm -rf " + mailDir).c_str());
    }

    void SetUp() override {
        if (!skip.empty()) {
            GTEST_SKIP() << skip;
        }
        for (const std::string& name : entries(site.inbox())) {
            unlink((site.inbox() + "/" + name).c_str());
        }
    }
    void TearDown() override {
        if (HasFailure()) {
            std::printf("sshd log:\n%s\n", site.log().c_str());
        }
    }
};

const std::string kryoFile = courierExampleFile("kryo");
// What kryo types into the courier form for kryoFile, up to the closing screen.
constexpr const char* kryoAnswers =
    "kryo\rqz\r3035550187\rref one\rref two\rkryo@zorv\r\r\rsee you\rline a\rline b\r\r\r\r\r";

// The menu, then down twice to courier and Enter: the form.
void openCourierForm(PtySession& s) {
    ASSERT_TRUE(s.waitFor(menuDrawn, menuTimeoutMs)) << s.output();
    s.send("\x1b[B\x1b[B\r");
    ASSERT_TRUE(s.waitFor(courierFormUp, menuTimeoutMs));
}

const std::string vexFile = "zorv application: vex (courier)\r\n"
                            "phone number: 2125550100\r\n"
                            "user refs[001]: ref three\r\n"
                            "         [002]: ref four\r\n"
                            "internet address: vex@zorv\r\n"
                            "experience: demos\r\n"
                            "affilliations: none\r\n"
                            "closing: bye\r\n"
                            "line c\r\n"
                            "\r\n\r\n\r\n\r\n\r\n"
                            "---> code plimb zorv productions <---\r\n";

// Two applicants at once, the same abbreviation typed by both: each has a
// private working directory, the account's limits, and each application
// reaches the inbox whole under a name of its own.
TEST_F(DoorOverSsh, TwoApplicantsWithOneAbbreviationBothReachTheInbox) {
    PtySession a(sshPath, applicant(site.doorPort));
    PtySession b(sshPath, applicant(site.doorPort));
    ASSERT_TRUE(bothShow(a, b, menuDrawn, menuTimeoutMs)) << a.output() << "\n" << b.output();

    const std::vector<std::string> work = entries(site.spool() + "/work");
    ASSERT_EQ(work.size(), 2u);
    for (const std::string& name : work) {
        struct stat st {};
        ASSERT_EQ(stat((site.spool() + "/work/" + name).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0700u) << name;
        EXPECT_EQ(st.st_uid, site.uid);
        EXPECT_EQ(name.size(), 16u);
        EXPECT_EQ(name.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789"),
                  std::string::npos);
    }
    const std::vector<pid_t> programs = processesOf(site.uid, "zorvapp");
    ASSERT_EQ(programs.size(), 2u);
    for (pid_t pid : programs) {
        EXPECT_NE(limitLine(pid, "Max processes").find(" 200 "), std::string::npos);
        EXPECT_NE(limitLine(pid, "Max cpu time").find(" 600 "), std::string::npos);
        if (!sanitized) {
            EXPECT_NE(limitLine(pid, "Max address space").find(" 536870912 "), std::string::npos);
        }
    }

    for (PtySession* s : {&a, &b}) {
        s->send("\x1b[B\x1b[B\r"); // down twice to courier, Enter
    }
    ASSERT_TRUE(bothShow(a, b, courierFormUp, menuTimeoutMs)) << a.screen().screenText() << "\n"
                                                              << b.screen().screenText();
    a.send(kryoAnswers);
    b.send(
        "vex\rqz\r2125550100\rref three\rref four\rvex@zorv\rdemos\rnone\rbye\rline c\r\r\r\r\r\r");
    ASSERT_TRUE(bothShow(a, b, closingWait, exitTimeoutMs)) << a.screen().screenText() << "\n"
                                                            << b.screen().screenText();
    a.send(" ");
    b.send(" ");
    ASSERT_TRUE(bothExit(a, b, exitTimeoutMs)) << a.screen().screenText() << "\n"
                                               << b.screen().screenText();
    EXPECT_EQ(a.exitStatus(), 0);
    EXPECT_EQ(b.exitStatus(), 0);

    ASSERT_TRUE(waitUntil(
        [] {
            return entries(site.inbox()).size() == 2 && everything(site.spool() + "/work").empty();
        },
        5s))
        << entries(site.inbox()).size() << " in the inbox";
    std::set<std::string> contents;
    for (const std::string& name : entries(site.inbox())) {
        EXPECT_TRUE(name.ends_with("_finished_qz-ZORV.APP")) << name;
        const std::string content = readFile(site.inbox() + "/" + name);
        contents.insert(content);
        expectStaffOnly(site.inbox() + "/" + name, content);
    }
    EXPECT_EQ(contents, (std::set<std::string>{kryoFile, vexFile}));
    EXPECT_NE(access(site.rcMarker().c_str(), F_OK), 0) << "sshd ran the user's rc";
}

// The answers of an application in the courier form up to the second
// reference, as a run broken off there leaves them.
const std::string abToRefOne = "zorv application: kryo (courier)\r\n"
                               "phone number: 3035550187\r\n"
                               "user refs[001]: ref one\r\n"
                               "         [002]: ";

// Whether a working directory's ab-ZORV.APP holds `content`.
bool workingFileHolds(const std::string& content) {
    for (const std::string& dir : entries(site.spool() + "/work")) {
        if (readFile(site.spool() + "/work/" + dir + "/ab-ZORV.APP") == content) {
            return true;
        }
    }
    return false;
}

// Into the courier form, then the answers up to the second reference.
void typeUpToRefTwo(PtySession& s) {
    ASSERT_NO_FATAL_FAILURE(openCourierForm(s));
    s.send("kryo\rab\r3035550187\rref one\r");
    ASSERT_TRUE(s.waitFor([](VtScreen& vt) { return rowHas(vt, 11, "ref one"); }, menuTimeoutMs))
        << s.screen().screenText();
    // Until the program has written them (reading its terminal meanwhile).
    ASSERT_TRUE(s.waitFor([](VtScreen&) { return workingFileHolds(abToRefOne); }, menuTimeoutMs));
}

// Ctrl+C where the second reference is asked: the closing screen.
void ctrlCAtRefTwo(PtySession& s) {
    typeUpToRefTwo(s);
    if (::testing::Test::HasFatalFailure()) {
        return;
    }
    s.send("\x03");
    ASSERT_TRUE(s.waitFor(closingWait, exitTimeoutMs)) << s.screen().screenText();
}

// The closing screen stays until the applicant has read it: still there
// seconds after the last answer, with the door's line under it, and a key
// closes it. After Ctrl+C the line says the answers so far were kept, and
// Ctrl+C is a key like any other; a hang-up at the closing screen ends the
// session at once.
TEST_F(DoorOverSsh, TheClosingScreenStaysUntilAKey) {
    {
        PtySession s(sshPath, applicant(site.doorPort));
        ASSERT_NO_FATAL_FAILURE(openCourierForm(s));
        s.send(kryoAnswers);
        ASSERT_TRUE(s.waitFor(closingWait, exitTimeoutMs)) << s.screen().screenText();
        EXPECT_FALSE(s.waitForExit(2000));
        const std::string text = s.screen().screenText();
        EXPECT_NE(text.find("(303)555-0187"), std::string::npos) << text;
        EXPECT_NE(text.find("zorvapp-door: your application has reached the group."),
                  std::string::npos)
            << text;
        const std::string filed = waitForInbox("_finished_qz-ZORV.APP", 5s);
        EXPECT_NE(filed, "");
        const std::size_t before = mailed().size();
        s.send("x");
        ASSERT_TRUE(s.waitForExit(5000));
        EXPECT_EQ(s.exitStatus(), 0);
        // Then the door hands the application to the MTA, once.
        ASSERT_TRUE(noDoorsLeft());
        const std::vector<std::string> messages = mailed();
        ASSERT_EQ(messages.size(), before + 1);
        bool found = false;
        for (const std::string& path : messages) {
            const ReadMail mail = readMail(path);
            if (mail.subject == "zorv application: kryo (courier), finished" &&
                mail.attachments.size() == 1 && mail.attachments[0].second == kryoFile) {
                found = true;
            }
        }
        EXPECT_TRUE(found);
        const std::vector<std::string> marks = everything(site.spool() + "/mail");
        EXPECT_NE(std::find(marks.begin(), marks.end(), filed + ".mailed"), marks.end());
        EXPECT_EQ(std::find(marks.begin(), marks.end(), filed), marks.end());
    }
    {
        PtySession s(sshPath, applicant(site.doorPort));
        ctrlCAtRefTwo(s);
        if (HasFatalFailure()) {
            return;
        }
        EXPECT_NE(s.screen().screenText().find(
                      "zorvapp-door: your answers so far have reached the group."),
                  std::string::npos)
            << s.screen().screenText();
        EXPECT_FALSE(s.waitForExit(1000));
        s.send("\x03");
        ASSERT_TRUE(s.waitForExit(5000));
        EXPECT_EQ(s.exitStatus(), 128 + SIGINT);
    }
    {
        PtySession s(sshPath, applicant(site.doorPort));
        ctrlCAtRefTwo(s);
        if (HasFatalFailure()) {
            return;
        }
        kill(s.pid(), SIGKILL);
        const auto gone = Clock::now();
        EXPECT_TRUE(waitUntil([] { return processesOf(site.uid, "zorvapp-door").empty(); }, 5s));
        EXPECT_LT(Clock::now() - gone, 3s);
    }
}

// A door killed outright at the closing screen (as the OOM killer does) has
// filed its application but not yet handed it to the MTA: it waits to be
// mailed, and the next connection's door hands it over, once.
TEST_F(DoorOverSsh, ADoorKilledAtTheClosingScreenLeavesItsMailWaiting) {
    ASSERT_TRUE(noDoorsLeft());
    const std::vector<std::string> before = mailed();
    std::string filed;
    {
        PtySession s(sshPath, applicant(site.doorPort));
        typeUpToRefTwo(s);
        if (HasFatalFailure()) {
            return;
        }
        s.send("\x03");
        ASSERT_TRUE(s.waitFor(closingWait, exitTimeoutMs)) << s.screen().screenText();
        filed = waitForInbox("_broken-break_ab-ZORV.APP", 5s);
        ASSERT_NE(filed, "");
        const std::vector<pid_t> doors = processesOf(site.uid, "zorvapp-door");
        ASSERT_EQ(doors.size(), 1u);
        kill(doors[0], SIGKILL);
        EXPECT_TRUE(s.waitForExit(exitTimeoutMs));
    }
    ASSERT_TRUE(noDoorsLeft());
    EXPECT_EQ(mailed(), before);
    std::vector<std::string> marks = everything(site.spool() + "/mail");
    EXPECT_NE(std::find(marks.begin(), marks.end(), filed), marks.end()) << "not waiting";

    {
        PtySession next(sshPath, applicant(site.doorPort));
        ASSERT_TRUE(next.waitFor(menuDrawn, menuTimeoutMs)) << next.output();
        kill(next.pid(), SIGKILL);
    }
    ASSERT_TRUE(noDoorsLeft());
    std::vector<std::string> added;
    for (const std::string& path : mailed()) {
        if (std::find(before.begin(), before.end(), path) == before.end()) {
            added.push_back(path);
        }
    }
    ASSERT_EQ(added.size(), 1u);
    const ReadMail mail = readMail(added[0]);
    ASSERT_EQ(mail.attachments.size(), 1u);
    EXPECT_EQ(mail.attachments[0].second, abToRefOne);
    EXPECT_EQ(mail.subject, "zorv application: kryo (courier), broken-break");
    marks = everything(site.spool() + "/mail");
    EXPECT_NE(std::find(marks.begin(), marks.end(), filed + ".mailed"), marks.end());
    EXPECT_EQ(std::find(marks.begin(), marks.end(), filed), marks.end());
}

// A connection that goes quiet on a still screen is dropped by sshd's client
// alive checks, and the door ends with it; a client gone mid-form leaves the
// answers finished so far in the inbox, marked as broken off by a hang-up.
TEST_F(DoorOverSsh, ADroppedConnectionLeavesTheAnswersMarkedBrokenOff) {
    {
        PtySession quiet(sshPath, applicant(site.doorPort));
        ASSERT_TRUE(quiet.waitFor(menuDrawn, menuTimeoutMs)) << quiet.output();
        quiet.waitFor([](VtScreen&) { return false; }, 500); // the fade's last frames
        kill(quiet.pid(), SIGSTOP);
        const auto end = Clock::now() + 15s;
        while (!processesOf(site.uid, "zorvapp").empty() && Clock::now() < end) {
            std::this_thread::sleep_for(100ms);
        }
        EXPECT_TRUE(processesOf(site.uid, "zorvapp").empty()) << "still running";
    }
    PtySession s(sshPath, applicant(site.doorPort));
    typeUpToRefTwo(s);
    if (HasFatalFailure()) {
        return;
    }
    kill(s.pid(), SIGKILL);
    const std::string name = waitForInbox("_broken-hangup_ab-ZORV.APP", 10s);
    ASSERT_NE(name, "") << "inbox: " << entries(site.inbox()).size() << " files";
    EXPECT_EQ(readFile(site.inbox() + "/" + name), abToRefOne);
}

// No key for the idle time: the run ends through the program's exit path, the
// applicant is told, and the answers so far are kept, marked as timed out.
// A flood of keys (6 MB, far more than the program holds) counts as input
// only while it comes: the program takes it all at once, and the idle time
// runs from its end, not from when the program would have worked through it.
TEST_F(DoorOverSsh, AnIdleRunEndsAndKeepsItsAnswers) {
    struct Case {
        const char* name;
        std::size_t floodKeys;
    };
    const Case cases[] = {{"no key", 0}, {"after 6 MB of keys", (6 << 20) / 3}};
    std::vector<std::string> filed; // by the cases before
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PtySession s(sshPath, applicant(site.quickIdlePort));
        ASSERT_NO_FATAL_FAILURE(openCourierForm(s));
        s.send("vex\rcd\r");
        ASSERT_TRUE(s.waitFor(
            [](VtScreen& vt) { return vt.cell(24, 12).ch == U'c' && vt.cell(25, 12).ch == U'd'; },
            menuTimeoutMs));
        // Up in the phone field: it stores nothing, and the program takes
        // a few hundred a second.
        std::string flood;
        for (std::size_t i = 0; i < c.floodKeys; ++i)
            flood += "\x1b[A";
        ASSERT_EQ(s.sendFor(flood, menuTimeoutMs), flood.size());
        const auto lastKey = Clock::now();
        ASSERT_TRUE(s.waitFor(closingWait, (idleSeconds + 10) * 1000));
        const auto waited = Clock::now() - lastKey;
        EXPECT_GE(waited, std::chrono::seconds(idleSeconds) - 300ms);
        EXPECT_LE(waited, std::chrono::seconds(idleSeconds) + 5s);
        EXPECT_NE(s.output().find("no input for a while"), std::string::npos);
        EXPECT_NE(s.output().find("your answers so far have reached the group"), std::string::npos);
        // Nobody there: the closing screen too goes after the idle time.
        ASSERT_TRUE(s.waitForExit((idleSeconds + 10) * 1000));
        EXPECT_GE(Clock::now() - lastKey, 2 * std::chrono::seconds(idleSeconds) - 300ms);
        EXPECT_EQ(s.exitStatus(), 128 + SIGTERM);
        const std::string name = waitForInbox("_broken-timeout_cd-ZORV.APP", 5s, filed);
        ASSERT_NE(name, "") << "inbox: " << entries(site.inbox()).size() << " files";
        EXPECT_EQ(readFile(site.inbox() + "/" + name), "zorv application: vex (courier)\r\n"
                                                       "phone number: ");
        filed.push_back(name);
    }
}

// Everything but the program on a terminal is refused: a command, no
// terminal, port forwarding of either kind.
TEST_F(DoorOverSsh, CommandsAndForwardingAreRefused) {
    struct Case {
        const char* what;
        std::vector<std::string> options;
        std::vector<std::string> command;
        int status;
        const char* says;
    };
    const Case cases[] = {
        {"a command", {"-T"}, {"id"}, 1, "no commands"},
        {"a command on a terminal", {"-tt"}, {"/bin/sh"}, 1, "no commands"},
        {"no terminal", {"-T"}, {}, 1, "needs a terminal"},
        {"remote forwarding",
         {"-N", "-o", "ExitOnForwardFailure=yes", "-R", "0:127.0.0.1:9"},
         {},
         255,
         "forwarding failed"},
        {"forwarding to a port",
         {"-W", "127.0.0.1:" + std::to_string(site.doorPort)},
         {},
         255,
         "forwarding failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Command r = ssh(site.sshArguments(site.doorPort, c.options, c.command));
        EXPECT_EQ(r.status, c.status) << r.output;
        EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
    }
    EXPECT_TRUE(entries(site.inbox()).empty());
}

// One session per connection: a second one through a shared connection is
// refused while the first runs the program.
TEST_F(DoorOverSsh, ASecondSessionOnOneConnectionIsRefused) {
    const std::string control = site.dir + "/control";
    const std::vector<std::string> master = site.sshArguments(
        site.doorPort, {"-N", "-o", "ControlMaster=yes", "-o", "ControlPath=" + control});
    const pid_t m = fork();
    if (m == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        std::vector<char*> args{const_cast<char*>(sshPath)};
        for (const std::string& a : master) {
            args.push_back(const_cast<char*>(a.c_str()));
        }
        args.push_back(nullptr);
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        execv(sshPath, args.data());
        _exit(127);
    }
    struct stat st {};
    for (int i = 0; i < 200 && stat(control.c_str(), &st) != 0; ++i) {
        std::this_thread::sleep_for(25ms);
    }
    {
        PtySession::Options first = applicant(site.doorPort);
        first.arguments.insert(first.arguments.begin(), {"-o", "ControlPath=" + control});
        PtySession s(sshPath, first);
        ASSERT_TRUE(s.waitFor(menuDrawn, menuTimeoutMs)) << s.output();
        const Command second =
            ssh(site.sshArguments(site.doorPort, {"-T", "-o", "ControlPath=" + control}, {"id"}));
        // (ssh then falls back to a connection of its own, which the door
        // refuses for the command.)
        EXPECT_NE(second.output.find("Session open refused by peer"), std::string::npos)
            << second.output;
    }
    kill(m, SIGTERM);
    waitpid(m, nullptr, 0);
}

// Connections that have not logged in are held to a few: one past the limit
// is told so and closed at once.
TEST_F(DoorOverSsh, ConnectionsPastTheStartupLimitAreDropped) {
    std::vector<int> waiting;
    for (int i = 0; i < maxStartups; ++i) {
        waiting.push_back(connectTo(site.doorPort));
        ASSERT_GE(waiting.back(), 0);
        EXPECT_TRUE(firstWords(waiting.back()).starts_with("SSH-2.0-"));
    }
    const int past = connectTo(site.doorPort);
    ASSERT_GE(past, 0);
    EXPECT_EQ(firstWords(past), "Exceeded MaxStartups\r\n");
    close(past);
    for (int s : waiting) {
        close(s);
    }
}

// A door killed outright (SIGKILL, as the OOM killer does) cannot file what
// its program wrote: its working directory waits, locked by nobody, and the
// next connection's door files the answers, marked broken-orphaned.
TEST_F(DoorOverSsh, AKilledDoorsAnswersAreFiledByTheNextConnection) {
    ASSERT_TRUE(noDoorsLeft());
    {
        PtySession s(sshPath, applicant(site.doorPort));
        typeUpToRefTwo(s);
        if (HasFatalFailure()) {
            return;
        }
        const std::vector<pid_t> doors = processesOf(site.uid, "zorvapp-door");
        ASSERT_EQ(doors.size(), 1u);
        kill(doors[0], SIGKILL);
        EXPECT_TRUE(s.waitForExit(exitTimeoutMs));
    }
    ASSERT_TRUE(noDoorsLeft());
    EXPECT_EQ(entries(site.spool() + "/work").size(), 1u);
    EXPECT_TRUE(entries(site.inbox()).empty());

    PtySession next(sshPath, applicant(site.doorPort));
    ASSERT_TRUE(next.waitFor(menuDrawn, menuTimeoutMs)) << next.output();
    const std::string name = waitForInbox("_broken-orphaned_ab-ZORV.APP", 5s);
    ASSERT_NE(name, "") << "inbox: " << entries(site.inbox()).size() << " files";
    EXPECT_EQ(readFile(site.inbox() + "/" + name), abToRefOne);
    // Only the new connection's own directory is left.
    EXPECT_EQ(entries(site.spool() + "/work").size(), 1u);
}

// A tmpfs mounted over the inbox, filled to the last byte by a hidden file
// of its own; unmounted when it goes.
class FullInbox {
  public:
    FullInbox() {
        const std::string options = "size=64k,mode=2750,uid=" + std::to_string(site.uid) +
                                    ",gid=" + std::to_string(site.staffGid);
        if (mount("tmpfs", site.inbox().c_str(), "tmpfs", 0, options.c_str()) != 0) {
            why = std::string("no tmpfs can be mounted here: ") + std::strerror(errno);
            return;
        }
        mounted_ = true;
        const int fd = open(filler().c_str(), O_WRONLY | O_CREAT, 0600);
        const std::string block(4096, 'f');
        while (write(fd, block.data(), block.size()) > 0) {
        }
        while (write(fd, "f", 1) > 0) {
        }
        close(fd);
    }
    ~FullInbox() {
        if (mounted_) {
            umount2(site.inbox().c_str(), MNT_DETACH);
        }
    }
    void makeRoom() { unlink(filler().c_str()); }

    std::string why;

  private:
    static std::string filler() { return site.inbox() + "/.filler"; }
    bool mounted_ = false;
};

// The inbox full (on a file system of its own, so the door copies into it):
// the applicant is told the application did not reach the group, the inbox
// gets no file, not even an empty one, and the application stays in work/.
// Once there is room, the next connection files it as it ended: finished.
TEST_F(DoorOverSsh, AnApplicationTheInboxCannotTakeWaitsForTheNextConnection) {
    ASSERT_TRUE(noDoorsLeft());
    FullInbox full;
    if (!full.why.empty()) {
        GTEST_SKIP() << full.why;
    }
    {
        PtySession s(sshPath, applicant(site.doorPort));
        ASSERT_NO_FATAL_FAILURE(openCourierForm(s));
        s.send(kryoAnswers);
        ASSERT_TRUE(closeWithAKey(s, exitTimeoutMs)) << s.screen().screenText();
        EXPECT_EQ(s.exitStatus(), 0);
        EXPECT_NE(s.output().find("did not reach the group"), std::string::npos) << s.output();
        EXPECT_EQ(s.output().find("has reached the group"), std::string::npos) << s.output();
    }
    ASSERT_TRUE(noDoorsLeft());
    EXPECT_EQ(everything(site.inbox()), std::vector<std::string>{".filler"});
    const std::vector<std::string> work = entries(site.spool() + "/work");
    ASSERT_EQ(work.size(), 1u);
    EXPECT_EQ(readFile(site.spool() + "/work/" + work[0] + "/qz-ZORV.APP"), kryoFile);

    full.makeRoom();
    PtySession next(sshPath, applicant(site.doorPort));
    ASSERT_TRUE(next.waitFor(menuDrawn, menuTimeoutMs)) << next.output();
    const std::string name = waitForInbox("_finished_qz-ZORV.APP", 5s);
    ASSERT_NE(name, "");
    expectStaffOnly(site.inbox() + "/" + name, kryoFile);
    EXPECT_EQ(entries(site.spool() + "/work").size(), 1u); // the new connection's
}

// A connection that opens no session (ssh -N) is dropped by sshd.
TEST_F(DoorOverSsh, AConnectionWithoutASessionIsDropped) {
    const auto start = Clock::now();
    const Command held = ssh(site.sshArguments(site.doorPort, {"-N"}));
    const auto took = Clock::now() - start;
    EXPECT_NE(held.status, -1) << "still held after 20 s";
    EXPECT_GE(took, std::chrono::seconds(unusedSeconds) - 500ms);
    EXPECT_LE(took, std::chrono::seconds(unusedSeconds) + 5s);
}

// One address holds a few live connections at most; the next is told so at
// once, and gets in again when one of them has ended.
TEST_F(DoorOverSsh, OneAddressHoldsAFewConnectionsAtMost) {
    ASSERT_TRUE(noDoorsLeft());
    std::vector<std::unique_ptr<PtySession>> open;
    for (int i = 0; i < perSource; ++i) {
        open.push_back(std::make_unique<PtySession>(sshPath, applicant(site.doorPort)));
    }
    for (const auto& s : open) {
        ASSERT_TRUE(s->waitFor(menuDrawn, menuTimeoutMs)) << s->output();
    }
    const Command past = ssh(site.sshArguments(site.doorPort, {"-tt"}));
    EXPECT_EQ(past.status, 1) << past.output;
    EXPECT_NE(past.output.find("3 connections from your address are open already"),
              std::string::npos)
        << past.output;
    EXPECT_EQ(entries(site.spool() + "/work").size(), static_cast<std::size_t>(perSource));

    open.pop_back();
    ASSERT_TRUE(waitUntil(
        [] { return processesOf(site.uid, "zorvapp-door").size() == perSource - 1; }, 20s));
    PtySession again(sshPath, applicant(site.doorPort));
    EXPECT_TRUE(again.waitFor(menuDrawn, menuTimeoutMs)) << again.output();
}

} // namespace
