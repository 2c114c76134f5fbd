/*
 * Sets up a private sshd on the loopback address, with a throwaway account whose login runs the
 * door, and takes it all down again. Site::setUp makes a directory, group, account, keys and
 * spool, then startSshd writes the configuration and forks sshd; both return an empty string on
 * success and otherwise the reason. tearDown goes by the members that setUp filled in, so it also
 * clears up after a setUp that stopped half way. The free functions run commands, read files, look
 * through /proc and wait on conditions, for the site and its tests alike.
 */
#include "tests/door/sshd_site.h"
#include "tests/support/directory_names.h"
#include "tests/support/exec_or_exit.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>
#include <utility>

#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace sshd_site {

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A port the kernel has free now; it may be taken again before sshd binds
// it (see startSshd).
int freePort() {
    // The port is left at 0 in the bind, which lets the kernel choose one; getsockname then tells
    // which, and the close gives it back.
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

} // namespace

// The output is stdout and stderr together, in the order written. The status is the exit code, or
// -1 when the command was killed by a signal or ran past timeoutMs.
Command run(const std::vector<std::string>& argv, int timeoutMs) {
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
        execOrExit(argv);
    }
    close(out[1]);
    // The read loop below empties the pipe and must then return; a blocking read would hold it
    // past the time limit.
    fcntl(out[0], F_SETFL, O_NONBLOCK);
    // Ends with the command, not with the end of its output: an ssh that
    // hands its outputs to a shared connection leaves them open there.
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    int status = 0;
    bool exited = false;
    char buffer[4096];
    while (!exited) {
        // The exit is noticed before the pipe is read, so the same pass still collects what the
        // command wrote just before it ended.
        exited = waitpid(child, &status, WNOHANG) == child;
        if (!exited && Clock::now() >= end) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            // `exited` stays false here, which is what makes the status -1; the output read so far
            // is kept.
            break;
        }
        pollfd p{out[0], POLLIN, 0};
        // At most 20 ms of waiting, so that an exit or the deadline is noticed soon even if the
        // command prints nothing.
        poll(&p, 1, exited ? 0 : 20);
        for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) {
            result.output.append(buffer, static_cast<std::size_t>(n));
        }
    }
    close(out[0]);
    result.status = exited && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// A file that cannot be opened reads as empty. The waits on a log that is not there yet, and on
// processes that have just gone, count on this.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The stream is a temporary, closed at the end of its statement, so the content is written out
// before the mode changes. Setting the mode by chmod keeps the umask out of it.
void writeFile(const std::string& path, const std::string& content, mode_t mode) {
    std::ofstream(path, std::ios::binary) << content;
    chmod(path.c_str(), mode);
}

std::vector<std::string> entries(const std::string& path) {
    return namesIn(path);
}

// Gives a connected socket for the caller to close, or -1. It is close-on-exec, so that a program
// started meanwhile does not keep the connection open.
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

// Matches the owner of the /proc entry and the whole command name. The kernel cuts that name to 15
// characters, so a longer `name` finds nothing. A process that ends during the search is passed
// over.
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

// The general settings have to come first: every line after a Match belongs to that block until
// the next Match.
std::string Site::config(const Settings& settings) const {
    const std::string door = dir + "/bin/zorvapp-door";
    std::string c;
    c += "ListenAddress 127.0.0.1:" + std::to_string(doorPort) + "\n";
    if (quickIdlePort != 0) {
        c += "ListenAddress 127.0.0.1:" + std::to_string(quickIdlePort) + "\n";
    }
    c += "HostKey " + dir + "/host_key\n";
    c += "PidFile none\n";
    c += "UsePAM yes\n";
    c += "PasswordAuthentication no\nKbdInteractiveAuthentication no\n";
    c += "PrintMotd no\nPrintLastLog no\n";
    c += "AllowUsers " + user + "\n";
    c += "MaxStartups " + settings.maxStartups + "\n";
    c += "LoginGraceTime 60\n";
    // Shared by both Match blocks, so that the two ports differ in nothing but the environment
    // line put before it.
    const std::string body =
        "  ForceCommand " + door + "\n" +
        "  AuthenticationMethods publickey\n"
        "  PermitTTY yes\n"
        "  DisableForwarding yes\n"
        "  PermitUserRC no\n"
        "  MaxSessions 1\n"
        "  ClientAliveInterval " +
        std::to_string(settings.clientAliveInterval) + "\n" + "  ClientAliveCountMax " +
        std::to_string(settings.clientAliveCountMax) + "\n" + "  UnusedConnectionTimeout " +
        std::to_string(settings.unusedConnectionTimeout) + "\n" + "  ChannelTimeout " +
        settings.channelTimeout + "\n";
    // All variables go on a single SetEnv line, because sshd would ignore a second one.
    const auto environment = [&](int idleSeconds) {
        std::string e = "  SetEnv ZORVAPP_DOOR_SPOOL=" + spool() +
                        " ZORVAPP_DOOR_IDLE=" + std::to_string(idleSeconds) + " LANG=C.UTF-8";
        if (!settings.perSource.empty()) {
            e += " ZORVAPP_DOOR_PER_SOURCE=" + settings.perSource;
        }
        if (!settings.extraEnvironment.empty()) {
            e += " " + settings.extraEnvironment;
        }
        return e + "\n";
    };
    // sshd takes the first value of each setting, so the quick port's block,
    // which only shortens the time-out, comes first and is complete.
    if (quickIdlePort != 0) {
        // With quickIdleSeconds 2 and idleSeconds 120, a login on the quick port matches both
        // blocks and keeps the 2 from this one; on the door's port only the later block matches,
        // giving 120.
        c += "Match User " + user + " LocalPort " + std::to_string(quickIdlePort) + "\n";
        c += environment(settings.quickIdleSeconds) + body;
    }
    c += "Match User " + user + "\n";
    c += environment(settings.idleSeconds) + body;
    return c;
}

std::string Site::setUp(const Settings& settings) {
    if (geteuid() != 0) {
        return "needs root: sshd has to switch to a throwaway applicant account";
    }
    if (access(sshdPath, X_OK) != 0 || access(sshPath, X_OK) != 0) {
        return "openssh-server or openssh-client is not installed (make test installs them as "
               "root)";
    }
    // Under /run: sshd's strict modes refuse a home below the sticky /tmp.
    char made[] = "/run/zorvdoor-XXXXXX";
    if (mkdtemp(made) == nullptr) {
        return std::string("no directory under /run: ") + std::strerror(errno);
    }
    dir = made;
    // mkdtemp makes the directory 0700, and the account has to pass through it to reach its home
    // and the door.
    chmod(made, 0755);
    mkdir("/run/sshd", 0755); // sshd's privilege separation directory
    const std::string& d = dir;
    mkdir((d + "/bin").c_str(), 0755);
    for (const auto& [from, name] :
         {std::pair{settings.program, "zorvapp"}, std::pair{settings.door, "zorvapp-door"}}) {
        writeFile(d + "/bin/" + name, readFile(from), 0755);
    }
    // Five digits at most keep the names short: process 1234567 gets zorvdoor34567 and the group
    // zorvdoor34567s.
    user = "zorvdoor" + std::to_string(getpid() % 100000);
    staff = user + "s";
    const Command madeGroup = run({"/usr/sbin/groupadd", staff});
    const group* g = madeGroup.status == 0 ? getgrnam(staff.c_str()) : nullptr;
    if (g == nullptr) {
        // tearDown deletes the group whenever `staff` is set, so the name must not stay when the
        // group was not made here.
        staff.clear();
        return "groupadd failed: " + madeGroup.output;
    }
    staffGid = g->gr_gid;
    // The account is in the staff's group, so that the door may give the
    // inbox's files that group.
    Command add = run({"/usr/sbin/useradd", "-M", "-U", "-G", staff, "-d", d + "/home", "-s",
                       d + "/bin/zorvapp-door", user});
    if (add.status != 0) {
        return "useradd failed: " + add.output;
    }
    // `pw` points into libc's own storage, and its group is still needed for the chown below;
    // another getpwnam before that would overwrite it.
    const passwd* pw = getpwnam(user.c_str());
    if (pw == nullptr) {
        return "the new account is not found";
    }
    // A uid other than 0 is what tells tearDown that there is an account to remove.
    uid = pw->pw_uid;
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
    // "restrict" turns off forwarding and the like for this key, and "pty" gives the terminal
    // back, which the door needs.
    writeFile(d + "/home/.ssh/authorized_keys", "restrict,pty " + readFile(key() + ".pub"), 0600);
    writeFile(d + "/home/.ssh/rc", "touch " + rcMarker() + "\n", 0755);
    for (const std::string& path :
         {d + "/home", d + "/home/.ssh", d + "/home/.ssh/authorized_keys", d + "/home/.ssh/rc"}) {
        // sshd reads authorized_keys as the account, which could not get at files of modes 0700
        // and 0600 that still belonged to root.
        chown(path.c_str(), uid, pw->pw_gid);
    }
    // The spool as the recipe makes it: the staff may pass through it to the
    // inbox, which is theirs to read.
    mkdir(spool().c_str(), 0);
    // Made with mode 0 and opened only once owner and group are right, so nobody gets in under the
    // wrong group.
    chown(spool().c_str(), uid, staffGid);
    chmod(spool().c_str(), 0710);
    mkdir(inbox().c_str(), 0);
    chown(inbox().c_str(), uid, staffGid);
    // The set-group-ID bit gives files created here the staff's group.
    chmod(inbox().c_str(), 02750);
    // The account's limits through pam_limits.
    limitsFile_ = "/etc/security/limits.d/" + user + ".conf";
    std::string limits;
    // Each line lacks only its first field, the account: "hard nproc 20" becomes "zorvdoor34567
    // hard nproc 20".
    for (const std::string& line : settings.limits) {
        limits += user + " " + line + "\n";
    }
    writeFile(limitsFile_, limits, 0644);

    return startSshd(settings);
}

// sshd cannot be given port 0, so its ports are ones the kernel had free a
// moment before; another test may take one first. sshd then says it could
// not bind, and it is started again on new ports.
std::string Site::startSshd(const Settings& settings) {
    constexpr int attempts = 8;
    const std::string& d = dir;
    std::string why;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        doorPort = freePort();
        quickIdlePort = settings.quickIdleSeconds > 0 ? freePort() : 0;
        writeFile(d + "/sshd_config", config(settings), 0600);
        // A refused configuration ends the attempts at once, since new ports would not mend it.
        Command check = run({sshdPath, "-t", "-f", d + "/sshd_config"});
        if (check.status != 0) {
            return "sshd refuses the configuration: " + check.output;
        }
        // Not the last attempt's words.
        unlink((d + "/sshd.log").c_str());
        sshd = fork();
        if (sshd == 0) {
            // sshd goes when its test or benchmark goes, whatever ends it.
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            const int log = open((d + "/sshd.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(log, 1);
            dup2(log, 2);
            // -D keeps sshd in the foreground, so the forked pid stays its own, and -e sends its
            // log to stderr, which is now the file that log() is searched in.
            execl(sshdPath, sshdPath, "-D", "-e", "-f", (d + "/sshd_config").c_str(),
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        // Port 0 stands for no quick port and counts as ready. The full stop ends the number, so
        // that 4000 is not found in a line about 40001.
        const auto listening = [&](const std::string& said, int port) {
            return port == 0 || said.find("Server listening on 127.0.0.1 port " +
                                          std::to_string(port) + ".") != std::string::npos;
        };
        const auto end = Clock::now() + 20s;
        bool exited = false;
        for (;;) {
            const std::string said = log();
            if (listening(said, doorPort) && listening(said, quickIdlePort)) {
                return {};
            }
            exited = waitpid(sshd, nullptr, WNOHANG) == sshd;
            // With two ports, sshd may fail to bind one and keep running on the other, so its
            // message counts as a failure as much as its exit does.
            if (exited || said.find("Bind to port") != std::string::npos) {
                why = said;
                break;
            }
            if (Clock::now() >= end) {
                // sshd may still be running here; its pid stays in `sshd` for tearDown to stop it.
                return "sshd did not start listening: " + said;
            }
            std::this_thread::sleep_for(10ms);
        }
        // An sshd that exited has been reaped already, and its pid may belong to another process
        // by now.
        if (!exited) {
            kill(sshd, SIGKILL);
            waitpid(sshd, nullptr, 0);
        }
        sshd = -1;
    }
    return "sshd found no free port in " + std::to_string(attempts) + " attempts: " + why;
}

// sshd goes first so that no new login starts, then the account's processes, and only then the
// account, its group and the directory with the door's program.
void Site::tearDown() {
    if (sshd > 0) {
        kill(sshd, SIGTERM);
        // Up to a second, 50 waits of 20 ms, for sshd to end by itself.
        for (int i = 0; i < 50 && waitpid(sshd, nullptr, WNOHANG) == 0; ++i) {
            std::this_thread::sleep_for(20ms);
        }
        kill(sshd, SIGKILL);
        waitpid(sshd, nullptr, 0);
        sshd = -1;
    }
    if (!limitsFile_.empty()) {
        unlink(limitsFile_.c_str());
    }
    if (uid != 0) {
        // Doors still ending after their clients went; whatever the account
        // still runs after that was left by a failed run, and goes with it.
        for (int i = 0; i < 200 && !processesOf(uid, "zorvapp-door").empty(); ++i) {
            // Ten seconds in all, 200 waits of 50 ms.
            std::this_thread::sleep_for(50ms);
        }
        for (const char* name : {"zorvapp-door", "zorvapp", "sshd"}) {
            for (const pid_t pid : processesOf(uid, name)) {
                kill(pid, SIGKILL);
            }
        }
        // -f removes the account even if it still counts as logged in.
        run({"/usr/sbin/userdel", "-f", user});
    }
    if (!staff.empty()) {
        run({"/usr/sbin/groupdel", staff});
    }
    if (!dir.empty()) {
        run({"/bin/rm", "-rf", dir});
    }
}

// The program's name is not included. ssh keeps the first value it gets for a setting, so an -o in
// `options` can add to the ones fixed here but not override them. BatchMode makes ssh fail where
// it would otherwise ask and hang the test.
std::vector<std::string> Site::sshArguments(int port, const std::vector<std::string>& options,
                                            const std::vector<std::string>& command) const {
    std::vector<std::string> args = {"-F", "/dev/null",
                                     "-i", key(),
                                     "-p", std::to_string(port),
                                     "-o", "IdentitiesOnly=yes",
                                     "-o", "BatchMode=yes",
                                     "-o", "StrictHostKeyChecking=no",
                                     "-o", "UserKnownHostsFile=/dev/null",
                                     "-o", "LogLevel=ERROR"};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back(user + "@127.0.0.1");
    args.insert(args.end(), command.begin(), command.end());
    return args;
}

// `done` is called at least once, even with a limit of 0, and once more after the last sleep
// before giving up. It runs about every 50 ms, so it must bear being repeated, and a slow call can
// overrun the limit.
bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

} // namespace sshd_site
