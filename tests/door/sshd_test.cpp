// The door behind a real sshd: a throwaway applicant account whose login
// shell and ForceCommand are zorvapp-door, sshd on 127.0.0.1 with the
// settings of docs/door.md (values shrunk where the test has to wait for
// them), applicants connecting with ssh -tt on pseudo-terminals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/terminal/pty_session.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr const char* sshdPath = "/usr/sbin/sshd";
constexpr const char* sshPath = "/usr/bin/ssh";
constexpr int menuTimeoutMs = 20000; // both fades, under sanitizers on a busy machine
constexpr int exitTimeoutMs = 30000;
constexpr int idleSeconds = 5; // the idle port's time-out
constexpr int maxStartups = 4; // unauthenticated connections sshd lets wait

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

struct Command {
    int status = -1;    // exit status, -1 when killed or timed out
    std::string output; // standard output and error together
};

// Runs a command with no input, both outputs read, killed after `timeoutMs`.
Command run(const std::vector<std::string>& argv, int timeoutMs = 20000) {
    Command result;
    int out[2];
    if (pipe(out) != 0) {
        return result;
    }
    const pid_t child = fork();
    if (child == 0) {
        const int null = open("/dev/null", O_RDONLY);
        dup2(null, 0);
        dup2(out[1], 1);
        dup2(out[1], 2);
        close(out[0]);
        std::vector<char*> args;
        for (const std::string& a : argv) {
            args.push_back(const_cast<char*>(a.c_str()));
        }
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    close(out[1]);
    fcntl(out[0], F_SETFL, O_NONBLOCK);
    // Ends with the command, not with the end of its output: an ssh that
    // hands its outputs to a shared connection leaves them open there.
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    int status = 0;
    bool exited = false;
    char buffer[4096];
    while (!exited) {
        exited = waitpid(child, &status, WNOHANG) == child;
        if (!exited && Clock::now() >= end) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            break;
        }
        pollfd p{out[0], POLLIN, 0};
        poll(&p, 1, exited ? 0 : 20);
        for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) {
            result.output.append(buffer, static_cast<std::size_t>(n));
        }
    }
    close(out[0]);
    result.status = exited && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeFile(const std::string& path, const std::string& content, mode_t mode) {
    std::ofstream(path, std::ios::binary) << content;
    chmod(path.c_str(), mode);
}

std::vector<std::string> entries(const std::string& path) {
    std::vector<std::string> names;
    if (DIR* d = opendir(path.c_str())) {
        while (const dirent* e = readdir(d)) {
            if (e->d_name[0] != '.') {
                names.emplace_back(e->d_name);
            }
        }
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

int freePort() {
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof a;
    bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &length);
    close(s);
    return ntohs(a.sin_port);
}

// A connection to sshd's port; -1 when nothing listens there.
int connectTo(int port) {
    const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    if (connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(s);
        return -1;
    }
    return s;
}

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

bool menuUp(VtScreen& vt) {
    return rowHas(vt, 8, "(artist             )") && rowHas(vt, 11, "(quit               )");
}

bool courierFormUp(VtScreen& vt) {
    return rowHas(vt, 9, "(courier application):");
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

// The pids of the account's processes named `name`.
std::vector<pid_t> processesOf(uid_t uid, const std::string& name) {
    std::vector<pid_t> pids;
    for (const std::string& entry : entries("/proc")) {
        if (entry.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        struct stat st {};
        if (stat(("/proc/" + entry).c_str(), &st) != 0 || st.st_uid != uid) {
            continue;
        }
        std::string comm = readFile("/proc/" + entry + "/comm");
        if (comm == name + "\n") {
            pids.push_back(std::stoi(entry));
        }
    }
    return pids;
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
struct Site {
    std::string skip; // why the tests cannot run here
    std::string dir;
    std::string user;
    uid_t uid = 0;
    std::string limitsFile;
    int doorPort = 0;
    int idlePort = 0;
    pid_t sshd = -1;

    std::string spool() const { return dir + "/spool"; }
    std::string inbox() const { return dir + "/spool/inbox"; }
    std::string key() const { return dir + "/applicant"; }
    std::string rcMarker() const { return dir + "/user-rc-ran"; }
};

Site site;

std::string sshdConfig() {
    const std::string& d = site.dir;
    const std::string door = d + "/bin/zorvapp-door";
    std::string c;
    c += "ListenAddress 127.0.0.1:" + std::to_string(site.doorPort) + "\n";
    c += "ListenAddress 127.0.0.1:" + std::to_string(site.idlePort) + "\n";
    c += "HostKey " + d + "/host_key\n";
    c += "PidFile none\n";
    c += "UsePAM yes\n";
    c += "PasswordAuthentication no\nKbdInteractiveAuthentication no\n";
    c += "PrintMotd no\nPrintLastLog no\n";
    c += "AllowUsers " + site.user + "\n";
    c += "MaxStartups " + std::to_string(maxStartups) + "\n";
    c += "LoginGraceTime 20\n";
    // sshd takes the first value of each setting, so the idle port's block,
    // which only shortens the time-out, comes first and is complete.
    const std::string body = "  ForceCommand " + door + "\n" +
                             "  PermitTTY yes\n"
                             "  DisableForwarding yes\n"
                             "  PermitUserRC no\n"
                             "  MaxSessions 1\n"
                             "  ClientAliveInterval 1\n"
                             "  ClientAliveCountMax 2\n"
                             "  AuthenticationMethods publickey\n";
    c += "Match User " + site.user + " LocalPort " + std::to_string(site.idlePort) + "\n";
    c += "  SetEnv ZORVAPP_DOOR_SPOOL=" + site.spool() +
         " ZORVAPP_DOOR_IDLE=" + std::to_string(idleSeconds) + " LANG=C.UTF-8\n";
    c += body;
    c += "Match User " + site.user + "\n";
    c += "  SetEnv ZORVAPP_DOOR_SPOOL=" + site.spool() + " ZORVAPP_DOOR_IDLE=300 LANG=C.UTF-8\n";
    c += body;
    return c;
}

std::string setUpSite() {
    if (geteuid() != 0) {
        return "needs root: sshd has to switch to a throwaway applicant account";
    }
    if (access(sshdPath, X_OK) != 0 || access(sshPath, X_OK) != 0) {
        return "openssh-server or openssh-client is not installed (make test installs them as "
               "root)";
    }
    // Under /run: sshd's strict modes refuse a home below the sticky /tmp.
    char dir[] = "/run/zorvdoor-XXXXXX";
    if (mkdtemp(dir) == nullptr) {
        return std::string("no directory under /run: ") + std::strerror(errno);
    }
    site.dir = dir;
    chmod(dir, 0755);
    mkdir("/run/sshd", 0755); // sshd's privilege separation directory
    const std::string& d = site.dir;
    mkdir((d + "/bin").c_str(), 0755);
    for (const auto& [from, name] :
         {std::pair{ZORVAPP_PATH, "zorvapp"}, std::pair{ZORVAPP_DOOR_PATH, "zorvapp-door"}}) {
        writeFile(d + "/bin/" + name, readFile(from), 0755);
    }
    site.user = "zorvdoor" + std::to_string(getpid() % 100000);
    Command add = run({"/usr/sbin/useradd", "-M", "-U", "-d", d + "/home", "-s",
                       d + "/bin/zorvapp-door", site.user});
    if (add.status != 0) {
        return "useradd failed: " + add.output;
    }
    const passwd* pw = getpwnam(site.user.c_str());
    if (pw == nullptr) {
        return "the new account is not found";
    }
    site.uid = pw->pw_uid;
    for (const char* key : {"host_key", "applicant"}) {
        Command k =
            run({"/usr/bin/ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-f", d + "/" + key});
        if (k.status != 0) {
            return "ssh-keygen failed: " + k.output;
        }
    }
    // The published key, and a user rc that sshd must not run.
    mkdir((d + "/home").c_str(), 0755);
    mkdir((d + "/home/.ssh").c_str(), 0700);
    writeFile(d + "/home/.ssh/authorized_keys", "restrict,pty " + readFile(site.key() + ".pub"),
              0600);
    writeFile(d + "/home/.ssh/rc", "touch " + site.rcMarker() + "\n", 0755);
    mkdir(site.spool().c_str(), 0750);
    for (const std::string& path : {d + "/home", d + "/home/.ssh", d + "/home/.ssh/authorized_keys",
                                    d + "/home/.ssh/rc", site.spool()}) {
        chown(path.c_str(), site.uid, pw->pw_gid);
    }
    // The account's limits through pam_limits. Sanitizer builds reserve
    // terabytes of address space, so they get no address-space limit.
    site.limitsFile = "/etc/security/limits.d/" + site.user + ".conf";
    std::string limits = site.user + " hard nproc 200\n" + site.user + " hard cpu 10\n";
    if (!sanitized) {
        limits += site.user + " hard as 524288\n";
    }
    writeFile(site.limitsFile, limits, 0644);

    site.doorPort = freePort();
    site.idlePort = freePort();
    writeFile(d + "/sshd_config", sshdConfig(), 0600);
    Command check = run({sshdPath, "-t", "-f", d + "/sshd_config"});
    if (check.status != 0) {
        return "sshd refuses the configuration: " + check.output;
    }
    site.sshd = fork();
    if (site.sshd == 0) {
        // sshd goes when the test goes, whatever ends it.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        const int log = open((d + "/sshd.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(log, 1);
        dup2(log, 2);
        execl(sshdPath, sshdPath, "-D", "-e", "-f", (d + "/sshd_config").c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    return {};
}

void tearDownSite() {
    if (site.sshd > 0) {
        kill(site.sshd, SIGTERM);
        for (int i = 0; i < 50 && waitpid(site.sshd, nullptr, WNOHANG) == 0; ++i) {
            std::this_thread::sleep_for(20ms);
        }
        kill(site.sshd, SIGKILL);
        waitpid(site.sshd, nullptr, 0);
        site.sshd = -1;
    }
    if (!site.limitsFile.empty()) {
        unlink(site.limitsFile.c_str());
    }
    if (site.uid != 0) {
        // Doors still ending after their clients went; whatever the account
        // still runs after that was left by a failed test, and goes with it.
        for (int i = 0; i < 100 && !processesOf(site.uid, "zorvapp-door").empty(); ++i) {
            std::this_thread::sleep_for(50ms);
        }
        for (const char* name : {"zorvapp-door", "zorvapp", "sshd"}) {
            for (const pid_t pid : processesOf(site.uid, name)) {
                kill(pid, SIGKILL);
            }
        }
        run({"/usr/sbin/userdel", "-f", site.user});
    }
    if (!site.dir.empty()) {
        run({"/bin/rm", "-rf", site.dir});
    }
}

std::vector<std::string> sshArguments(int port, std::vector<std::string> options,
                                      std::vector<std::string> command = {}) {
    std::vector<std::string> args = {"-F", "/dev/null",
                                     "-i", site.key(),
                                     "-p", std::to_string(port),
                                     "-o", "IdentitiesOnly=yes",
                                     "-o", "BatchMode=yes",
                                     "-o", "StrictHostKeyChecking=no",
                                     "-o", "UserKnownHostsFile=/dev/null",
                                     "-o", "LogLevel=ERROR"};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back(site.user + "@127.0.0.1");
    args.insert(args.end(), command.begin(), command.end());
    return args;
}

PtySession::Options applicant(int port) {
    PtySession::Options o;
    o.environment = {{"TERM", "xterm-256color"}};
    o.arguments = sshArguments(port, {"-tt"});
    return o;
}

Command ssh(std::vector<std::string> args) {
    args.insert(args.begin(), sshPath);
    return run(args);
}

// Waits for the inbox to hold a name ending in `suffix`; its name or empty.
std::string waitForInbox(const std::string& suffix, std::chrono::milliseconds limit) {
    const auto end = Clock::now() + limit;
    while (Clock::now() < end) {
        for (const std::string& name : entries(site.inbox())) {
            if (name.ends_with(suffix)) {
                return name;
            }
        }
        std::this_thread::sleep_for(50ms);
    }
    return {};
}

class DoorOverSsh : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        site.skip = setUpSite();
        if (!site.skip.empty()) {
            return;
        }
        // Both ports take connections once sshd is up.
        const auto end = Clock::now() + 10s;
        for (int port : {site.doorPort, site.idlePort}) {
            int s;
            while ((s = connectTo(port)) < 0 && Clock::now() < end) {
                std::this_thread::sleep_for(20ms);
            }
            if (s < 0) {
                site.skip = "sshd did not start: " + readFile(site.dir + "/sshd.log");
                return;
            }
            close(s);
        }
    }
    static void TearDownTestSuite() { tearDownSite(); }

    void SetUp() override {
        if (!site.skip.empty()) {
            GTEST_SKIP() << site.skip;
        }
        for (const std::string& name : entries(site.inbox())) {
            unlink((site.inbox() + "/" + name).c_str());
        }
    }
    void TearDown() override {
        if (HasFailure()) {
            std::printf("sshd log:\n%s\n", readFile(site.dir + "/sshd.log").c_str());
        }
    }
};

const std::string kryoFile = "zorv application: kryo (courier)\r\n"
                             "phone number: 3035550187\r\n"
                             "user refs[001]: ref one\r\n"
                             "         [002]: ref two\r\n"
                             "internet address: kryo@zorv\r\n"
                             "experience: \r\n"
                             "affilliations: \r\n"
                             "closing: see you\r\n"
                             "line a\r\n"
                             "line b\r\n"
                             "\r\n\r\n\r\n\r\n"
                             "---> code plimb zorv productions <---\r\n";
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
    ASSERT_TRUE(bothShow(a, b, menuUp, menuTimeoutMs)) << a.output() << "\n" << b.output();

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
    a.send(
        "kryo\rqz\r3035550187\rref one\rref two\rkryo@zorv\r\r\rsee you\rline a\rline b\r\r\r\r\r");
    b.send(
        "vex\rqz\r2125550100\rref three\rref four\rvex@zorv\rdemos\rnone\rbye\rline c\r\r\r\r\r\r");
    ASSERT_TRUE(bothExit(a, b, exitTimeoutMs)) << a.screen().screenText() << "\n"
                                               << b.screen().screenText();
    EXPECT_EQ(a.exitStatus(), 0);
    EXPECT_EQ(b.exitStatus(), 0);

    ASSERT_NE(waitForInbox("_finished_qz-ZORV.APP", 5s), "");
    std::this_thread::sleep_for(200ms);
    const std::vector<std::string> inbox = entries(site.inbox());
    ASSERT_EQ(inbox.size(), 2u);
    std::set<std::string> contents;
    for (const std::string& name : inbox) {
        EXPECT_TRUE(name.ends_with("_finished_qz-ZORV.APP")) << name;
        contents.insert(readFile(site.inbox() + "/" + name));
    }
    EXPECT_EQ(contents, (std::set<std::string>{kryoFile, vexFile}));
    EXPECT_TRUE(entries(site.spool() + "/work").empty());
    EXPECT_NE(access(site.rcMarker().c_str(), F_OK), 0) << "sshd ran the user's rc";
}

// A connection that goes quiet on a still screen is dropped by sshd's client
// alive checks, and the door ends with it; a client gone mid-form leaves the
// answers finished so far in the inbox, marked as broken off by a hang-up.
TEST_F(DoorOverSsh, ADroppedConnectionLeavesTheAnswersMarkedBrokenOff) {
    {
        PtySession quiet(sshPath, applicant(site.doorPort));
        ASSERT_TRUE(quiet.waitFor(menuUp, menuTimeoutMs)) << quiet.output();
        quiet.waitFor([](VtScreen&) { return false; }, 500); // the fade's last frames
        kill(quiet.pid(), SIGSTOP);
        const auto end = Clock::now() + 15s;
        while (!processesOf(site.uid, "zorvapp").empty() && Clock::now() < end) {
            std::this_thread::sleep_for(100ms);
        }
        EXPECT_TRUE(processesOf(site.uid, "zorvapp").empty()) << "still running";
    }
    PtySession s(sshPath, applicant(site.doorPort));
    ASSERT_TRUE(s.waitFor(menuUp, menuTimeoutMs)) << s.output();
    s.send("\x1b[B\x1b[B\r");
    ASSERT_TRUE(s.waitFor(courierFormUp, menuTimeoutMs));
    s.send("kryo\rab\r3035550187\rref one\r");
    ASSERT_TRUE(s.waitFor([](VtScreen& vt) { return rowHas(vt, 11, "ref one"); }, menuTimeoutMs))
        << s.screen().screenText();
    s.waitFor([](VtScreen&) { return false; }, 300);
    kill(s.pid(), SIGKILL);
    const std::string name = waitForInbox("_broken-hangup_ab-ZORV.APP", 10s);
    ASSERT_NE(name, "") << "inbox: " << entries(site.inbox()).size() << " files";
    EXPECT_EQ(readFile(site.inbox() + "/" + name), "zorv application: kryo (courier)\r\n"
                                                   "phone number: 3035550187\r\n"
                                                   "user refs[001]: ref one\r\n"
                                                   "         [002]: ");
}

// No key for the idle time: the run ends through the program's exit path, the
// applicant is told, and the answers so far are kept, marked as timed out.
TEST_F(DoorOverSsh, AnIdleRunEndsAndKeepsItsAnswers) {
    PtySession s(sshPath, applicant(site.idlePort));
    ASSERT_TRUE(s.waitFor(menuUp, menuTimeoutMs)) << s.output();
    s.send("\x1b[B\x1b[B\r");
    ASSERT_TRUE(s.waitFor(courierFormUp, menuTimeoutMs));
    s.send("vex\rcd\r");
    ASSERT_TRUE(s.waitFor(
        [](VtScreen& vt) { return vt.cell(24, 12).ch == U'c' && vt.cell(25, 12).ch == U'd'; },
        menuTimeoutMs));
    const auto lastKey = Clock::now();
    ASSERT_TRUE(s.waitForExit((idleSeconds + 10) * 1000));
    const auto waited = Clock::now() - lastKey;
    EXPECT_GE(waited, std::chrono::seconds(idleSeconds) - 300ms);
    EXPECT_LE(waited, std::chrono::seconds(idleSeconds) + 5s);
    EXPECT_EQ(s.exitStatus(), 128 + SIGTERM);
    EXPECT_NE(s.output().find("no input for a while"), std::string::npos);
    const std::string name = waitForInbox("_broken-timeout_cd-ZORV.APP", 5s);
    ASSERT_NE(name, "") << "inbox: " << entries(site.inbox()).size() << " files";
    EXPECT_EQ(readFile(site.inbox() + "/" + name), "zorv application: vex (courier)\r\n"
                                                   "phone number: ");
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
        const Command r = ssh(sshArguments(site.doorPort, c.options, c.command));
        EXPECT_EQ(r.status, c.status) << r.output;
        EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
    }
    EXPECT_TRUE(entries(site.inbox()).empty());
}

// One session per connection: a second one through a shared connection is
// refused while the first runs the program.
TEST_F(DoorOverSsh, ASecondSessionOnOneConnectionIsRefused) {
    const std::string control = site.dir + "/control";
    const std::vector<std::string> master = sshArguments(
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
        ASSERT_TRUE(s.waitFor(menuUp, menuTimeoutMs)) << s.output();
        const Command second =
            ssh(sshArguments(site.doorPort, {"-T", "-o", "ControlPath=" + control}, {"id"}));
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

} // namespace
