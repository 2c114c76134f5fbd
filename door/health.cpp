/*
 * Compares the state of the host with a Layout and appends what it finds to the caller's Findings,
 * in the order the checks are called. Nothing is changed on the way: accounts come from the passwd
 * and group databases, files are looked at with stat, sshd's settings arrive as text from the
 * caller, and a fix is a text to show, not run here. The checks do not build on each other's
 * findings, so each looks up what it needs again and they can run in any order. faulty() then sums
 * up the list, and shownFinding() turns one entry into a line.
 */
#include "door/health.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "door/descriptor.h"
#include "door/limits.h"

namespace door {

namespace {

// The rwx bits with set-user-ID, set-group-ID and sticky. st_mode holds the file type as well, so
// a mode must be masked with this before it is compared.
constexpr mode_t permissionBits = 07777;
// The group may pass through to the inbox but not list the spool; others get nothing.
constexpr mode_t spoolMode = 0710;
constexpr mode_t inboxMode = 02750; // set-group-ID: new files get the staff's group
constexpr mode_t workMode = 0700;
constexpr mode_t writableByOthers = S_IWGRP | S_IWOTH;
constexpr const char* keysFile = ".ssh/authorized_keys";
// The link that enabling a timer wanted by timers.target makes. It tells that the timer is
// enabled, not that it is active now.
constexpr const char* timerLink = "/etc/systemd/system/timers.target.wants/"
                                  "zorvapp-door-collect.timer";
constexpr const char* cronEntry = "/etc/cron.d/zorvapp-door";
// Debian's cron, and the crond of others.
constexpr const char* cronDaemons[] = {"/usr/sbin/cron", "/usr/sbin/crond"};
// This directory is there when systemd is the running init, not when it is merely installed.
constexpr const char* systemdRunning = "/run/systemd/system";
// The shell of the account while the package is removed (not purged).
constexpr const char* nologinShell = "/usr/sbin/nologin";

// At least four digits, so 0710 shows as "0710" and 02750 as "2750". The mask leaves at most four
// octal digits, which fit the buffer with their end.
std::string octal(mode_t mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & permissionBits));
    return text;
}

// An id without a passwd entry is shown as its number, so a file left by a deleted account still
// gets a readable finding. The name is copied, as the next passwd lookup may overwrite getpwuid's
// storage.
std::string userName(uid_t uid) {
    const passwd* pw = getpwuid(uid);
    return pw != nullptr ? pw->pw_name : std::to_string(uid);
}

std::string groupName(gid_t gid) {
    const group* gr = getgrgid(gid);
    return gr != nullptr ? gr->gr_name : std::to_string(gid);
}

// lstat, so a link counts even when its target is missing: the timer's link is itself the sign,
// and under a test's root its target need not resolve.
bool exists(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
}

// A directory the package makes: `user` owns it, `group` (when given) is its
// group, `mode` its mode.
void checkDirectory(const std::string& path, const std::string& user, const std::string& group,
                    mode_t mode, Findings& findings) {
    // An empty group drops out of the expected text, the comparison and both fixes; any group then
    // passes.
    const std::string owners = group.empty() ? user : user + ":" + group;
    struct stat st {};
    // stat follows links, so a link to a proper directory is accepted and the target's owner and
    // mode are judged.
    if (stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        findings.fault(path + ": no such directory", "install -d -o " + user +
                                                         (group.empty() ? "" : " -g " + group) +
                                                         " -m " + octal(mode) + " " + path);
        return;
    }
    const std::string has =
        userName(st.st_uid) + ":" + groupName(st.st_gid) + " " + octal(st.st_mode);
    // Names are compared, not ids: an owner without a passwd entry appears as a number and so
    // differs from the expected name.
    const bool ownersRight =
        userName(st.st_uid) == user && (group.empty() || groupName(st.st_gid) == group);
    const bool modeRight = (st.st_mode & permissionBits) == mode;
    if (ownersRight && modeRight) {
        findings.ok(path + ": " + has);
        return;
    }
    std::string fix;
    if (!ownersRight) {
        fix = "chown " + owners + " " + path;
    }
    // Just the wrong part is mended: right owners with mode 0755 where 0710 is wanted give "chmod
    // 0710 PATH" alone. When both are wrong, chown comes first and "; " joins the two.
    if (!modeRight) {
        fix += (fix.empty() ? "" : "; ") + std::string("chmod ") + octal(mode) + " " + path;
    }
    findings.fault(path + ": " + has + ", not " + owners + " " + octal(mode), fix);
}

// Owned by root or `user`, and nobody else may write to it (sshd's
// StrictModes refuses keys below anything else).
bool strictlyOwned(const struct stat& st, uid_t user) {
    // Mode 0775 fails by its group write bit even when root is the owner; 0755 passes for root or
    // `user`.
    return (st.st_uid == 0 || st.st_uid == user) && (st.st_mode & writableByOthers) == 0;
}

// Counts the lines that are neither blank nor comments, without looking at whether they parse as
// keys. A file that cannot be opened counts as 0, since the first getline fails.
int keysIn(const std::string& path) {
    std::ifstream in(path);
    int keys = 0;
    for (std::string line; std::getline(in, line);) {
        const std::size_t start = line.find_first_not_of(" \t");
        keys += start != std::string::npos && line[start] != '#' ? 1 : 0;
    }
    return keys;
}

// "key value" lines of sshd -T; the value of `key`, or nullptr-like empty.
std::string valueOf(std::string_view settings, std::string_view key) {
    // The first matching line wins, and the search ends when the view is used up. Both std::min
    // calls serve a last line without a newline: find gives npos there, and end + 1 would pass the
    // end of the view.
    while (!settings.empty()) {
        const std::size_t end = std::min(settings.find('\n'), settings.size());
        const std::string_view line = settings.substr(0, end);
        settings.remove_prefix(std::min(end + 1, settings.size()));
        // The space after the key keeps a longer key with the same beginning from matching; the
        // size test comes first so that the index is in range. For "forcecommand
        // /usr/sbin/zorvapp-door" the key has 12 characters, so the value starts at 13.
        if (line.size() > key.size() && line.starts_with(key) && line[key.size()] == ' ') {
            return std::string(line.substr(key.size() + 1));
        }
    }
    return {};
}

} // namespace

// Entries that are ok or unchecked do not count, and an empty list is not faulty.
bool Findings::faulty() const {
    return std::any_of(lines.begin(), lines.end(),
                       [](const Finding& f) { return f.verdict == Verdict::fault; });
}

// The three labels are padded to seven characters, so the texts line up below each other.
// Unchecked leaves the switch for the return at the end, which also gives the function a value on
// that path.
std::string shownFinding(const Finding& finding) {
    switch (finding.verdict) {
    case Verdict::ok:
        return "ok     " + finding.what;
    case Verdict::fault:
        return "FAULT  " + finding.what + "; fix: " + finding.fix;
    case Verdict::unchecked:
        break;
    }
    return "--     " + finding.what;
}

// Shell, home and group membership each get a finding of their own, so one run can show several
// faults. It ends early when the account or the staff group is missing, because nothing after that
// could be judged.
void checkAccount(const Layout& layout, Findings& findings) {
    const std::string& name = layout.account;
    const passwd* pw = getpwnam(name.c_str());
    if (pw == nullptr) {
        findings.fault("account " + name + ": none",
                       "dpkg-reconfigure zorvapp-door (the package makes it)");
        return;
    }
    // pw points into storage that a later passwd lookup may overwrite, so the fields needed
    // further down are copied first.
    const std::string shell = pw->pw_shell;
    const std::string home = pw->pw_dir;
    const gid_t primary = pw->pw_gid;
    if (shell == layout.door) {
        findings.ok("account " + name + ": shell " + shell);
    } else if (shell != nologinShell) {
        // A person's account of that name, or another program's: not the door's to take.
        findings.fault("account " + name + ": shell " + shell + ", an account of its own",
                       "give it another name (usermod --login NEW " + name +
                           "), then dpkg-reconfigure zorvapp-door");
    } else {
        findings.fault("account " + name + ": shell " + shell + ", not the door",
                       "usermod --shell " + layout.door + " " + name);
    }
    if (home == layout.home) {
        findings.ok("account " + name + ": home " + home);
    } else {
        findings.fault("account " + name + ": home " + home + ", where sshd finds none of the " +
                           "keys kept in " + layout.home,
                       "usermod --home " + layout.home + " " + name);
    }
    const group* staff = getgrnam(layout.staff.c_str());
    if (staff == nullptr) {
        findings.fault("group " + layout.staff + ": none", "addgroup --system " + layout.staff);
        return;
    }
    const gid_t staffGid = staff->gr_gid;
    // 64 is a first guess. When the account has more groups, getgrouplist returns -1 and sets
    // count to the number needed, and the second call has room for them all.
    std::vector<gid_t> groups(64);
    int count = static_cast<int>(groups.size());
    if (getgrouplist(name.c_str(), primary, groups.data(), &count) < 0) {
        groups.resize(static_cast<std::size_t>(count));
        getgrouplist(name.c_str(), primary, groups.data(), &count);
    }
    // count is now the number of groups found. The unused rest of the vector holds zeros, which
    // would read as membership of group 0. The max keeps a negative count from becoming a huge
    // size in the cast.
    groups.resize(static_cast<std::size_t>(std::max(count, 0)));
    // getgrouplist includes the primary group it was given, so an account whose primary group is
    // the staff's passes too.
    if (std::find(groups.begin(), groups.end(), staffGid) != groups.end()) {
        findings.ok("account " + name + ": in group " + layout.staff);
    } else {
        findings.fault("account " + name + ": not in group " + layout.staff +
                           ", so inbox files cannot be given the staff's group",
                       "adduser " + name + " " + layout.staff);
    }
}

// Goes from the home to .ssh to the key file and stops at the first directory that is missing or
// refused, since sshd would not take keys below it. One run therefore reports at most one fault
// here.
void checkKeys(const Layout& layout, Findings& findings) {
    const passwd* pw = getpwnam(layout.account.c_str());
    // Without the account, uid 0 leaves root as the one accepted owner, and the layout's home is
    // looked at instead of the account's.
    const uid_t account = pw != nullptr ? pw->pw_uid : 0;
    const std::string home = pw != nullptr ? pw->pw_dir : layout.home;
    for (const std::string& dir : {home, home + "/.ssh"}) {
        struct stat st {};
        if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
            findings.fault(dir + ": no such directory",
                           "install -d -o root -g root -m 0755 " + dir);
            return;
        }
        if (!strictlyOwned(st, account)) {
            std::string owned = dir + ": ";
            owned += userName(st.st_uid) + ":" + groupName(st.st_gid);
            owned += " ";
            owned += octal(st.st_mode);
            owned += ", which sshd's StrictModes refuses";
            std::string mend = "chown root:root " + dir;
            mend += "; chmod 0755 ";
            mend += dir;
            findings.fault(owned, mend);
            return;
        }
    }
    const std::string keys = home + "/" + keysFile;
    struct stat st {};
    // lstat here, unlike for the directories: a link in place of the key file is reported as no
    // file.
    if (lstat(keys.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        // Root must own the file itself; strictlyOwned, used for the directories, also takes the
        // account as owner.
        findings.fault(keys + ": no such file", "install -o root -g root -m 0644 /dev/null " +
                                                    keys +
                                                    ", then publish the key (README.Debian)");
    } else if (st.st_uid != 0 || (st.st_mode & writableByOthers) != 0) {
        findings.fault(keys + ": " + userName(st.st_uid) + ":" + groupName(st.st_gid) + " " +
                           octal(st.st_mode) + ": the account could add keys of its own",
                       "chown root:root " + keys + "; chmod 0644 " + keys);
    } else {
        findings.ok(keys + ": root's, " + octal(st.st_mode) + ", " + std::to_string(keysIn(keys)) +
                    " keys");
    }
}

// The three directories are checked first, each with its own finding, then the space on the file
// system that holds the spool.
void checkSpool(const Layout& layout, Findings& findings) {
    checkDirectory(layout.spool, layout.account, layout.staff, spoolMode, findings);
    checkDirectory(layout.spool + "/inbox", layout.account, layout.staff, inboxMode, findings);
    checkDirectory(layout.spool + "/work", layout.account, {}, workMode, findings);
    const Descriptor spool(open(layout.spool.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // Without an open spool there is nothing to measure; a missing one was reported by
    // checkDirectory above.
    if (!spool.valid()) {
        return;
    }
    // belowReserve gives the reason as text, and an empty one means that the reserve is met.
    if (const std::string why = belowReserve(spool.get(), layout.reserve); !why.empty()) {
        findings.fault(layout.spool + ": short of space, " + why + ": new applicants are refused",
                       "free space on its file system, or give the spool a larger one");
    } else {
        findings.ok(layout.spool + ": free space and inodes above the reserve");
    }
}

// Values are compared as whole text, so "publickey,password" is a fault where "publickey" is
// wanted. Empty settings give a fault for each row, shown as "(unset)".
void checkSshSettings(std::string_view settings, const Layout& layout, Findings& findings) {
    struct Wanted {
        const char* key;
        std::string value;
        const char* means;
        std::string fix;
    };
    const std::string block = " in the account's Match block (/etc/zorvapp-door/sshd.conf)";
    // The keys are in lower case because sshd -T prints them so, and valueOf compares case. The
    // first row's fix brings in the whole configuration file; the others name one line of its
    // Match block.
    const Wanted wanted[] = {
        {"forcecommand", layout.door, "runs the door",
         "link /etc/zorvapp-door/sshd.conf as /etc/ssh/sshd_config.d/zorvapp-door.conf, read by "
         "an Include line of sshd_config before its own Match blocks; reload sshd"},
        {"authenticationmethods", "publickey", "takes public keys only",
         "AuthenticationMethods publickey" + block},
        {"pubkeyauthentication", "yes", "takes public keys", "PubkeyAuthentication yes" + block},
        {"disableforwarding", "yes", "forwards nothing", "DisableForwarding yes" + block},
        {"permittty", "yes", "gives a terminal", "PermitTTY yes" + block},
    };
    // With "permittty no" the finding reads "sshd for zorvapp: permittty no, not yes", followed by
    // the row's fix.
    for (const Wanted& w : wanted) {
        const std::string has = valueOf(settings, w.key);
        const std::string line =
            "sshd for " + layout.account + ": " + w.key + " " + (has.empty() ? "(unset)" : has);
        if (has == w.value) {
            findings.ok(line + " (" + w.means + ")");
        } else {
            findings.fault(line + ", not " + w.value, w.fix);
        }
    }
}

// Pairs are split at spaces, so a value ends at its first space. For "A=1 B=2" and the name B, the
// first pair ends at 3, the next starts at 4, and "2" is returned. The '=' in the key keeps a
// longer name from matching. A name set to nothing gives the same empty result as one not set.
std::string settingFrom(std::string_view settings, std::string_view name) {
    const std::string line = valueOf(settings, "setenv");
    const std::string key = std::string(name) + "=";
    std::size_t at = 0;
    while (at < line.size()) {
        std::size_t end = line.find(' ', at);
        end = end == std::string::npos ? line.size() : end;
        const std::string_view pair = std::string_view(line).substr(at, end - at);
        if (pair.starts_with(key)) {
            return std::string(pair.substr(key.size()));
        }
        at = end + 1;
    }
    return {};
}

// Where systemd runs, the timer alone decides and cron is not looked at, even if its entry exists.
// An empty root leaves the paths as the host's own.
void checkCollection(const std::string& root, Findings& findings) {
    if (exists(root + systemdRunning)) {
        if (exists(root + timerLink)) {
            findings.ok("collection: zorvapp-door-collect.timer is enabled");
        } else {
            findings.fault("collection: zorvapp-door-collect.timer is not enabled",
                           "systemctl enable --now zorvapp-door-collect.timer");
        }
        return;
    }
    // The entry alone collects nothing, so one of the known cron programs must exist as well. That
    // shows cron is installed, not that it is running.
    if (!exists(root + cronEntry)) {
        findings.fault(std::string("collection: no ") + cronEntry + " and no systemd",
                       "apt-get install --reinstall zorvapp-door");
    } else if (std::none_of(std::begin(cronDaemons), std::end(cronDaemons),
                            [&](const char* daemon) { return exists(root + daemon); })) {
        findings.fault(std::string("collection: ") + cronEntry + " is there, but no cron runs it",
                       "apt-get install cron");
    } else {
        findings.ok(std::string("collection: ") + cronEntry + ", run by cron");
    }
}

} // namespace door
