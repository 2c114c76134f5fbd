// zorvapp-door --check's findings: a host set up as the package does is all
// ok, and each way of breaking it gives one fault that names its fix.
#include "door/health.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/temporary_directory.h"

namespace {

std::vector<std::string> faults(const door::Findings& findings) {
    std::vector<std::string> found;
    for (const door::Finding& f : findings.lines) {
        if (f.verdict == door::Verdict::fault) {
            found.push_back(door::shownFinding(f));
        }
    }
    return found;
}

// The findings hold exactly one fault, the one that names `fix`; or none
// when `fix` is empty.
void expectOneFault(const std::vector<std::string>& found, const std::string& fix) {
    if (fix.empty()) {
        EXPECT_TRUE(found.empty()) << found[0];
        return;
    }
    ASSERT_EQ(found.size(), 1u);
    EXPECT_NE(found[0].find(fix), std::string::npos) << found[0];
}

// What sshd -T prints for the account when the package's Match block applies
// (the lines the check reads, among others).
const std::string applied = "port 22\n"
                            "pubkeyauthentication yes\n"
                            "permittty yes\n"
                            "disableforwarding yes\n"
                            "authenticationmethods publickey\n"
                            "forcecommand /usr/sbin/zorvapp-door\n"
                            "setenv ZORVAPP_DOOR_SPOOL=/srv/spool ZORVAPP_DOOR_RESERVE=16M "
                            "LANG=C.UTF-8\n";

TEST(DoorCheck, SshSettingsEachFaultNamed) {
    struct Case {
        const char* from;
        const char* to;
        const char* fault; // empty: none
    };
    const Case cases[] = {
        {"", "", ""},
        {"forcecommand /usr/sbin/zorvapp-door", "forcecommand none", "sshd_config.d/zorvapp-door"},
        {"authenticationmethods publickey", "authenticationmethods any",
         "AuthenticationMethods publickey"},
        {"pubkeyauthentication yes", "pubkeyauthentication no", "PubkeyAuthentication yes"},
        {"disableforwarding yes", "disableforwarding no", "DisableForwarding yes"},
        {"permittty yes\n", "", "PermitTTY yes"}, // unset
    };
    door::Layout layout;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.to);
        std::string settings = applied;
        if (*c.from != '\0') {
            settings.replace(settings.find(c.from), std::string(c.from).size(), c.to);
        }
        door::Findings findings;
        door::checkSshSettings(settings, layout, findings);
        expectOneFault(faults(findings), c.fault);
    }
    EXPECT_EQ(door::settingFrom(applied, "ZORVAPP_DOOR_SPOOL"), "/srv/spool");
    EXPECT_EQ(door::settingFrom(applied, "ZORVAPP_DOOR_RESERVE"), "16M");
    EXPECT_EQ(door::settingFrom(applied, "ZORVAPP_DOOR_IDLE"), "");
    EXPECT_EQ(door::settingFrom("port 22\n", "ZORVAPP_DOOR_SPOOL"), "");
}

// A spool of this test's own user and group, set up as the package sets one
// up, then broken one way at a time.
class DoorCheckSpool : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_NE(root_, "");
        layout_.account = getpwuid(geteuid())->pw_name;
        layout_.staff = getgrgid(getegid())->gr_name;
        layout_.spool = root_ + "/spool";
        for (const auto& [path, mode] :
             {std::pair{"/spool", 0710}, {"/spool/inbox", 02750}, {"/spool/work", 0700}}) {
            ASSERT_EQ(mkdir((root_ + path).c_str(), 0700), 0);
            chmod((root_ + path).c_str(), static_cast<mode_t>(mode));
        }
    }
    std::vector<std::string> spoolFaults() const {
        door::Findings findings;
        door::checkSpool(layout_, findings);
        EXPECT_EQ(findings.lines.size(), 4u); // three directories and the reserve
        return faults(findings);
    }
    TemporaryDirectory temporary_{"zorvcheck"};
    const std::string root_ = temporary_.path();
    door::Layout layout_;
};

TEST_F(DoorCheckSpool, OwnersModesAndReserve) {
    EXPECT_TRUE(spoolFaults().empty());
    struct Case {
        const char* path;
        mode_t mode;
        const char* fix;
    };
    const Case cases[] = {
        {"/spool/inbox", 0750, "chmod 2750 "}, // no set-group-ID: files keep the door's group
        {"/spool", 0755, "chmod 0710 "},
        {"/spool/work", 0770, "chmod 0700 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const std::string path = root_ + c.path;
        struct stat was {};
        stat(path.c_str(), &was);
        chmod(path.c_str(), c.mode);
        expectOneFault(spoolFaults(), c.fix + path);
        chmod(path.c_str(), was.st_mode & 07777);
    }
    // Another owner than the account: the one a purge left, say.
    layout_.account = "nobody";
    const std::vector<std::string> found = spoolFaults();
    ASSERT_EQ(found.size(), 3u);
    EXPECT_NE(found[0].find("chown nobody:" + layout_.staff + " " + layout_.spool),
              std::string::npos)
        << found[0];

    layout_.account = getpwuid(geteuid())->pw_name;
    layout_.reserve = ~0ull;
    expectOneFault(spoolFaults(), "short of space");

    rmdir((root_ + "/spool/work").c_str());
    layout_.reserve = 0;
    expectOneFault(spoolFaults(), "install -d -o ");
}

// An account whose home is not the package's (a system account made with
// --home /nonexistent): sshd would look for its keys there.
TEST(DoorCheck, AccountShellAndHome) {
    const passwd* me = getpwuid(geteuid());
    door::Layout layout;
    layout.account = me->pw_name;
    layout.door = me->pw_shell;
    layout.home = me->pw_dir;
    layout.staff = getgrgid(me->pw_gid)->gr_name;
    door::Findings findings;
    door::checkAccount(layout, findings);
    expectOneFault(faults(findings), "");

    layout.home = "/var/lib/zorvapp";
    findings = {};
    door::checkAccount(layout, findings);
    expectOneFault(faults(findings), "usermod --home /var/lib/zorvapp");

    // An account with a shell of its own is not the door's to take.
    layout.home = me->pw_dir;
    layout.door = "/usr/sbin/zorvapp-door";
    findings = {};
    door::checkAccount(layout, findings);
    expectOneFault(faults(findings), "usermod --login NEW");
}

TEST(DoorCheck, CollectionByTimerOrCron) {
    struct Case {
        std::vector<const char*> present;
        const char* fault; // empty: none
    };
    const Case cases[] = {
        {{"/run/systemd/system/", "/etc/systemd/system/timers.target.wants/"
                                  "zorvapp-door-collect.timer"},
         ""},
        {{"/run/systemd/system/", "/etc/cron.d/zorvapp-door"}, "systemctl enable --now"},
        {{"/etc/cron.d/zorvapp-door", "/usr/sbin/cron"}, ""},
        {{"/etc/cron.d/zorvapp-door"}, "apt-get install cron"},
        {{"/usr/sbin/cron"}, "--reinstall zorvapp-door"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        const TemporaryDirectory temporary("zorvcheck");
        const std::string& root = temporary.path();
        ASSERT_NE(root, "");
        for (const std::string path : c.present) {
            std::system(("mkdir -p " + root + path.substr(0, path.rfind('/'))).c_str());
            if (path.back() != '/') {
                std::ofstream(root + path) << "";
            }
        }
        door::Findings findings;
        door::checkCollection(root, findings);
        expectOneFault(faults(findings), c.fault);
    }
}

} // namespace
