// A site as docs/door.md sets one up, made for a test or a benchmark and
// taken down after it: a throwaway applicants' account whose login shell and
// ForceCommand are zorvapp-door, its published key, its spool and its limits,
// and a private sshd on 127.0.0.1 with the recipe's settings. Needs root.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace sshd_site {

constexpr const char* sshdPath = "/usr/sbin/sshd";
constexpr const char* sshPath = "/usr/bin/ssh";

struct Command {
    int status = -1;    // exit status, -1 when killed or timed out
    std::string output; // standard output and error together
};

// Runs a command with no input, both outputs read, killed after `timeoutMs`.
Command run(const std::vector<std::string>& argv, int timeoutMs = 20000);

std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& content, mode_t mode);
// The names in a directory, hidden ones left out, sorted.
std::vector<std::string> entries(const std::string& path);
// A connection to a port on 127.0.0.1; -1 when nothing listens there.
int connectTo(int port);
// The pids of the processes of `uid` named `name`.
std::vector<pid_t> processesOf(uid_t uid, const std::string& name);

struct Settings {
    std::string program; // the built zorvapp and zorvapp-door, copied in
    std::string door;
    int idleSeconds = 300;
    int quickIdleSeconds = 0; // > 0: a second port whose runs time out this soon
    std::string maxStartups = "4";
    int clientAliveInterval = 1;
    int clientAliveCountMax = 2;
    int unusedConnectionTimeout = 10; // seconds a connection may hold no session
    std::string channelTimeout = "session=30m";
    // ZORVAPP_DOOR_PER_SOURCE; empty leaves the door's own default. All the
    // applicants of a test or benchmark come from 127.0.0.1.
    std::string perSource = "0";
    std::string extraEnvironment;    // more of SetEnv, "NAME=value ..."
    std::vector<std::string> limits; // pam_limits lines without the account
};

class Site {
  public:
    // Empty when the site is up, else why it cannot be here.
    std::string setUp(const Settings& settings);
    // Stops sshd, ends whatever the account still runs, removes the account,
    // its limits and every file. Safe to call when setUp failed.
    void tearDown();

    // ssh's arguments for `port`: the published key, no host checks, then
    // `options`, the account at 127.0.0.1 and `command`.
    std::vector<std::string> sshArguments(int port, const std::vector<std::string>& options,
                                          const std::vector<std::string>& command = {}) const;

    std::string dir;
    std::string user;
    uid_t uid = 0;
    // The staff's group, given to the inbox (set-group-ID) and the spool.
    std::string staff;
    gid_t staffGid = 0;
    int doorPort = 0;
    int quickIdlePort = 0;
    pid_t sshd = -1;

    std::string spool() const { return dir + "/spool"; }
    std::string inbox() const { return dir + "/spool/inbox"; }
    std::string key() const { return dir + "/applicant"; }
    std::string rcMarker() const { return dir + "/user-rc-ran"; }
    std::string log() const { return readFile(dir + "/sshd.log"); }

  private:
    std::string config(const Settings& settings) const;
    std::string startSshd(const Settings& settings);
    std::string limitsFile_;
};

// Waits for `done` to hold, checked every 50 ms; whether it did.
bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit);

} // namespace sshd_site
