// zorvapp-door: sshd's ForceCommand (and the login shell) of the one account
// that applicants connect to. Per connection: a private working directory,
// zorvapp run there on the connection's terminal, an idle time-out, and at the
// end every application moved to the inbox under a name of its own, marked
// finished or broken off.
//
// Every door first collects the working directories of doors that are gone
// (killed, crashed, a reboot); `zorvapp-door --collect` does only that, for
// the operator's timer.
//
// Settings, from the environment (sshd's SetEnv):
//   ZORVAPP_DOOR_SPOOL       the spool directory, holding work/ and inbox/
//                            (default /var/spool/zorvapp)
//   ZORVAPP_DOOR_IDLE        seconds without a key or mouse report before the
//                            run is ended (default 1800)
//   ZORVAPP_DOOR_RESERVE     free space the spool keeps: no new applicant
//                            below it (default 8M; K, M, G)
//   ZORVAPP_DOOR_PER_SOURCE  live connections from one address (default 3;
//                            0: no limit)
// and where each filed application is mailed, from mail_settings.h.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <syslog.h>
#include <unistd.h>

#include "door/closing_wait.h"
#include "door/descriptor.h"
#include "door/health.h"
#include "door/inbox.h"
#include "door/inbox_reader.h"
#include "door/limits.h"
#include "door/mail_check.h"
#include "door/mail_queue.h"
#include "door/program_wait.h"
#include "door/spool.h"

namespace {

using std::chrono::milliseconds;

constexpr const char* defaultSpool = "/var/spool/zorvapp";
constexpr const char* sshdPath = "/usr/sbin/sshd";
constexpr long defaultIdleSeconds = 30 * 60;
constexpr int refusedStatus = 1;
constexpr int cannotStartStatus = 127;
// The longest the closing screen waits for its key.
constexpr milliseconds closingWaitMax{5 * 60 * 1000};

constexpr const char* usage =
    "Usage: zorvapp-door             (sshd's ForceCommand for the applicants' account)\n"
    "       zorvapp-door --collect   (the operator's timer, as that account)\n"
    "       zorvapp-door --check     (the operator, as root or that account)\n"
    "\n"
    "Runs zorvapp for one SSH connection in a private working directory of\n"
    "<spool>/work and files its XY-ZORV.APP into <spool>/inbox, marked finished or\n"
    "broken off; zorvapp-inbox reads them. --collect files what doors that are\n"
    "gone left behind. --check says whether the host is set up as the door needs\n"
    "it, each fault with its fix. Refuses a command, a connection without a terminal, a spool\n"
    "short of space and too many connections from one address.\n"
    "\n"
    "Environment (SetEnv in sshd's Match block):\n"
    "  ZORVAPP_DOOR_SPOOL       the spool directory (/var/spool/zorvapp)\n"
    "  ZORVAPP_DOOR_IDLE        seconds without input before a run is ended (1800)\n"
    "  ZORVAPP_DOOR_RESERVE     free space the spool keeps: bytes, or a number and\n"
    "                           K, M or G (8M)\n"
    "  ZORVAPP_DOOR_PER_SOURCE  live connections from one address, 0 no limit (3)\n"
    "\n"
    "Mail (/etc/zorvapp-door/mail.conf, NAME=value; the environment overrides):\n"
    "  ZORVAPP_DOOR_MAIL_TO       the group's addresses, separated by commas; each\n"
    "                             application filed is also mailed to them (none)\n"
    "  ZORVAPP_DOOR_SENDMAIL      the MTA's sendmail, run as sendmail -t -oi\n"
    "                             (/usr/sbin/sendmail)\n"
    "  ZORVAPP_DOOR_MAIL_TIMEOUT  seconds a handoff may take (60); one that fails\n"
    "                             waits in <spool>/mail for the next collection\n"
    "\n"
    "See zorvapp-door(8) and docs/door.md.\n";

void say(const char* text) {
    [[maybe_unused]] ssize_t ignored = ::write(STDERR_FILENO, text, std::strlen(text));
}

// Refuses the connection with a line the applicant sees.
int refuse(const char* why) {
    say("zorvapp-door: ");
    say(why);
    say("\r\n");
    syslog(LOG_NOTICE, "refused: %s", why);
    return refusedStatus;
}

// This door's own path, as the account's shell and sshd's ForceCommand name it.
std::string selfPath() {
    char self[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    return n > 0 ? std::string(self, static_cast<std::size_t>(n)) : std::string();
}

// The program lives beside the door (in the build tree), or where it is
// installed from the door's own directory (bin/ beside sbin/, whatever the
// prefix).
std::string programPath() {
    const std::string path = selfPath();
    if (path.empty()) {
        return {};
    }
    const std::string directory = path.substr(0, path.rfind('/') + 1);
    std::string beside = directory + "zorvapp";
    if (access(beside.c_str(), X_OK) == 0) {
        return beside;
    }
    return directory + ZORVAPP_PROGRAM_FROM_DOOR;
}

std::string hostName() {
    char host[256] = {};
    if (gethostname(host, sizeof host - 1) != 0) {
        return "host";
    }
    return host;
}

// The spool's directories, open.
struct Spool {
    const char* path = defaultSpool;
    door::Descriptor fd;
    door::Descriptor work;
    door::Descriptor inbox;
};

// Opens (making it when missing) a directory below `parentFd`.
int openDirectory(int parentFd, const char* name, mode_t mode) {
    if (mkdirat(parentFd, name, mode) != 0 && errno != EEXIST) {
        return -1;
    }
    return openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

// Opens the spool of ZORVAPP_DOOR_SPOOL; `make` makes work/ and inbox/ when
// missing (a door does; the operator's collection, perhaps run as root,
// leaves that to the doors).
bool openSpool(bool make, Spool& spool) {
    const char* path = std::getenv("ZORVAPP_DOOR_SPOOL");
    if (path != nullptr && *path != '\0') {
        spool.path = path;
    }
    spool.fd.reset(open(spool.path, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!spool.fd.valid()) {
        return false;
    }
    if (make) {
        spool.work.reset(openDirectory(spool.fd.get(), "work", 0700));
        spool.inbox.reset(openDirectory(spool.fd.get(), "inbox", 0750));
    } else {
        spool.work.reset(openat(spool.fd.get(), "work", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        spool.inbox.reset(openat(spool.fd.get(), "inbox", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    }
    return spool.work.valid() && spool.inbox.valid();
}

// zorvapp-door --collect: the working directories of doors that are gone,
// into the inbox. Status 1 when something could not be filed.
int collectOnly() {
    Spool spool;
    if (!openSpool(false, spool)) {
        std::fprintf(stderr, "zorvapp-door: spool %s: %s\n", spool.path, std::strerror(errno));
        return refusedStatus;
    }
    umask(077);
    const std::string host = hostName();
    door::Collected c = door::collectOrphans(spool.work.get(), spool.inbox.get(), host);
    // Those of doors collected before (by a door of an older version, say).
    c.stale += door::removeStaleCopies(spool.work.get(), spool.inbox.get());
    if (c.directories + c.moved + c.left + c.empty > 0) {
        std::printf("zorvapp-door: %d working directories collected, %d applications filed, %d "
                    "left in work/, %d empty\n",
                    c.directories, c.moved, c.left, c.empty);
    }
    if (c.stale > 0) {
        std::printf("zorvapp-door: %d unfinished copies removed from inbox/\n", c.stale);
    }
    const door::Mailed m = door::mailFiled(spool.fd.get(), spool.inbox.get(), c.filed, host, true);
    if (m.mailed + m.waiting > 0) {
        std::printf("zorvapp-door: %d applications mailed, %d waiting (not mailed)%s%s\n", m.mailed,
                    m.waiting, m.why.empty() ? "" : ": ", m.why.c_str());
    }
    return c.complete() && m.waiting == 0 ? 0 : refusedStatus;
}

// What `sshd -T` says it applies to a connection of `account`; false (with
// sshd's words in `settings`) when it could not say.
bool sshSettings(const std::string& account, std::string& settings) {
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) {
        settings = std::strerror(errno);
        return false;
    }
    door::Descriptor reading(out[0]);
    door::Descriptor writing(out[1]);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, writing.get(), STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, writing.get(), STDERR_FILENO);
    const std::string connection =
        "user=" + account + ",host=localhost,addr=127.0.0.1,laddr=127.0.0.1,lport=22";
    const char* argv[] = {sshdPath, "-T", "-C", connection.c_str(), nullptr};
    pid_t pid = -1;
    const int failed =
        posix_spawn(&pid, sshdPath, &actions, nullptr, const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    writing.reset();
    if (failed != 0) {
        settings = std::string(sshdPath) + ": " + std::strerror(failed);
        return false;
    }
    char buffer[4096];
    for (ssize_t n; (n = read(reading.get(), buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno != EINTR) {
            break;
        }
        settings.append(buffer, static_cast<std::size_t>(std::max<ssize_t>(n, 0)));
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// zorvapp-door --check: each finding on a line, status 1 on any fault.
int checkOnly() {
    door::Layout layout;
    if (const std::string self = selfPath(); !self.empty()) {
        layout.door = self;
    }
    std::string settings;
    const bool known = sshSettings(layout.account, settings);
    // The spool and reserve the doors are given, else this environment's.
    const char* spoolSet = std::getenv("ZORVAPP_DOOR_SPOOL");
    const char* reserveSet = std::getenv("ZORVAPP_DOOR_RESERVE");
    std::string spool = known ? door::settingFrom(settings, "ZORVAPP_DOOR_SPOOL") : "";
    std::string reserve = known ? door::settingFrom(settings, "ZORVAPP_DOOR_RESERVE") : "";
    layout.spool = !spool.empty()                             ? spool
                   : spoolSet != nullptr && *spoolSet != '\0' ? spoolSet
                                                              : defaultSpool;
    layout.reserve = door::defaultReserveBytes;
    door::readSize(!reserve.empty() ? reserve.c_str() : reserveSet, layout.reserve);

    door::Findings findings;
    door::checkAccount(layout, findings);
    door::checkKeys(layout, findings);
    door::checkSpool(layout, findings);
    if (known) {
        door::checkSshSettings(settings, layout, findings);
    } else if (geteuid() != 0) {
        findings.unchecked("sshd's settings for " + layout.account +
                           ": not checked (sshd -T reads the host keys: run as root)");
    } else {
        const std::string said = settings.substr(0, settings.find('\n'));
        findings.fault("sshd -T: " + said, "sshd -t names the fault in its configuration");
    }
    door::checkCollection("", findings);
    door::checkMail(door::readMailSettings(), layout.spool, findings);
    for (const door::Finding& f : findings.lines) {
        std::printf("%s\n", door::shownFinding(f).c_str());
    }
    return findings.faulty() ? refusedStatus : 0;
}

// What sshd's SetEnv tells the door.
struct Settings {
    long idleSeconds = defaultIdleSeconds;
    std::uint64_t reserve = door::defaultReserveBytes;
    long perSource = door::defaultPerSource;
};

// Why the connection is refused before anything is read (a command, no
// terminal, a setting that is not valid), or nullptr.
const char* refusalOf(Settings& settings) {
    const char* asked = std::getenv("SSH_ORIGINAL_COMMAND");
    if (asked != nullptr && *asked != '\0') {
        return "this account runs the application program only; no commands.";
    }
    if (!isatty(STDIN_FILENO)) {
        return "the application program needs a terminal (ssh -t).";
    }
    if (!door::readSeconds(std::getenv("ZORVAPP_DOOR_IDLE"), settings.idleSeconds)) {
        return "ZORVAPP_DOOR_IDLE is not a number of seconds.";
    }
    if (!door::readSize(std::getenv("ZORVAPP_DOOR_RESERVE"), settings.reserve)) {
        return "ZORVAPP_DOOR_RESERVE is not a size (bytes, or a number and K, M or G).";
    }
    if (!door::readCount(std::getenv("ZORVAPP_DOOR_PER_SOURCE"), settings.perSource)) {
        return "ZORVAPP_DOOR_PER_SOURCE is not a number.";
    }
    return nullptr;
}

// Whether `source` has more live connections than it may, this one counted.
// Counted with this connection's own directory in place, so that of several
// arriving at once the last always sees the others.
bool tooManyFrom(const Spool& spool, const std::string& source, long perSource) {
    if (perSource <= 0 || source.empty()) {
        return false;
    }
    const int live = door::liveFrom(spool.work.get(), source);
    if (live <= perSource) {
        return false;
    }
    syslog(LOG_NOTICE, "refused: %d connections from %s", live, source.c_str());
    const std::string line = "zorvapp-door: " + std::to_string(perSource) +
                             " connections from your address are open already; finish one of "
                             "them first.\r\n";
    say(line.c_str());
    return true;
}

// Runs the program in the working directory on the connection's terminal
// until it ends, the session ends or the idle time runs out.
door::RunEnd runProgram(const door::WorkingDirectory& directory, long idleSeconds) {
    // The signals that end a session are taken in turn by the wait loop.
    sigset_t watched;
    sigemptyset(&watched);
    for (const int sig : {SIGCHLD, SIGHUP, SIGTERM, SIGINT, SIGQUIT}) {
        sigaddset(&watched, sig);
    }
    sigset_t previous;
    sigprocmask(SIG_BLOCK, &watched, &previous);

    const std::string program = programPath();
    const pid_t child = fork();
    if (child == 0) {
        sigprocmask(SIG_SETMASK, &previous, nullptr);
        umask(077);
        // The program holds the lock too: a door killed before its program
        // has written the last answers leaves its directory to nobody yet.
        if (fchdir(directory.dir.get()) != 0 || fcntl(directory.lock.get(), F_SETFD, 0) != 0) {
            _exit(cannotStartStatus);
        }
        execl(program.c_str(), "zorvapp", static_cast<char*>(nullptr));
        _exit(cannotStartStatus);
    }
    door::RunEnd run;
    if (child < 0) {
        run.status = cannotStartStatus;
    } else {
        run = door::waitForProgram(child, idleSeconds, watched);
    }
    if (run.timedOut) {
        say("\r\nzorvapp-door: no input for a while; the answers so far are kept.\r\n");
    }
    return run;
}

// Files the connection's applications into the inbox and tells the applicant
// when one did not get there.
door::Collected fileApplications(const Spool& spool, door::WorkingDirectory& directory,
                                 const door::RunEnd& run, const std::string& host) {
    door::recordRunEnd(directory, run);
    door::Collected filed =
        door::collectOwn(spool.work.get(), directory, spool.inbox.get(), run, host);
    if (filed.left > 0) {
        say("\r\nzorvapp-door: your application did not reach the group: the server could not "
            "file it. It is kept here and goes to them once that is mended.\r\n");
    } else if (filed.empty > 0) {
        say("\r\nzorvapp-door: your application did not reach the group: the server could not "
            "store it. Please apply again later.\r\n");
    }
    return filed;
}

// What became of the run's answers, for the line under the closing screen;
// empty when there were none, or when the applicant has been told already.
std::string closingLine(const door::Collected& filed) {
    if (filed.filed.empty() || !filed.complete()) {
        return {};
    }
    const bool finished = std::all_of(filed.filed.begin(), filed.filed.end(), [](const auto& name) {
        door::InboxItem item;
        return door::parseInboxName(name, item) && item.mark == "finished";
    });
    return finished ? "zorvapp-door: your application has reached the group."
                    : "zorvapp-door: your answers so far have reached the group.";
}

// The applicant's SSH client closes its window when the session ends: the
// closing screen stays until a key, the idle time (at most five minutes), or
// the connection going.
void holdClosingScreen(const door::Collected& filed, long idleSeconds) {
    sigset_t ending;
    sigemptyset(&ending);
    for (const int sig : {SIGHUP, SIGTERM, SIGINT, SIGQUIT}) {
        sigaddset(&ending, sig);
    }
    const milliseconds limit =
        std::min<milliseconds>(std::chrono::seconds(idleSeconds), closingWaitMax);
    door::waitForKey(STDIN_FILENO, closingLine(filed), limit, ending);
}

// One applicant's connection: refusals, the spool and its reserve, the
// working directory, the run, the filing.
int serve() {
    Settings settings;
    if (const char* why = refusalOf(settings)) {
        return refuse(why);
    }
    Spool spool;
    if (!openSpool(true, spool)) {
        syslog(LOG_ERR, "spool %s: %s", spool.path, std::strerror(errno));
        return refuse("the spool directory cannot be used; try again later.");
    }
    // The working directories and what the program writes: the account's only.
    umask(077);
    const std::string host = hostName();
    // Mailed with this connection's own, once its applicant has gone.
    const door::Collected orphans = door::collectOrphans(spool.work.get(), spool.inbox.get(), host);
    door::mailFiled(spool.fd.get(), spool.inbox.get(), orphans.filed, host, false);

    if (const std::string why = door::belowReserve(spool.fd.get(), settings.reserve);
        !why.empty()) {
        syslog(LOG_WARNING, "refused: spool %s is short of space: %s", spool.path, why.c_str());
        say("zorvapp-door: the server has no room for applications just now; please try again "
            "later.\r\n");
        return refusedStatus;
    }
    const std::string source = door::sourceAddress();
    door::WorkingDirectory directory;
    if (!door::makeWorkingDirectory(spool.work.get(), source, directory)) {
        syslog(LOG_ERR, "no working directory in %s/work: %s", spool.path, std::strerror(errno));
        return refuse("no working directory; try again later.");
    }
    const char* from = std::getenv("SSH_CONNECTION");
    syslog(LOG_INFO, "%s: start, from %s", directory.name.c_str(), from != nullptr ? from : "?");
    if (tooManyFrom(spool, source, settings.perSource)) {
        door::collectOwn(spool.work.get(), directory, spool.inbox.get(), door::RunEnd{}, host);
        return refusedStatus;
    }

    const door::RunEnd run = runProgram(directory, settings.idleSeconds);
    const std::string name = directory.name;
    const door::Collected filed = fileApplications(spool, directory, run, host);
    // Waiting to be mailed from the moment they are filed: a door killed at
    // the closing screen leaves them to the next collection.
    door::mailFiled(spool.fd.get(), spool.inbox.get(), filed.filed, host, false);
    if (!run.hangUp) {
        holdClosingScreen(filed, settings.idleSeconds);
    }
    door::mailFiled(spool.fd.get(), spool.inbox.get(), {}, host, true);
    syslog(LOG_INFO, "%s: end, status %d%s", name.c_str(), run.status,
           run.timedOut ? ", idle"
           : run.hangUp ? ", hung up"
                        : "");
    return run.status;
}

} // namespace

// Started as the account's login shell, sshd passes "-c" and the forced
// command: that command is this door, so those arguments are not read.
int main(int argc, char** argv) {
    openlog("zorvapp-door", LOG_PID, LOG_AUTH);
    if (argc == 2 && std::string_view(argv[1]) == "--collect") {
        return collectOnly();
    }
    if (argc == 2 && std::string_view(argv[1]) == "--check") {
        return checkOnly();
    }
    // Only the operator can start it so: sshd always passes "-c" first.
    if (argc == 2 && std::string_view(argv[1]) == "--help") {
        std::fputs(usage, stdout);
        return 0;
    }
    return serve();
}
