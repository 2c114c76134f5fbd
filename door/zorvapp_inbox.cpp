// zorvapp-inbox: the group's side of the door's inbox. Lists the
// applications (newest first), shows one as UTF-8 text with its control
// bytes made visible, and exports them as UTF-8 text files. It only reads
// the inbox.
//
//   zorvapp-inbox [--inbox DIR] list [--json]
//   zorvapp-inbox [--inbox DIR] show NAME
//   zorvapp-inbox [--inbox DIR] export DIR
//
// The inbox is DIR, else $ZORVAPP_DOOR_SPOOL/inbox, else
// /var/spool/zorvapp/inbox.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "door/descriptor.h"
#include "door/inbox_reader.h"
#include "door/mail_queue.h"

namespace {

constexpr const char* defaultSpool = "/var/spool/zorvapp";
constexpr int failedStatus = 1;
constexpr int usageStatus = 2;
constexpr mode_t exportMode = 0640;
constexpr mode_t exportDirectoryMode = 0750;
constexpr std::string_view exportSuffix = ".txt";

constexpr const char* usageText = "usage: zorvapp-inbox [--inbox DIR] list [--json]\n"
                                  "       zorvapp-inbox [--inbox DIR] show NAME\n"
                                  "       zorvapp-inbox [--inbox DIR] export DIR\n";

// Writes to stderr, unlike --help, so a mistyped command puts nothing into a pipe reading stdout.
// The result is meant to be returned from main as it is.
int usage() {
    std::fputs(usageText, stderr);
    return usageStatus;
}

// Prints the one-line reason and hands back the exit status, so callers can write `return
// fail(...)`.
int fail(const std::string& what) {
    std::fprintf(stderr, "zorvapp-inbox: %s\n", what.c_str());
    return failedStatus;
}

// A given directory is the inbox itself and is used unchanged, while the environment names the
// spool above it: "/srv/door" becomes "/srv/door/inbox". A variable that is set but empty counts
// as unset; otherwise the path would become "/inbox".
std::string inboxPath(const char* given) {
    if (given != nullptr) {
        return given;
    }
    const char* spool = std::getenv("ZORVAPP_DOOR_SPOOL");
    return std::string(spool != nullptr && *spool != '\0' ? spool : defaultSpool) + "/inbox";
}

// The door's record of what it mailed, <spool>/mail beside the inbox (by
// the path: a linked inbox's other end has no such neighbour).
door::Descriptor openMailRecord(const std::string& inbox) {
    std::string path = inbox;
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    const std::size_t slash = path.rfind('/');
    const std::string spool = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    return door::Descriptor(
        open((spool + "/" + door::mailDirectoryName).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

// "mailed", "not mailed" (it waits for the next collection), or "-" when
// it was never to be mailed (or the record cannot be read).
std::string mailColumn(int mailFd, const std::string& name) {
    switch (mailFd < 0 ? door::MailState::none : door::mailStateOf(mailFd, name)) {
    case door::MailState::mailed:
        return "mailed";
    case door::MailState::waiting:
        return "not mailed";
    case door::MailState::none:
        break;
    }
    return "-";
}

// Code points, for lining up columns (every glyph here is one cell wide).
std::size_t cells(std::string_view text) {
    std::size_t n = 0;
    for (const char c : text) {
        // UTF-8 continuation bytes have the form 10xxxxxx and are skipped. "é" is C3 A9: C3
        // counts, A9 does not, which makes one cell from two bytes.
        n += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    }
    return n;
}

// Two passes: the first finds the widest cell of each column, the second prints. Every row must
// have the same number of cells, because `widths` is resized to each row in turn and then indexed
// by all of them.
void printRows(const std::vector<std::vector<std::string>>& rows) {
    std::vector<std::size_t> widths;
    for (const auto& row : rows) {
        widths.resize(row.size());
        for (std::size_t i = 0; i < row.size(); ++i) {
            widths[i] = std::max(widths[i], cells(row[i]));
        }
    }
    for (const auto& row : rows) {
        std::string line;
        for (std::size_t i = 0; i < row.size(); ++i) {
            line += row[i];
            if (i + 1 < row.size()) {
                // Padded by hand because a printf width counts bytes, not code points. The
                // subtraction cannot wrap, as the width is the maximum over these same rows. A
                // 4-cell text in a 20-cell column gets 18 spaces. The last column gets none, so
                // lines carry no padding at the end.
                line.append(widths[i] - cells(row[i]) + 2, ' ');
            }
        }
        std::printf("%s\n", line.c_str());
    }
}

// JSON's time: ISO 8601, "2026-12-22T18:44:18Z".
std::string isoTime(std::time_t when) {
    std::string text = door::shownTime(when);
    // Replaces every space, so it relies on shownTime putting one only between the date and the
    // time.
    std::replace(text.begin(), text.end(), ' ', 'T');
    return text;
}

int list(int inboxFd, int mailFd, bool json) {
    int others = 0;
    const std::vector<door::InboxItem> items = door::listInbox(inboxFd, others);
    if (json) {
        std::printf("[");
        for (std::size_t i = 0; i < items.size(); ++i) {
            const door::InboxItem& a = items[i];
            std::printf("%s\n {\"name\": %s, \"time\": %s, \"host\": %s, \"connection\": %s, "
                        "\"mark\": %s, \"role\": %s, \"handle\": %s, \"abbreviation\": %s, "
                        "\"mail\": %s}",
                        i == 0 ? "" : ",", door::jsonText(a.name).c_str(),
                        door::jsonText(isoTime(a.when)).c_str(), door::jsonText(a.host).c_str(),
                        door::jsonText(a.connection).c_str(), door::jsonText(a.mark).c_str(),
                        door::jsonText(a.role).c_str(), door::jsonText(a.handle).c_str(),
                        door::jsonText(a.abbreviation).c_str(),
                        door::jsonText(mailColumn(mailFd, a.name)).c_str());
        }
        std::printf("%s]\n", items.empty() ? "" : "\n");
        return 0;
    }
    std::vector<std::vector<std::string>> rows = {
        {"TIME", "HOST", "MARK", "ROLE", "HANDLE", "XY", "MAIL", "NAME"}};
    for (const door::InboxItem& a : items) {
        std::vector<std::string> row = door::listColumns(a);
        row.insert(row.end() - 1, mailColumn(mailFd, a.name));
        rows.push_back(std::move(row));
    }
    printRows(rows);
    if (others > 0) {
        std::fprintf(stderr, "zorvapp-inbox: %d other entries (not applications) left out\n",
                     others);
    }
    return 0;
}

// Why `name` (as it may be shown) could not be read, from errno.
std::string unreadable(const std::string& name) {
    return name + ": " +
           (errno == ELOOP || errno == EINVAL ? "not a plain file" : std::strerror(errno));
}

int show(int inboxFd, const char* name) {
    if (!door::isPlainName(name)) {
        return fail(std::string("not a name in the inbox: ") + door::shownText(name));
    }
    const door::Descriptor fd(door::openApplication(inboxFd, name));
    if (!fd.valid()) {
        return fail(unreadable(door::shownText(name)));
    }
    char last = '\n';
    const bool read = door::copyShown(fd.get(), [&](std::string_view text) {
        if (!text.empty()) {
            last = text.back();
        }
        return std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
    });
    // A run broken off mid-line: the next prompt still starts on a line of its own.
    if (last != '\n') {
        std::fputc('\n', stdout);
    }
    if (!read) {
        return fail(unreadable(door::shownText(name)));
    }
    return std::fflush(stdout) == 0 ? 0 : failedStatus;
}

// Writes the application open as `in` to `name` in `dirFd` as text; false
// (the reason said) when it could not, and nothing is left of it.
bool exportOne(int in, int dirFd, const std::string& name) {
    // O_EXCL: never over an existing file, never through a link.
    const int fd = openat(dirFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, exportMode);
    if (fd < 0) {
        std::fprintf(stderr, "zorvapp-inbox: %s: %s\n", door::shownText(name).c_str(),
                     std::strerror(errno));
        return false;
    }
    bool written =
        door::copyShown(in, [&](std::string_view text) { return door::writeAll(fd, text); }) &&
        fsync(fd) == 0;
    const int saved = errno;
    written = ::close(fd) == 0 && written;
    if (!written) {
        std::fprintf(stderr, "zorvapp-inbox: %s: %s\n", door::shownText(name).c_str(),
                     std::strerror(saved));
        unlinkat(dirFd, name.c_str(), 0);
    }
    return written;
}

// Each application as NAME.txt in `target` (made when missing); one already
// there is kept.
int exportTo(int inboxFd, const char* target) {
    if (mkdir(target, exportDirectoryMode) != 0 && errno != EEXIST) {
        return fail(std::string(target) + ": " + std::strerror(errno));
    }
    const door::Descriptor dir(open(target, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir.valid()) {
        return fail(std::string(target) + ": " + std::strerror(errno));
    }
    struct stat inbox {};
    struct stat there {};
    if (fstat(inboxFd, &inbox) == 0 && fstat(dir.get(), &there) == 0 &&
        inbox.st_dev == there.st_dev && inbox.st_ino == there.st_ino) {
        return fail("will not write into the inbox");
    }
    int others = 0;
    int exported = 0;
    int kept = 0;
    int failed = 0;
    for (const door::InboxItem& a : door::listInbox(inboxFd, others)) {
        const std::string name = a.name + std::string(exportSuffix);
        struct stat st {};
        if (fstatat(dir.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
            ++kept;
            continue;
        }
        const door::Descriptor in(door::openApplication(inboxFd, a.name));
        if (!in.valid()) {
            std::fprintf(stderr, "zorvapp-inbox: %s\n",
                         unreadable(door::shownText(a.name)).c_str());
            ++failed;
        } else if (exportOne(in.get(), dir.get(), name)) {
            ++exported;
        } else {
            ++failed;
        }
    }
    std::printf("zorvapp-inbox: %d exported, %d already there, %d failed\n", exported, kept,
                failed);
    return failed == 0 ? 0 : failedStatus;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string_view> args(argv + 1, argv + argc);
    const char* given = nullptr;
    if (args.size() >= 2 && args[0] == "--inbox") {
        given = argv[2];
        args.erase(args.begin(), args.begin() + 2);
    }
    if (args.size() == 1 && args[0] == "--help") {
        std::fputs(usageText, stdout);
        std::fputs("\nThe applications the door filed, read safely (never written to, no\n"
                   "control byte sent raw), from --inbox DIR, else $ZORVAPP_DOOR_SPOOL/inbox,\n"
                   "else /var/spool/zorvapp/inbox. See zorvapp-inbox(1).\n",
                   stdout);
        return 0;
    }
    if (args.empty()) {
        return usage();
    }
    const std::string path = inboxPath(given);
    const int inboxFd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (inboxFd < 0) {
        return fail(path + ": " + std::strerror(errno));
    }
    const std::string_view command = args[0];
    if (command == "list" && (args.size() == 1 || (args.size() == 2 && args[1] == "--json"))) {
        return list(inboxFd, openMailRecord(path).get(), args.size() == 2);
    }
    if (command == "show" && args.size() == 2) {
        return show(inboxFd, args[1].data());
    }
    if (command == "export" && args.size() == 2) {
        return exportTo(inboxFd, args[1].data());
    }
    return usage();
}
