/*
 * Keeps the mail queue as empty files in the mail directory: a mark with an application's inbox
 * name means waiting, the same name plus mailedSuffix means mailed. mailFiled() marks new
 * applications first and then lets handOverWaiting() go through all marks, each under its own
 * lock. The application is read from the inbox only at hand-over, and its mark is renamed only
 * after sendmail has taken the mail, so an interrupted round leaves it waiting. The other
 * functions read the state back from the names alone.
 */
#include "door/mail_queue.h"

#include <cerrno>
#include <cstring>
#include <ctime>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include "door/inbox_reader.h"
#include "door/mail_message.h"
#include "door/sendmail.h"

namespace door {

namespace {

// The set-group-ID bit gives new marks the directory's group.
constexpr mode_t mailDirectoryMode = 02750;
constexpr mode_t markMode = 0640;

std::vector<std::string> waitingNames(int mailFd) {
    std::vector<std::string> names;
    // Opens the directory anew because closedir() closes what it was given, while `mailFd` stays
    // the caller's. A fresh open also starts at the first entry, which a duplicate sharing its
    // position might not.
    const int own = openat(mailFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (own < 0) {
        return names;
    }
    DIR* dir = fdopendir(own);
    if (dir == nullptr) {
        ::close(own);
        return names;
    }
    while (const dirent* e = readdir(dir)) {
        const std::string_view name = e->d_name;
        if (isPlainName(name) && !name.ends_with(mailedSuffix)) {
            names.emplace_back(name);
        }
    }
    closedir(dir);
    return names;
}

// Whether the mark open as `fd` is still the one named `name`.
bool stillNamed(int mailFd, const std::string& name, int fd) {
    struct stat opened {
    }, named{};
    // Must run after the lock is taken. Another collection may have renamed or removed the mark
    // between our open and our lock; the lock would then be on a file that no longer stands for a
    // waiting application, and mailing it would send it twice.
    return fstat(fd, &opened) == 0 && opened.st_nlink > 0 &&
           fstatat(mailFd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
           opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

// `failed` stops further attempts in the round; `skipped` adds to neither count.
enum class Outcome { mailed, failed, skipped };

// Hands over one waiting application, its mark locked by the caller.
Outcome handOverOne(int mailFd, int inboxFd, const std::string& name, const MailSettings& settings,
                    const std::string& host, std::string& why) {
    const std::string done = name + std::string(mailedSuffix);
    struct stat st {};
    if (fstatat(mailFd, done.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        // Mailed already (a collection ended between the two names).
        unlinkat(mailFd, name.c_str(), 0);
        return Outcome::skipped;
    }
    MailApplication application;
    // An application that cannot be read loses its mark, so later rounds do not meet it again.
    if (!readApplication(inboxFd, name, application.content)) {
        why = name + ": not in the inbox (" + std::strerror(errno) + ")";
        syslog(LOG_WARNING, "%s; not mailed, no longer waits", why.c_str());
        unlinkat(mailFd, name.c_str(), 0);
        return Outcome::skipped;
    }
    application.inboxName = name;
    application.when = std::time(nullptr);
    application.host = host;
    const Handoff handoff = handOver(settings.sendmail, mailMessage(settings.to, application),
                                     std::chrono::seconds(settings.timeoutSeconds));
    // The mark is left untouched here, which is what makes the next round try again.
    if (!handoff.taken) {
        why = handoff.why;
        syslog(LOG_ERR, "%s: not mailed, waits for the next collection: %s", name.c_str(),
               why.c_str());
        return Outcome::failed;
    }
    // The MTA has it: from now on it is never handed over again.
    if (renameat(mailFd, name.c_str(), mailFd, done.c_str()) != 0) {
        // If the rename fails, losing the record of the mailing is preferred to a second mail:
        // mailStateOf() then answers `none`.
        unlinkat(mailFd, name.c_str(), 0);
    }
    syslog(LOG_INFO, "%s: mailed", name.c_str());
    return Outcome::mailed;
}

} // namespace

Descriptor openMailDirectory(int spoolFd, int inboxFd, bool make) {
    // The directory starts with mode 0700 so that nobody else gets in before its group is set. If
    // it exists already, mkdirat() fails and the plain open below takes it as it is, owner and
    // mode unchanged.
    if (make && mkdirat(spoolFd, mailDirectoryName, 0700) == 0) {
        Descriptor made(openat(spoolFd, mailDirectoryName, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        struct stat spool {}, inbox{};
        if (made.valid() && fstat(spoolFd, &spool) == 0 && fstat(inboxFd, &inbox) == 0) {
            // The spool's owner (the account, also when root collects).
            if (fchown(made.get(), spool.st_uid, inbox.st_gid) != 0) {
                syslog(LOG_WARNING, "%s/: not given the inbox's group: %s", mailDirectoryName,
                       std::strerror(errno));
            }
            // Set explicitly because the umask would trim a mode given to mkdirat().
            fchmod(made.get(), mailDirectoryMode);
        }
        return made;
    }
    return Descriptor(
        openat(spoolFd, mailDirectoryName, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

bool markWaiting(int mailFd, const std::vector<std::string>& names) {
    bool all = true;
    for (const std::string& name : names) {
        // O_EXCL makes an existing mark an error, which is logged and turns the result false; the
        // remaining names are still marked.
        const int fd = openat(mailFd, name.c_str(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, markMode);
        if (fd < 0) {
            syslog(LOG_ERR, "%s: cannot wait to be mailed: %s", name.c_str(), std::strerror(errno));
            all = false;
            continue;
        }
        ::close(fd);
    }
    return all;
}

Mailed handOverWaiting(int mailFd, int inboxFd, const MailSettings& settings,
                       const std::string& host) {
    Mailed round;
    const std::vector<std::string> names = waitingNames(mailFd);
    // With faulty settings nothing is tried, and each mark counts as waiting.
    if (!settings.fault.empty()) {
        round.waiting = static_cast<int>(names.size());
        round.why = settings.fault;
        if (!names.empty()) {
            syslog(LOG_ERR, "%d applications not mailed, they wait: %s", round.waiting,
                   settings.fault.c_str());
        }
        return round;
    }
    // After one failure the rest are only counted, since they would go through the same sendmail.
    // If the first of three is mailed and the second fails, the result is 1 mailed and 2 waiting.
    bool failed = false;
    for (const std::string& name : names) {
        // The lock belongs to this open file, not to its name, so it still holds while
        // handOverOne() renames or removes the mark.
        const Descriptor mark(openat(mailFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
        // Busy: another collection is handing it over right now.
        if (!mark.valid() || flock(mark.get(), LOCK_EX | LOCK_NB) != 0 ||
            !stillNamed(mailFd, name, mark.get())) {
            continue;
        }
        if (failed) {
            ++round.waiting;
            continue;
        }
        switch (handOverOne(mailFd, inboxFd, name, settings, host, round.why)) {
        case Outcome::mailed:
            ++round.mailed;
            break;
        case Outcome::failed:
            failed = true;
            ++round.waiting;
            break;
        case Outcome::skipped:
            break;
        }
    }
    return round;
}

Mailed mailFiled(int spoolFd, int inboxFd, const std::vector<std::string>& filed,
                 const std::string& host, bool handOver) {
    const MailSettings settings = readMailSettings();
    // Returns before any mark is made, so turning mail on later does not send the applications
    // filed in this call.
    if (!settings.wanted()) {
        return {};
    }
    const Descriptor mail = openMailDirectory(spoolFd, inboxFd, true);
    Mailed round;
    if (!mail.valid()) {
        round.waiting = static_cast<int>(filed.size());
        round.why = std::string(mailDirectoryName) + "/: " + std::strerror(errno);
        syslog(LOG_ERR, "%s/: %s; applications are not mailed", mailDirectoryName,
               std::strerror(errno));
        return round;
    }
    // The result can be ignored: failures are logged inside, and the marks that exist can still be
    // handed over.
    markWaiting(mail.get(), filed);
    if (!handOver) {
        return round;
    }
    // Works on the whole directory, so applications left from earlier rounds go out along with
    // `filed`.
    return handOverWaiting(mail.get(), inboxFd, settings, host);
}

MailState mailStateOf(int mailFd, std::string_view name) {
    struct stat st {};
    const std::string waiting(name);
    // The waiting name is looked up first on purpose. If a collection renames the mark between the
    // two lookups, the second still finds it; in the reverse order both could miss and give
    // `none`.
    if (fstatat(mailFd, waiting.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        return MailState::waiting;
    }
    const std::string done = waiting + std::string(mailedSuffix);
    if (fstatat(mailFd, done.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        return MailState::mailed;
    }
    return MailState::none;
}

int waitingCount(int mailFd) {
    // Takes no locks, so a mark being handed over at this moment is counted too.
    return static_cast<int>(waitingNames(mailFd).size());
}

} // namespace door
