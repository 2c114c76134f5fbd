// zorvapp-door --check: whether the host is set up as the door needs it (the
// account, its keys, the spool, sshd's settings for the account, the
// collection's timer), each finding with the fix when it is a fault.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace door {

// One line of the check.
enum class Verdict { ok, fault, unchecked };
struct Finding {
    Verdict verdict = Verdict::ok;
    std::string what; // what was looked at, and what it is
    std::string fix;  // for a fault: what to do
};

struct Findings {
    std::vector<Finding> lines;
    void ok(std::string what) { lines.push_back({Verdict::ok, std::move(what), {}}); }
    void fault(std::string what, std::string fix) {
        lines.push_back({Verdict::fault, std::move(what), std::move(fix)});
    }
    void unchecked(std::string what) { lines.push_back({Verdict::unchecked, std::move(what), {}}); }
    bool faulty() const;
};

// "ok     what", "FAULT  what; fix: fix" or "--     what".
std::string shownFinding(const Finding& finding);

// What the door is checked against: the names the package gives.
struct Layout {
    std::string account = "zorvapp";
    std::string staff = "zorvapp-staff";
    std::string door = "/usr/sbin/zorvapp-door";
    std::string home = "/var/lib/zorvapp";
    std::string spool = "/var/spool/zorvapp";
    std::uint64_t reserve = 0;
};

// The account: there, the door as its shell, the package's home (where sshd
// looks for its keys) and a member of the staff group.
void checkAccount(const Layout& layout, Findings& findings);

// The published keys: root's, not writable by anyone else, and the home and
// its .ssh as sshd's StrictModes wants them.
void checkKeys(const Layout& layout, Findings& findings);

// The spool, its inbox and work directories (owners, modes, the inbox's
// set-group-ID), and its free space and inodes against the reserve.
void checkSpool(const Layout& layout, Findings& findings);

// The settings sshd applies to the account, from `sshd -T -C user=...`:
// the door forced, public keys only, no forwarding, a terminal.
void checkSshSettings(std::string_view settings, const Layout& layout, Findings& findings);

// The value of `name` in sshd -T's setenv line, or empty.
std::string settingFrom(std::string_view settings, std::string_view name);

// The collection of gone doors: systemd's timer enabled where systemd runs,
// else the cron entry and cron itself. `root` prefixes the paths (tests).
void checkCollection(const std::string& root, Findings& findings);

} // namespace door
