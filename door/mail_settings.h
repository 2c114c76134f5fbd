// Where the door mails the applications it files: the addresses, the MTA's
// sendmail program and how long it may take. Read from
// /etc/zorvapp-door/mail.conf (NAME=value lines), each setting overridden
// by the environment variable of the same name when that is set.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace door {

constexpr const char* mailSettingsFile = "/etc/zorvapp-door/mail.conf";
constexpr const char* defaultSendmail = "/usr/sbin/sendmail";
constexpr long defaultMailTimeoutSeconds = 60;

struct MailSettings {
    std::vector<std::string> to; // none: nothing is mailed
    std::string sendmail = defaultSendmail;
    long timeoutSeconds = defaultMailTimeoutSeconds;
    // Why the settings cannot be used, empty when they can. Applications
    // then wait, not mailed, until they are mended.
    std::string fault;
    bool wanted() const { return !to.empty() || !fault.empty(); }
};

// ZORVAPP_DOOR_MAIL_TO (addresses, separated by commas),
// ZORVAPP_DOOR_SENDMAIL (an absolute path), ZORVAPP_DOOR_MAIL_TIMEOUT
// (seconds) from `file` (a missing file sets nothing) and the environment.
MailSettings readMailSettings(const char* file = mailSettingsFile);

// An address the message may carry in its To: header as it stands:
// local@domain, or a local user's name; nothing that needs quoting.
bool isMailAddress(std::string_view text);

} // namespace door
