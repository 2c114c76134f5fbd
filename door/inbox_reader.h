// The inbox as the group reads it: what each file's name and first line say
// about an application, and its bytes (code page 437, CR LF) turned into text
// that is safe to put on a terminal. Nothing here writes into the inbox.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace door {

// One application in the inbox. The typed fields hold the bytes as the
// program stored them (code page 437); show them through shownText().
struct InboxItem {
    std::string name;
    std::time_t when = 0;
    std::string host;
    std::string connection;
    std::string mark;         // "finished", "broken-hangup", ...
    std::string abbreviation; // the two typed characters
    std::string role;         // "artist", "coder" or "courier"; empty when unreadable
    std::string handle;
};

// Reads the fields of an inbox name
// (<UTC time>_<host>_<connection>_<mark>_<XY>-ZORV.APP, %XX undone); false
// when `name` is not one.
bool parseInboxName(std::string_view name, InboxItem& item);

// Takes the handle and the role from the application's first line
// ("zorv application: <handle> (<role>)"); leaves both empty otherwise.
void readFirstLine(std::string_view content, InboxItem& item);

// Code page 437 bytes as UTF-8 for a terminal: CR LF ends a line ("\n"),
// every other control byte is shown as ^X (0x1B as ^[, 0x7F as ^?), the
// byte without a glyph (0xFF, drawn blank) as <FF>; no byte reaches the
// terminal as a control.
std::string shownText(std::string_view bytes);

// The bytes as a JSON string (quotes included): code page 437 decoded,
// control bytes as \u00XX.
std::string jsonText(std::string_view bytes);

// Whether `name` may be asked for: no '/', not hidden (which also rules out
// "." and ".." and the copies still being written), not empty.
bool isPlainName(std::string_view name);

// Opens the application `name` of the directory `inboxFd` for reading: a
// plain file, never through a link. -1 (errno set) otherwise; the caller
// closes what it gets.
int openApplication(int inboxFd, std::string_view name);

// Reads the application `name` of the directory `inboxFd` (see
// openApplication), its first `limit` bytes at most. False (errno set)
// otherwise.
bool readApplication(int inboxFd, std::string_view name, std::string& content,
                     std::size_t limit = SIZE_MAX);

// Reads the open file `fd` to its end a piece at a time and hands each piece
// to `write` as shownText() gives it (a CR that ends a piece waits for the
// next one: CR LF is one line end). False when reading (errno set) or
// `write` failed.
bool copyShown(int fd, const std::function<bool(std::string_view text)>& write);

// The columns of `list` for one application: time, host, mark, role,
// handle, abbreviation and name, each safe for a terminal.
std::vector<std::string> listColumns(const InboxItem& item);

// The applications in the directory `inboxFd`, newest first. `others`
// counts the entries that are not (hidden copies, other names, links).
std::vector<InboxItem> listInbox(int inboxFd, int& others);

// The time of an inbox name as "2026-12-22 18:44:18Z".
std::string shownTime(std::time_t when);

} // namespace door
