// zorvapp-door: sshd's ForceCommand (and the login shell) of the one account
// that applicants connect to. Per connection: a private working directory,
// zorvapp run there on the connection's terminal, an idle time-out, and at the
// end every application moved to the inbox under a name of its own, marked
// finished or broken off.
//
// Settings, from the environment (sshd's SetEnv):
//   ZORVAPP_DOOR_SPOOL  the spool directory, holding work/ and inbox/
//                       (default /var/spool/zorvapp)
//   ZORVAPP_DOOR_IDLE   seconds without a key or mouse report before the run
//                       is ended (default 1800)
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <syslog.h>
#include <unistd.h>

#include "door/inbox.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr const char* defaultSpool = "/var/spool/zorvapp";
constexpr long defaultIdleSeconds = 30 * 60;
constexpr int refusedStatus = 1;
constexpr int cannotStartStatus = 127;
constexpr int signalStatusBase = 128;
// How long the program gets to go through its exit path before it is killed.
constexpr milliseconds exitGrace{10000};
constexpr std::size_t connectionLength = 16;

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

bool readSeconds(const char* text, long& seconds) {
    if (text == nullptr || *text == '\0') {
        return true;
    }
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    if (errno != 0 || *end != '\0' || value <= 0 || value > INT_MAX / 1000) {
        return false;
    }
    seconds = value;
    return true;
}

// Lower-case letters and digits from the kernel's random source: the
// connection's name, for its working directory and its inbox names.
std::string randomConnectionName() {
    constexpr std::string_view alphabet = "abcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char bytes[connectionLength];
    std::size_t got = 0;
    while (got < sizeof bytes) {
        const ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return {};
        }
        got += static_cast<std::size_t>(n);
    }
    std::string name;
    for (const unsigned char b : bytes) {
        // 252 of 256 values map evenly; the bias of the rest is negligible
        // for a name that only has to be hard to guess.
        name += alphabet[b % alphabet.size()];
    }
    return name;
}

// Opens (making it when missing) a directory below `parentFd`.
int openDirectory(int parentFd, const char* name, mode_t mode) {
    if (mkdirat(parentFd, name, mode) != 0 && errno != EEXIST) {
        return -1;
    }
    return openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

// The program lives beside the door.
std::string programPath() {
    char self[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) {
        return {};
    }
    std::string path(self, static_cast<std::size_t>(n));
    return path.substr(0, path.rfind('/') + 1) + "zorvapp";
}

// Bytes the program has read so far (its terminal input, once it has
// started): any change means a key or a mouse report arrived.
long long bytesRead(pid_t pid) {
    const std::string path = "/proc/" + std::to_string(pid) + "/io";
    std::FILE* f = std::fopen(path.c_str(), "re");
    if (f == nullptr) {
        return -1;
    }
    long long value = -1;
    char line[128];
    while (std::fgets(line, sizeof line, f) != nullptr) {
        if (std::sscanf(line, "rchar: %lld", &value) == 1) {
            break;
        }
    }
    std::fclose(f);
    return value;
}

bool fileEndsWithTrailer(int dirFd, const char* name) {
    const int fd = openat(dirFd, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    struct stat st {};
    char tail[64];
    ssize_t n = 0;
    if (fstat(fd, &st) == 0) {
        const off_t from = std::max<off_t>(0, st.st_size - static_cast<off_t>(sizeof tail));
        n = pread(fd, tail, sizeof tail, from);
    }
    ::close(fd);
    return n > 0 && door::endsWithTrailer(std::string_view(tail, static_cast<std::size_t>(n)));
}

std::string hostName() {
    char host[256] = {};
    if (gethostname(host, sizeof host - 1) != 0) {
        return "host";
    }
    return host;
}

class Run {
  public:
    Run(pid_t child, long idleSeconds) : child_(child), idle_(idleSeconds * 1000) {}

    // Waits for the program to end, passing on the signals that end the
    // session and ending it after the idle time.
    door::RunEnd wait(const sigset_t& watched) {
        // Checked often enough that the time-out is never much late.
        const milliseconds step = std::clamp(idle_ / 8, milliseconds(50), milliseconds(1000));
        lastInput_ = Clock::now();
        for (;;) {
            int status = 0;
            const pid_t r = waitpid(child_, &status, WNOHANG | WUNTRACED);
            if (r == child_ && WIFSTOPPED(status)) {
                // Nobody at the other end can continue it.
                kill(child_, SIGCONT);
            } else if (r == child_) {
                end_.status =
                    WIFEXITED(status) ? WEXITSTATUS(status) : signalStatusBase + WTERMSIG(status);
                return end_;
            }
            const timespec wait{static_cast<time_t>(step.count() / 1000),
                                static_cast<long>(step.count() % 1000) * 1000000L};
            const int sig = sigtimedwait(&watched, nullptr, &wait);
            if (sig == SIGHUP) {
                // The kernel hangs up only the session leader: the door.
                end_.hangUp = true;
                endWith(SIGHUP);
            } else if (sig == SIGTERM || sig == SIGINT || sig == SIGQUIT) {
                endWith(sig);
            }
            checkIdle();
        }
    }

  private:
    // Asks the program to end through its exit path (a termination signal
    // does that), and kills it if it has not done so in time.
    void endWith(int sig) {
        kill(child_, sig);
        if (!ending_) {
            ending_ = true;
            killAt_ = Clock::now() + exitGrace;
        }
    }

    void checkIdle() {
        const auto now = Clock::now();
        if (ending_) {
            if (now >= killAt_) {
                kill(child_, SIGKILL);
            }
            return;
        }
        const long long read = bytesRead(child_);
        if (read < 0) {
            // Without the kernel's I/O counts (no task I/O accounting, a
            // /proc that hides them) input cannot be seen: rather no
            // time-out than one that ends every run, busy or not.
            if (!blind_) {
                blind_ = true;
                syslog(LOG_WARNING, "no /proc/%d/io: the idle time-out is off", child_);
            }
            return;
        }
        if (read != lastRead_) {
            lastRead_ = read;
            lastInput_ = now;
        } else if (now - lastInput_ >= idle_) {
            end_.timedOut = true;
            endWith(SIGTERM);
        }
    }

    pid_t child_;
    milliseconds idle_;
    door::RunEnd end_;
    bool ending_ = false;
    bool blind_ = false;
    long long lastRead_ = -1;
    Clock::time_point lastInput_;
    Clock::time_point killAt_;
};

// Moves every application out of the working directory, then removes it.
void collect(int workFd, const std::string& connection, int inboxFd, const door::RunEnd& run) {
    const int dirFd = openat(workFd, connection.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) {
        return;
    }
    std::vector<std::string> names;
    if (DIR* dir = fdopendir(dup(dirFd))) {
        while (const dirent* e = readdir(dir)) {
            const std::string_view name = e->d_name;
            if (name != "." && name != "..") {
                names.emplace_back(name);
            }
        }
        closedir(dir);
    }
    const std::string host = hostName();
    for (const std::string& name : names) {
        if (door::isApplicationName(name)) {
            door::InboxEntry entry;
            entry.when = std::time(nullptr);
            entry.host = host;
            entry.connection = connection;
            entry.ending = door::judge(run, fileEndsWithTrailer(dirFd, name.c_str()));
            entry.applicationName = name;
            const std::string used = door::moveIntoInbox(dirFd, name, inboxFd, entry);
            if (used.empty()) {
                syslog(LOG_ERR, "%s: could not move an application to the inbox: %m",
                       connection.c_str());
                continue;
            }
            syslog(LOG_INFO, "%s: %s", connection.c_str(), used.c_str());
        }
        // The program makes nothing else; whatever is left goes.
        unlinkat(dirFd, name.c_str(), 0);
    }
    ::close(dirFd);
    if (unlinkat(workFd, connection.c_str(), AT_REMOVEDIR) != 0) {
        syslog(LOG_ERR, "%s: working directory left behind: %m", connection.c_str());
    }
}

} // namespace

// Started as the account's login shell, sshd passes "-c" and the forced
// command: that command is this door, so the arguments are not read.
int main() {
    openlog("zorvapp-door", LOG_PID, LOG_AUTH);

    const char* asked = std::getenv("SSH_ORIGINAL_COMMAND");
    if (asked != nullptr && *asked != '\0') {
        return refuse("this account runs the application program only; no commands.");
    }
    if (!isatty(STDIN_FILENO)) {
        return refuse("the application program needs a terminal (ssh -t).");
    }
    long idleSeconds = defaultIdleSeconds;
    if (!readSeconds(std::getenv("ZORVAPP_DOOR_IDLE"), idleSeconds)) {
        return refuse("ZORVAPP_DOOR_IDLE is not a number of seconds.");
    }
    const char* spool = std::getenv("ZORVAPP_DOOR_SPOOL");
    if (spool == nullptr || *spool == '\0') {
        spool = defaultSpool;
    }

    const int spoolFd = open(spool, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int workFd = spoolFd < 0 ? -1 : openDirectory(spoolFd, "work", 0700);
    const int inboxFd = spoolFd < 0 ? -1 : openDirectory(spoolFd, "inbox", 0750);
    if (workFd < 0 || inboxFd < 0) {
        syslog(LOG_ERR, "spool %s: %m", spool);
        return refuse("the spool directory cannot be used; try again later.");
    }
    // The working directories and what the program writes: the account's only.
    umask(077);
    std::string connection;
    for (int attempt = 0; attempt < 8 && connection.empty(); ++attempt) {
        connection = randomConnectionName();
        if (!connection.empty() && mkdirat(workFd, connection.c_str(), 0700) != 0) {
            connection.clear();
        }
    }
    if (connection.empty()) {
        syslog(LOG_ERR, "no working directory in %s/work: %m", spool);
        return refuse("no working directory; try again later.");
    }
    const char* from = std::getenv("SSH_CONNECTION");
    syslog(LOG_INFO, "%s: start, from %s", connection.c_str(), from != nullptr ? from : "?");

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
        if (fchdir(openat(workFd, connection.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) != 0) {
            _exit(cannotStartStatus);
        }
        execl(program.c_str(), "zorvapp", static_cast<char*>(nullptr));
        _exit(cannotStartStatus);
    }
    door::RunEnd run;
    if (child < 0) {
        run.status = cannotStartStatus;
    } else {
        run = Run(child, idleSeconds).wait(watched);
    }
    if (run.timedOut) {
        say("\r\nzorvapp-door: no input for a while; the answers so far are kept.\r\n");
    }
    collect(workFd, connection, inboxFd, run);
    syslog(LOG_INFO, "%s: end, status %d%s", connection.c_str(), run.status,
           run.timedOut ? ", idle"
           : run.hangUp ? ", hung up"
                        : "");
    return run.status;
}
