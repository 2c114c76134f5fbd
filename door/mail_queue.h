// Applications waiting to be mailed, beside the inbox: <spool>/mail holds
// an empty file named as each application in the inbox that has not been
// handed to the MTA yet, renamed NAME.mailed once it has. The inbox stays
// the record; these only say what was mailed.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "door/descriptor.h"
#include "door/mail_settings.h"

namespace door {

constexpr const char* mailDirectoryName = "mail";
constexpr std::string_view mailedSuffix = ".mailed";

// Opens <spool>/mail; `make` makes it when missing, owned as the spool is,
// with the inbox's group (set-group-ID, 2750), so the staff's
// `zorvapp-inbox list` sees it.
Descriptor openMailDirectory(int spoolFd, int inboxFd, bool make);

// Marks the inbox names as waiting to be mailed. False when one could not be.
bool markWaiting(int mailFd, const std::vector<std::string>& names);

// What a round of handoffs did.
struct Mailed {
    int mailed = 0;  // handed over now
    int waiting = 0; // still waiting: the MTA refused or is missing, or the settings are faulty
    std::string why; // the last failure, for the log and the operator
};

// Hands every waiting application over through the settings' sendmail, one
// message each. A name is taken under a lock, so of two collections at once
// only one mails it; the first failure ends the round (the MTA is not
// there), leaving the rest waiting for the next collection.
Mailed handOverWaiting(int mailFd, int inboxFd, const MailSettings& settings,
                       const std::string& host);

// The door's and the collection's part: when the settings want mail, marks
// the names just `filed` as waiting and, when `handOver`, hands over all
// that waits. Nothing when they want none.
Mailed mailFiled(int spoolFd, int inboxFd, const std::vector<std::string>& filed,
                 const std::string& host, bool handOver);

enum class MailState { none, waiting, mailed };

// Whether the inbox's `name` was mailed, waits, or was never to be.
MailState mailStateOf(int mailFd, std::string_view name);

// How many applications wait to be mailed.
int waitingCount(int mailFd);

} // namespace door
