/*
 * Reports on mail in two independent steps: one finding on the settings, then at most one on the
 * spool's mail directory. The second step runs even when mail is off or its settings are faulty,
 * so marks left by earlier rounds still show up. The marks are only counted, through
 * waitingCount(); nothing is sent or changed here.
 */
#include "door/mail_check.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

#include "door/descriptor.h"
#include "door/mail_queue.h"

namespace door {

namespace {

std::string joined(const std::vector<std::string>& items) {
    std::string out;
    for (const std::string& item : items) {
        out += (out.empty() ? "" : ", ") + item;
    }
    return out;
}

} // namespace

void checkMail(const MailSettings& settings, const std::string& spool, Findings& findings) {
    const std::string file = mailSettingsFile;
    // The first branch that matches gives the only finding on the settings, so a settings fault
    // hides whatever is wrong with the sendmail path.
    if (!settings.fault.empty()) {
        findings.fault("mail: " + settings.fault + " (applications wait, not mailed)",
                       "set it in " + file + " (addresses separated by commas)");
    } else if (settings.to.empty()) {
        findings.ok("mail: off (no ZORVAPP_DOOR_MAIL_TO in " + file +
                    "); applications stay in the inbox only");
    } else if (access(settings.sendmail.c_str(), X_OK) != 0) {
        // access() answers for the real user who runs the check, so root and the door's account
        // can get different results for the same path.
        findings.fault("mail: to " + joined(settings.to) + ", but " + settings.sendmail + ": " +
                           std::strerror(errno),
                       "install an MTA (exim4, nullmailer, ...) or set ZORVAPP_DOOR_SENDMAIL in " +
                           file);
    } else {
        findings.ok("mail: to " + joined(settings.to) + " through " + settings.sendmail +
                    " -t -oi");
    }
    const Descriptor mail(
        open((spool + "/" + mailDirectoryName).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!mail.valid()) {
        // A directory that does not exist yet is normal, since mailFiled() makes it when first
        // needed; other errors are reported.
        if (errno != ENOENT) {
            findings.fault(spool + "/" + mailDirectoryName + ": " + std::strerror(errno),
                           "give it to the door's account, mode 2750, the staff's group");
        }
        return;
    }
    if (const int waiting = waitingCount(mail.get()); waiting > 0) {
        findings.fault("mail: " + std::to_string(waiting) + " applications wait, not mailed",
                       "see why in the door's log (journalctl -t zorvapp-door); the next "
                       "collection hands them over");
    } else {
        findings.ok("mail: no application waits to be mailed");
    }
}

} // namespace door
