#include "door/spool.h"

#include "door/directory.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string_view>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

namespace door {

namespace {

constexpr std::size_t connectionLength = 16;
constexpr int nameAttempts = 8;
// Enough of a lock file for its two short lines.
constexpr std::size_t lockContentMax = 512;
constexpr std::string_view sourceKey = "source=";
constexpr std::string_view endKey = "end=";

// Lower-case letters and digits from the kernel's random source: the
// connection's name, for its working directory and its inbox names.
std::string randomConnectionName() {
    constexpr std::string_view alphabet = "abcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char bytes[connectionLength];
    std::size_t got = 0;
    while (got < sizeof bytes) {
        const ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return {};
        }
        got += static_cast<std::size_t>(n);
    }
    std::string name;
    for (const unsigned char b : bytes) {
        // 252 of 256 values map evenly; the bias of the rest is negligible
        // for a name that only has to be hard to guess.
        name += alphabet[b % alphabet.size()];
    }
    return name;
}

// What a lock file says: where the connection came from, how its run ended.
struct LockContent {
    std::string source;
    bool ended = false;
    RunEnd run;
};

LockContent readLock(int lockFd) {
    char buffer[lockContentMax];
    const ssize_t n = pread(lockFd, buffer, sizeof buffer, 0);
    LockContent content;
    std::string_view text(buffer, n > 0 ? static_cast<std::size_t>(n) : 0);
    while (!text.empty()) {
        const std::size_t end = std::min(text.find('\n'), text.size());
        const std::string_view line = text.substr(0, end);
        text.remove_prefix(std::min(end + 1, text.size()));
        if (line.starts_with(sourceKey)) {
            content.source = line.substr(sourceKey.size());
        } else if (line.starts_with(endKey)) {
            const std::string values(line.substr(endKey.size()));
            int hangUp = 0;
            int timedOut = 0;
            if (std::sscanf(values.c_str(), "%d %d %d", &content.run.status, &hangUp, &timedOut) ==
                3) {
                content.ended = true;
                content.run.hangUp = hangUp != 0;
                content.run.timedOut = timedOut != 0;
            }
        }
    }
    return content;
}

// Whether the lock file open as `lockFd` is still the one named in `dirFd`
// (a collector removes it, and the directory, while holding the lock).
bool stillNamed(int dirFd, int lockFd) {
    struct stat opened {
    }, named{};
    return fstat(lockFd, &opened) == 0 && opened.st_nlink > 0 &&
           fstatat(dirFd, lockFileName, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
           opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

bool endsWithTrailerOnDisk(int dirFd, const std::string& name) {
    const Descriptor fd(openat(dirFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.valid()) {
        return false;
    }
    struct stat st {};
    char tail[64];
    ssize_t n = 0;
    if (fstat(fd.get(), &st) == 0) {
        const off_t from = std::max<off_t>(0, st.st_size - static_cast<off_t>(sizeof tail));
        n = pread(fd.get(), tail, sizeof tail, from);
    }
    return n > 0 && endsWithTrailer(std::string_view(tail, static_cast<std::size_t>(n)));
}

// Where a collection is: the working directory whose lock it holds, how its
// run ended (none: orphaned) and whether a door that died may have filed
// some of it already.
struct Collecting {
    int workFd;
    const std::string& connection;
    int dirFd;
    int inboxFd;
    const RunEnd* run;
    bool orphan;
    const std::string& host;
};

// Files one application of the directory into the inbox, counting it in
// `done`; false when it has to stay where it is.
bool fileApplication(const Collecting& c, const std::string& name, Collected& done) {
    if (c.orphan) {
        if (const std::string filed = filedAs(c.dirFd, name, c.inboxFd, c.connection);
            !filed.empty()) {
            // Its door died after filing it and before removing this copy.
            ++done.moved;
            done.filed.push_back(filed);
            syslog(LOG_NOTICE, "%s: %s is in the inbox already as %s", c.connection.c_str(),
                   name.c_str(), filed.c_str());
            return true;
        }
    }
    InboxEntry entry;
    entry.when = std::time(nullptr);
    entry.host = c.host;
    entry.connection = c.connection;
    entry.ending =
        c.run == nullptr ? Ending::orphaned : judge(*c.run, endsWithTrailerOnDisk(c.dirFd, name));
    entry.applicationName = name;
    const std::string used = moveIntoInbox(c.dirFd, name, c.inboxFd, entry);
    if (used.empty()) {
        ++done.left;
        syslog(LOG_ERR, "%s: %s stays in work/, the inbox cannot take it: %s", c.connection.c_str(),
               name.c_str(), std::strerror(errno));
        return false;
    }
    ++done.moved;
    done.filed.push_back(used);
    syslog(LOG_INFO, "%s: %s", c.connection.c_str(), used.c_str());
    return true;
}

// Moves the applications of a working directory whose lock the caller holds,
// then removes the directory when nothing had to stay.
Collected collectLocked(const Collecting& c) {
    Collected done;
    for (const std::string& name : namesIn(c.dirFd)) {
        if (name == lockFileName) {
            continue;
        }
        struct stat st {};
        // Only a plain file the program made; never through a link.
        const bool application = isApplicationName(name) &&
                                 fstatat(c.dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                                 S_ISREG(st.st_mode);
        if (application && st.st_size == 0) {
            // Nothing the applicant typed reached the disk: there is nothing
            // to file, and an empty file is no application.
            ++done.empty;
            syslog(LOG_ERR, "%s: %s is empty, not filed", c.connection.c_str(), name.c_str());
        } else if (application && !fileApplication(c, name, done)) {
            continue;
        }
        // The program makes nothing else; whatever is left goes.
        unlinkat(c.dirFd, name.c_str(), 0);
    }
    if (done.left > 0) {
        return done;
    }
    unlinkat(c.dirFd, lockFileName, 0);
    if (unlinkat(c.workFd, c.connection.c_str(), AT_REMOVEDIR) == 0) {
        ++done.directories;
    } else if (errno != ENOENT && errno != ENOTEMPTY) {
        // (ENOENT, ENOTEMPTY: another collector, or a new door, got there.)
        syslog(LOG_ERR, "%s: working directory left behind: %s", c.connection.c_str(),
               std::strerror(errno));
    }
    return done;
}

void add(Collected& total, const Collected& one) {
    total.directories += one.directories;
    total.moved += one.moved;
    total.left += one.left;
    total.empty += one.empty;
    total.stale += one.stale;
    total.filed.insert(total.filed.end(), one.filed.begin(), one.filed.end());
}

} // namespace

bool makeWorkingDirectory(int workFd, const std::string& source, WorkingDirectory& made) {
    for (int attempt = 0; attempt < nameAttempts; ++attempt) {
        const std::string name = randomConnectionName();
        if (name.empty() || mkdirat(workFd, name.c_str(), 0700) != 0) {
            continue;
        }
        Descriptor dir(openat(workFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        Descriptor lock(!dir.valid() ? -1
                                     : openat(dir.get(), lockFileName,
                                              O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
        // A collector that came between mkdir and the lock may have taken
        // the empty directory away: then the lock is not the named one.
        if (lock.valid() && flock(lock.get(), LOCK_EX) == 0 && stillNamed(dir.get(), lock.get()) &&
            writeAll(lock.get(), std::string(sourceKey) + source + "\n")) {
            made.name = name;
            made.dir = std::move(dir);
            made.lock = std::move(lock);
            return true;
        }
    }
    return false;
}

void recordRunEnd(const WorkingDirectory& directory, const RunEnd& run) {
    char line[64];
    std::snprintf(line, sizeof line, "%.*s%d %d %d\n", static_cast<int>(endKey.size()),
                  endKey.data(), run.status, run.hangUp ? 1 : 0, run.timedOut ? 1 : 0);
    if (lseek(directory.lock.get(), 0, SEEK_END) < 0 || !writeAll(directory.lock.get(), line)) {
        syslog(LOG_WARNING, "%s: the run's end is not recorded: %s", directory.name.c_str(),
               std::strerror(errno));
    }
}

Collected collectOwn(int workFd, WorkingDirectory& directory, int inboxFd, const RunEnd& run,
                     const std::string& host) {
    Collected done =
        collectLocked({workFd, directory.name, directory.dir.get(), inboxFd, &run, false, host});
    directory.dir.reset();
    directory.lock.reset();
    return done;
}

Collected collectOrphans(int workFd, int inboxFd, const std::string& host) {
    Collected total;
    int taken = 0;
    for (const std::string& name : namesIn(workFd)) {
        const Descriptor dir(
            openat(workFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!dir.valid()) {
            continue;
        }
        // Made when missing: a door that has just made its directory takes
        // this one, or finds its directory gone and makes another.
        const Descriptor lock(
            openat(dir.get(), lockFileName, O_RDONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (lock.valid() && flock(lock.get(), LOCK_EX | LOCK_NB) == 0 &&
            stillNamed(dir.get(), lock.get())) {
            const LockContent content = readLock(lock.get());
            syslog(LOG_NOTICE, "%s: collecting, its door is gone", name.c_str());
            ++taken;
            add(total, collectLocked({workFd, name, dir.get(), inboxFd,
                                      content.ended ? &content.run : nullptr, true, host}));
        }
    }
    // A door that died copying across file systems left its hidden copy.
    if (taken > 0) {
        total.stale = removeStaleCopies(workFd, inboxFd);
    }
    return total;
}

int removeStaleCopies(int workFd, int inboxFd) {
    int removed = 0;
    for (const std::string& name : namesIn(inboxFd)) {
        std::string connection;
        if (!isPartialCopy(name, connection)) {
            continue;
        }
        // Held while the copy goes, so that no collector takes the directory
        // (and starts a copy of that name) meanwhile.
        const Descriptor dir(
            openat(workFd, connection.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        const Descriptor lock(
            !dir.valid() ? -1 : openat(dir.get(), lockFileName, O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
        if (lock.valid() && flock(lock.get(), LOCK_EX | LOCK_NB) != 0) {
            continue; // its door, or a collector, is writing it now
        }
        if (unlinkat(inboxFd, name.c_str(), 0) == 0) {
            ++removed;
            syslog(LOG_NOTICE, "removed %s, a copy its door did not finish", name.c_str());
        }
    }
    return removed;
}

int liveFrom(int workFd, const std::string& source) {
    int live = 0;
    for (const std::string& name : namesIn(workFd)) {
        const Descriptor dir(
            openat(workFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!dir.valid()) {
            continue;
        }
        const Descriptor lock(openat(dir.get(), lockFileName, O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
        if (lock.valid() && readLock(lock.get()).source == source &&
            flock(lock.get(), LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
            ++live;
        }
    }
    return live;
}

} // namespace door
