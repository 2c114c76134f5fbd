// zorvapp-door --check's lines on mail: the setting (the addresses, the
// MTA's sendmail) and the applications waiting to be handed over.
#pragma once

#include <string>

#include "door/health.h"
#include "door/mail_settings.h"

namespace door {

// `spool` is the spool the doors use; its mail/ holds what waits.
void checkMail(const MailSettings& settings, const std::string& spool, Findings& findings);

} // namespace door
