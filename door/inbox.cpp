#include "door/inbox.h"

#include "door/descriptor.h"
#include "door/directory.h"
#include "door/fault_point.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

namespace door {

namespace {

// The program's last line in every application it completes.
constexpr std::string_view trailerLine = "\n---> code plimb zorv productions <---\r\n";
constexpr std::string_view applicationSuffix = "-ZORV.APP";
constexpr std::string_view partialPrefix = ".";
constexpr std::string_view partialSuffix = ".part";
// time, host, connection (and copy), mark, application
constexpr std::size_t nameFields = 5;
constexpr std::size_t connectionField = 2;
constexpr std::size_t applicationField = 4;
constexpr std::size_t typedCharacters = 2;

constexpr int breakStatus = 130;  // Ctrl+C (Break), as SIGINT
constexpr int hangUpStatus = 129; // 128 + SIGHUP

constexpr mode_t inboxFileMode = 0640;
// More copies than this of one name in one second means something is wrong.
constexpr int maxCopies = 1000;

bool isAsciiAlnum(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Gives an inbox file the inbox's group and the inbox's mode: a link keeps
// the group the program's file was made with, and the door's umask takes
// the group's bits from a copy. Only a warning when it fails (the door's
// account is not in the inbox's group): the file is filed all the same.
void giveToInboxGroup(int fd, int inboxFd) {
    struct stat inbox {};
    if (fstat(inboxFd, &inbox) != 0 || fchown(fd, static_cast<uid_t>(-1), inbox.st_gid) != 0) {
        syslog(LOG_WARNING, "an inbox file keeps its group, the inbox's group cannot read it: %s",
               std::strerror(errno));
    }
    fchmod(fd, inboxFileMode);
}

// Copies the open file `in` to a new file `name` in `dirFd`, synced to disk.
bool copyInto(int in, int dirFd, const std::string& name) {
    const int out =
        openat(dirFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, inboxFileMode);
    if (out < 0) {
        return false;
    }
    bool ok = true;
    char buffer[8192];
    for (;;) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n == 0) {
            break;
        }
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            ok = false;
            break;
        }
        if (!writeAll(out, std::string_view(buffer, static_cast<std::size_t>(n)))) {
            ok = false;
            break;
        }
    }
    if (ok) {
        giveToInboxGroup(out, dirFd);
    }
    ok = ok && fsync(out) == 0;
    ok = (::close(out) == 0) && ok;
    if (!ok) {
        const int saved = errno;
        unlinkat(dirFd, name.c_str(), 0);
        errno = saved;
    }
    return ok;
}

// Links `from` in `fromDir` as the first free copy of the entry's name in
// `inboxFd`; the name used, or empty (errno set).
std::string linkUnderFreeName(int fromDir, const std::string& from, int inboxFd,
                              const InboxEntry& entry) {
    for (int copy = 1; copy <= maxCopies; ++copy) {
        std::string name = inboxName(entry, copy);
        // link(2) never replaces an existing name, unlike rename(2).
        if (linkat(fromDir, from.c_str(), inboxFd, name.c_str(), 0) == 0) {
            return name;
        }
        if (errno != EEXIST) {
            return {};
        }
    }
    errno = EEXIST;
    return {};
}

// The fields of an inbox name, split at '_' (which no field holds).
std::vector<std::string_view> fieldsOf(std::string_view name) {
    std::vector<std::string_view> fields;
    for (;;) {
        const std::size_t at = name.find('_');
        fields.push_back(name.substr(0, at));
        if (at == std::string_view::npos) {
            return fields;
        }
        name.remove_prefix(at + 1);
    }
}

// Whether an inbox name's connection field is `connection`, or a copy of it
// ("-2", "-3", ...).
bool isConnectionField(std::string_view field, std::string_view connection) {
    if (!field.starts_with(connection)) {
        return false;
    }
    field.remove_prefix(connection.size());
    if (field.empty()) {
        return true;
    }
    if (field.size() < 2 || field[0] != '-') {
        return false;
    }
    for (const char c : field.substr(1)) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

} // namespace

std::string_view endingMark(Ending ending) {
    switch (ending) {
    case Ending::finished:
        return "finished";
    case Ending::breakKey:
        return "broken-break";
    case Ending::hangUp:
        return "broken-hangup";
    case Ending::timeOut:
        return "broken-timeout";
    case Ending::orphaned:
        return "broken-orphaned";
    case Ending::ended:
        break;
    }
    return "broken-ended";
}

Ending judge(const RunEnd& run, bool trailerPresent) {
    // A free line can hold the trailer's text, so the file alone does not
    // tell; the status alone does not either (the file may be short). A run
    // that ended on its own with status 0 was not broken off, whatever came
    // after it (a hang-up during the closing screen).
    if (run.status == 0 && trailerPresent) {
        return Ending::finished;
    }
    if (run.timedOut) {
        return Ending::timeOut;
    }
    if (run.hangUp || run.status == hangUpStatus) {
        return Ending::hangUp;
    }
    if (run.status == breakStatus) {
        return Ending::breakKey;
    }
    return Ending::ended;
}

bool endsWithTrailer(std::string_view content) {
    return content.ends_with(trailerLine);
}

bool isApplicationName(std::string_view name) {
    return name.size() == typedCharacters + applicationSuffix.size() &&
           name.ends_with(applicationSuffix);
}

std::string safeNamePart(std::string_view text) {
    std::string out;
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (isAsciiAlnum(c)) {
            out += ch;
        } else {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", c);
            out += escaped;
        }
    }
    return out;
}

std::string inboxName(const InboxEntry& entry, int copy) {
    std::tm utc{};
    gmtime_r(&entry.when, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);
    std::string connection = safeNamePart(entry.connection);
    if (copy > 1) {
        connection += "-" + std::to_string(copy);
    }
    // The suffix is the program's own; only the typed characters need care.
    const std::string_view typed =
        std::string_view(entry.applicationName).substr(0, typedCharacters);
    return std::string(stamp) + "_" + safeNamePart(entry.host) + "_" + connection + "_" +
           std::string(endingMark(entry.ending)) + "_" + safeNamePart(typed) +
           std::string(applicationSuffix);
}

std::string moveIntoInbox(int fromFd, const std::string& name, int inboxFd,
                          const InboxEntry& entry) {
    struct stat st {};
    // Only a plain file the program made; never through a link.
    if (fstatat(fromFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) {
        return {};
    }
    std::string used = linkUnderFreeName(fromFd, name, inboxFd, entry);
    if (!used.empty()) {
        const int fd = openat(inboxFd, used.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0) {
            giveToInboxGroup(fd, inboxFd);
            ::close(fd);
        }
    } else if (errno == EXDEV) {
        // The inbox is on another file system (a shared one, say).
        const int in = openat(fromFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (in < 0) {
            return {};
        }
        const std::string hidden = "." + inboxName(entry) + ".part";
        const bool copied = copyInto(in, inboxFd, hidden);
        ::close(in);
        if (!copied) {
            return {};
        }
        used = linkUnderFreeName(inboxFd, hidden, inboxFd, entry);
        const int saved = errno;
        unlinkat(inboxFd, hidden.c_str(), 0);
        if (used.empty()) {
            errno = saved;
            return {};
        }
    } else {
        return {};
    }
    // The inbox's new name on the disk before the working file goes.
    fsync(inboxFd);
    faultPoint("filed");
    unlinkat(fromFd, name.c_str(), 0);
    return used;
}

std::string filedAs(int fromFd, const std::string& name, int inboxFd,
                    const std::string& connection) {
    struct stat working {};
    if (fstatat(fromFd, name.c_str(), &working, AT_SYMLINK_NOFOLLOW) != 0) {
        return {};
    }
    const std::string safeConnection = safeNamePart(connection);
    const std::string application =
        safeNamePart(std::string_view(name).substr(0, typedCharacters)) +
        std::string(applicationSuffix);
    for (const std::string& filed : namesIn(inboxFd)) {
        const std::vector<std::string_view> fields = fieldsOf(filed);
        struct stat st {};
        if (fields.size() == nameFields && fields[applicationField] == application &&
            isConnectionField(fields[connectionField], safeConnection) &&
            fstatat(inboxFd, filed.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
            st.st_size == working.st_size) {
            return filed;
        }
    }
    return {};
}

bool isPartialCopy(std::string_view name, std::string& connection) {
    if (!name.starts_with(partialPrefix) || !name.ends_with(partialSuffix)) {
        return false;
    }
    name.remove_prefix(partialPrefix.size());
    name.remove_suffix(partialSuffix.size());
    const std::vector<std::string_view> fields = fieldsOf(name);
    if (fields.size() != nameFields || fields[connectionField].empty() ||
        !fields[applicationField].ends_with(applicationSuffix)) {
        return false;
    }
    // The door's own connection names: letters and digits, never a path.
    for (const char c : fields[connectionField]) {
        if (!isAsciiAlnum(static_cast<unsigned char>(c))) {
            return false;
        }
    }
    connection = std::string(fields[connectionField]);
    return true;
}

} // namespace door
