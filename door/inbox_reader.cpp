/*
 * Reads applications back out of the inbox: takes their names apart, opens the files and turns
 * their code page 437 bytes into text for a terminal or for JSON. listInbox joins the parts:
 * parseInboxName fills an InboxItem from the name, readApplication fetches the head of the file
 * through openApplication, and readFirstLine adds handle and role. shownText and copyShown share
 * one conversion, the first for bytes in memory, the second piece by piece from a descriptor. No
 * state is kept between calls.
 */
#include "door/inbox_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/role.h"
#include "door/descriptor.h"
#include "platform/terminal/cp437.h"

namespace door {

namespace {

// door/inbox.cpp builds names with the same suffix and the same count of typed characters; names
// parse only while both sides agree.
constexpr std::string_view applicationSuffix = "-ZORV.APP";
constexpr std::string_view firstLineLabel = "zorv application: ";
// "20261222T184418Z"
constexpr std::size_t stampLength = 16;
constexpr std::size_t typedCharacters = 2;
// The first line is at most the label, 14 typed characters and the role.
constexpr std::size_t firstLineBytes = 256;
// How much of a file is read at a time.
constexpr std::size_t readPiece = 64 * 1024;

// Bytes below this are control characters, which are not passed on as they are.
constexpr std::uint8_t firstPrintable = 0x20;
constexpr std::uint8_t deleteByte = 0x7F;
constexpr std::uint8_t blankByte = 0xFF;
constexpr std::uint8_t caretOffset = 0x40; // 0x01 is ^A

// Splits `text` at `separator`; the fields of an inbox name never hold one.
std::vector<std::string_view> split(std::string_view text, char separator) {
    // There is one field more than there are separators, so empty text gives one empty field. For
    // the last field at is npos, and substr cuts the oversized count to what is left.
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = text.find(separator, start);
        fields.push_back(text.substr(start, at - start));
        if (at == std::string_view::npos) {
            return fields;
        }
        start = at + 1;
    }
}

// Capitals only, as safeNamePart writes its escapes with %02X.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Undoes the door's %XX; false on a malformed escape.
bool unescape(std::string_view text, std::string& out) {
    out.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // Both digits must be there: "%4" fails, as 0 + 2 reaches its size of 2, while "%41" gives
        // 4 * 16 + 1 = 65, 'A'.
        if (i + 2 >= text.size()) {
            return false;
        }
        const int high = hexDigit(text[i + 1]);
        const int low = hexDigit(text[i + 2]);
        if (high < 0 || low < 0) {
            return false;
        }
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return true;
}

// Does not check the range itself: at + count must lie within the text, which parseStamp ensures
// by testing the size first.
bool readDigits(std::string_view text, std::size_t at, std::size_t count, int& value) {
    value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return false;
        }
        value = value * 10 + (text[i] - '0');
    }
    return true;
}

bool parseStamp(std::string_view stamp, std::time_t& when) {
    if (stamp.size() != stampLength || stamp[8] != 'T' || stamp[15] != 'Z') {
        return false;
    }
    std::tm utc{};
    int year = 0;
    int month = 0;
    if (!readDigits(stamp, 0, 4, year) || !readDigits(stamp, 4, 2, month) ||
        !readDigits(stamp, 6, 2, utc.tm_mday) || !readDigits(stamp, 9, 2, utc.tm_hour) ||
        !readDigits(stamp, 11, 2, utc.tm_min) || !readDigits(stamp, 13, 2, utc.tm_sec)) {
        return false;
    }
    // tm counts years from 1900 and months from 0, so 20261222 becomes year 126 and month 11.
    utc.tm_year = year - 1900;
    utc.tm_mon = month - 1;
    // timegm takes the fields as UTC, matching the gmtime_r that made the stamp; mktime would
    // apply the host's time zone.
    when = timegm(&utc);
    return true;
}

void appendJsonEscape(std::string& out, unsigned code) {
    char escaped[8];
    std::snprintf(escaped, sizeof escaped, "\\u%04x", code);
    out += escaped;
}

// shownText() onto the end of `out`.
void appendShown(std::string& out, std::string_view bytes) {
    // CR LF becomes one newline. A CR or LF on its own is shown as ^M (0x0D + 0x40 = 0x4D) or ^J,
    // and ESC as ^[, so terminal sequences typed into an application are displayed instead of
    // acted on.
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<std::uint8_t>(bytes[i]);
        if (b == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
            out += '\n';
            ++i;
        } else if (b < firstPrintable) {
            out += '^';
            out += static_cast<char>(b + caretOffset);
        } else if (b == deleteByte) {
            out += "^?";
        } else if (b == blankByte) {
            out += "<FF>";
        } else {
            out += cp437::toUtf8(b);
        }
    }
}

} // namespace

// The item is filled as the tests go on, so after false it may be half set and should be dropped,
// as listInbox does. A copy number such as "-2" stays part of the connection.
bool parseInboxName(std::string_view name, InboxItem& item) {
    const std::vector<std::string_view> fields = split(name, '_');
    if (fields.size() != 5 || !parseStamp(fields[0], item.when)) {
        return false;
    }
    const std::string_view application = fields[4];
    if (application.size() <= applicationSuffix.size() ||
        application.substr(application.size() - applicationSuffix.size()) != applicationSuffix) {
        return false;
    }
    if (!unescape(fields[1], item.host) || !unescape(fields[2], item.connection) ||
        !unescape(application.substr(0, application.size() - applicationSuffix.size()),
                  item.abbreviation)) {
        return false;
    }
    // The length is tested after unescaping: "%2F%41" is six characters in the name but two typed
    // ones.
    if (item.abbreviation.size() != typedCharacters || fields[3].empty()) {
        return false;
    }
    // The mark is taken as it stands, without a check against the known ones. The name stays
    // escaped, because it is what opens the file.
    item.mark = std::string(fields[3]);
    item.name = std::string(name);
    return true;
}

// Handle and role are set together or both left empty, which is the result when the line is cut
// off, lacks the label or ends in no known role.
void readFirstLine(std::string_view content, InboxItem& item) {
    item.handle.clear();
    item.role.clear();
    const std::size_t end = content.find("\r\n");
    if (end == std::string_view::npos ||
        content.substr(0, firstLineLabel.size()) != firstLineLabel) {
        return;
    }
    // The label holds no CR LF and the content starts with it, so end is at least the label's
    // length and the subtraction cannot wrap.
    const std::string_view rest =
        content.substr(firstLineLabel.size(), end - firstLineLabel.size());
    for (const Role& row : roles) {
        const std::string_view role = row.name;
        const std::string suffix = " (" + std::string(role) + ")";
        // The role is matched at the end of the line, so a handle that holds parentheses of its
        // own stays whole.
        if (rest.size() >= suffix.size() && rest.substr(rest.size() - suffix.size()) == suffix) {
            item.role = std::string(role);
            item.handle = std::string(rest.substr(0, rest.size() - suffix.size()));
            return;
        }
    }
}

std::string shownText(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() * 2);
    appendShown(out, bytes);
    return out;
}

std::string jsonText(std::string_view bytes) {
    std::string out = "\"";
    for (const char ch : bytes) {
        const auto b = static_cast<std::uint8_t>(ch);
        if (b == '"' || b == '\\') {
            out += '\\';
            out += ch;
        } else if (b < firstPrintable || b == deleteByte) {
            appendJsonEscape(out, b);
        } else if (b == blankByte) {
            out += "\u00a0"; // the code page's no-break space
        } else {
            out += cp437::toUtf8(b);
        }
    }
    return out + "\"";
}

// Without a slash the name cannot lead out of the inbox, and the leading dot rules out ".", ".."
// and the hidden partial copies of a move.
bool isPlainName(std::string_view name) {
    return !name.empty() && name[0] != '.' && name.find('/') == std::string_view::npos;
}

// The caller owns the returned descriptor and must close it; on failure the result is not a valid
// one and errno is set.
int openApplication(int inboxFd, std::string_view name) {
    if (!isPlainName(name)) {
        errno = EINVAL;
        return -1;
    }
    // openat needs a terminated string, which a string_view does not promise.
    const std::string path(name);
    // O_NONBLOCK: a FIFO put there does not hang the reader.
    Descriptor fd(openat(inboxFd, path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat st {};
    // The open descriptor is examined, not the name, so the file tested is the file read even if
    // the name is replaced meanwhile. errno is set after the reset, as closing may change it.
    if (fd.valid() && (fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))) {
        fd.reset();
        errno = EINVAL;
    }
    return fd.release();
}

// Reaching the limit is a success: with a limit of 256, a file of 10000 bytes gives its first 256
// and true. After a read error the content may hold the part read so far.
bool readApplication(int inboxFd, std::string_view name, std::string& content, std::size_t limit) {
    const Descriptor fd(openApplication(inboxFd, name));
    if (!fd.valid()) {
        return false;
    }
    content.clear();
    char buffer[readPiece];
    while (content.size() < limit) {
        const std::size_t want = std::min(sizeof buffer, limit - content.size());
        const ssize_t n = ::read(fd.get(), buffer, want);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return n == 0;
        }
        content.append(buffer, static_cast<std::size_t>(n));
    }
    return true;
}

bool copyShown(int fd, const std::function<bool(std::string_view text)>& write) {
    std::string piece;
    // One byte more than a read fetches, for a CR carried over from the piece before.
    piece.resize(readPiece + 1);
    // One buffer for every piece's text: the pieces cost no allocation.
    std::string shown;
    shown.reserve(2 * readPiece);
    std::size_t held = 0; // a CR from the end of the last piece
    for (;;) {
        const ssize_t n = ::read(fd, piece.data() + held, readPiece);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return false;
        }
        std::size_t length = held + static_cast<std::size_t>(n);
        // A CR at the end of a piece waits, since its LF may come with the next read. At the end
        // of the file nothing is held back, so a last lone CR is still shown, as ^M.
        held = n > 0 && piece[length - 1] == '\r' ? 1 : 0;
        length -= held;
        shown.clear();
        appendShown(shown, std::string_view(piece).substr(0, length));
        if (length > 0 && !write(shown)) {
            return false;
        }
        if (n == 0) {
            return true;
        }
        // With "ab\r" and then "\ncd", the first round writes "ab"; the next read lands behind
        // this CR, and "\r\ncd" shows as a newline and "cd".
        piece[0] = '\r'; // kept for the next piece when held
    }
}

// Texts from the name or the file go through shownText, as they may hold any byte once unescaped.
// The role needs no conversion: readFirstLine copies it from the program's own table.
std::vector<std::string> listColumns(const InboxItem& item) {
    return {shownTime(item.when),   shownText(item.host),
            shownText(item.mark),   item.role.empty() ? "?" : item.role,
            shownText(item.handle), shownText(item.abbreviation),
            shownText(item.name)};
}

// `others` counts the entries that are left out, apart from "." and "..": hidden names, names that
// do not parse and files that cannot be read. If the directory cannot be opened, the list is
// empty.
std::vector<InboxItem> listInbox(int inboxFd, int& others) {
    others = 0;
    std::vector<InboxItem> items;
    // fdopendir takes the descriptor it is given: read through a copy.
    const int fd = dup(inboxFd);
    DIR* dir = fd < 0 ? nullptr : fdopendir(fd);
    if (dir == nullptr) {
        // The copy is closed by hand only when fdopendir failed; otherwise closedir closes it.
        if (fd >= 0) {
            ::close(fd);
        }
        return items;
    }
    // A duplicate shares its read position with inboxFd, so without this a second listing would
    // start where the last one stopped.
    rewinddir(dir);
    while (const dirent* entry = readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") {
            continue;
        }
        InboxItem item;
        std::string content;
        if (!isPlainName(name) || !parseInboxName(name, item)) {
            ++others;
            continue;
        }
        // Only the head: the first line is all a list shows.
        if (!readApplication(inboxFd, name, content, firstLineBytes)) {
            ++others;
            continue;
        }
        readFirstLine(content, item);
        items.push_back(std::move(item));
    }
    closedir(dir);
    // Newest first; within the same second the names decide, so the order does not depend on
    // readdir.
    std::sort(items.begin(), items.end(), [](const InboxItem& a, const InboxItem& b) {
        return a.when != b.when ? a.when > b.when : a.name > b.name;
    });
    return items;
}

std::string shownTime(std::time_t when) {
    std::tm utc{};
    gmtime_r(&when, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%SZ", &utc);
    return text;
}

} // namespace door
