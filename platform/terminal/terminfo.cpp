#include "platform/terminal/terminfo.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace terminfo {
namespace {

// The compiled format (term(5)): a header of six little-endian 16-bit
// numbers, the names, the booleans, the numbers (16-bit in the legacy
// format, 32-bit in the extended one), then one 16-bit offset per string.
constexpr int legacyMagic = 0432;
constexpr int extendedMagic = 01036;
constexpr std::size_t headerBytes = 12;
// Index of cursor_address ("cup") among the string capabilities, and of
// max_colors ("colors") among the numbers.
constexpr std::size_t cursorAddressIndex = 10;
constexpr std::size_t maxColoursIndex = 13;
// The user-defined flags that say 24-bit colour.
constexpr const char* directColourFlags[] = {"RGB", "Tc"};
// Offsets below zero: absent (-1) or cancelled (-2).
constexpr int absentOffset = 0xFFFF;
constexpr int cancelledOffset = 0xFFFE;
constexpr std::size_t maxEntryBytes = 1 << 16;

int word(const std::string& b, std::size_t at) {
    return static_cast<unsigned char>(b[at]) | (static_cast<unsigned char>(b[at + 1]) << 8);
}

bool readFile(const std::string& path, std::string& out) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    char buffer[4096];
    out.clear();
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) {
        out.append(buffer, n);
        if (out.size() > maxEntryBytes)
            break;
    }
    std::fclose(f);
    return true;
}

// The folders the curses library searches, in its order.
std::vector<std::string> searchFolders() {
    std::vector<std::string> folders;
    if (const char* t = std::getenv("TERMINFO"); t && *t)
        folders.emplace_back(t);
    if (const char* home = std::getenv("HOME"); home && *home)
        folders.push_back(std::string(home) + "/.terminfo");
    const char* defaults[] = {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"};
    if (const char* dirs = std::getenv("TERMINFO_DIRS"); dirs && *dirs) {
        std::string list = dirs;
        std::size_t start = 0;
        for (;;) {
            const std::size_t colon = list.find(':', start);
            const std::string one = list.substr(start, colon - start);
            if (one.empty()) {
                folders.insert(folders.end(), std::begin(defaults), std::end(defaults));
            } else {
                folders.push_back(one);
            }
            if (colon == std::string::npos)
                break;
            start = colon + 1;
        }
    } else {
        folders.insert(folders.end(), std::begin(defaults), std::end(defaults));
    }
    return folders;
}

// The compiled entry of `term`, from the first folder that has it. Names
// with a '/' or a leading '.' are not looked up.
bool readEntry(const char* term, std::string& entry) {
    if (!term || !*term || std::strchr(term, '/') || term[0] == '.')
        return false;
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(term[0]));
    for (const std::string& folder : searchFolders()) {
        // Linux keeps entries under their first letter, macOS under its hex code.
        for (const std::string& sub : {std::string(1, term[0]), std::string(hex)}) {
            std::string path = folder;
            path += '/';
            path += sub;
            path += '/';
            path += term;
            if (readFile(path, entry))
                return true;
        }
    }
    return false;
}

// A number of `numberBytes` at `at`; -1 for absent or cancelled.
long number(const std::string& b, std::size_t at, std::size_t numberBytes) {
    if (numberBytes == 2) {
        const int v = word(b, at);
        return v >= 0xFFFE ? -1 : v;
    }
    const long v = static_cast<long>(
        static_cast<std::int32_t>(static_cast<std::uint32_t>(word(b, at)) |
                                  (static_cast<std::uint32_t>(word(b, at + 2)) << 16)));
    return v < 0 ? -1 : v;
}

} // namespace

Colours coloursIn(const std::string& entry) {
    Colours out;
    if (entry.size() < headerBytes)
        return out;
    const int magic = word(entry, 0);
    if (magic != legacyMagic && magic != extendedMagic)
        return out;
    const std::size_t numberBytes = magic == extendedMagic ? 4 : 2;
    const std::size_t namesBytes = static_cast<std::size_t>(word(entry, 2));
    const std::size_t booleans = static_cast<std::size_t>(word(entry, 4));
    const std::size_t numbers = static_cast<std::size_t>(word(entry, 6));
    const std::size_t strings = static_cast<std::size_t>(word(entry, 8));
    const std::size_t tableBytes = static_cast<std::size_t>(word(entry, 10));
    std::size_t at = headerBytes + namesBytes + booleans;
    at += at % 2;
    if (numbers > maxColoursIndex && at + (maxColoursIndex + 1) * numberBytes <= entry.size())
        out.colours =
            static_cast<int>(number(entry, at + maxColoursIndex * numberBytes, numberBytes));
    at += numbers * numberBytes + strings * 2 + tableBytes;
    at += at % 2;

    // The extended part (user-defined capabilities): five counts, the
    // booleans, the numbers, the string offsets, then one name offset per
    // capability; the table holds the string values, then the names.
    constexpr std::size_t extendedHeaderBytes = 10;
    if (at + extendedHeaderBytes > entry.size())
        return out;
    const std::size_t extBooleans = static_cast<std::size_t>(word(entry, at));
    const std::size_t extNumbers = static_cast<std::size_t>(word(entry, at + 2));
    const std::size_t extStrings = static_cast<std::size_t>(word(entry, at + 4));
    at += extendedHeaderBytes;
    const std::size_t booleanAt = at;
    at += extBooleans;
    at += at % 2;
    at += extNumbers * numberBytes;
    const std::size_t stringOffsetsAt = at;
    at += extStrings * 2;
    const std::size_t nameOffsetsAt = at;
    const std::size_t names = extBooleans + extNumbers + extStrings;
    const std::size_t tableAt = nameOffsetsAt + names * 2;
    if (tableAt > entry.size())
        return out;
    // The names follow the last string value.
    std::size_t namesAt = tableAt;
    for (std::size_t i = 0; i < extStrings; ++i) {
        const int offset = word(entry, stringOffsetsAt + i * 2);
        if (offset >= 0xFFFE)
            continue;
        const std::size_t end = entry.find('\0', tableAt + static_cast<std::size_t>(offset));
        if (end == std::string::npos)
            return out;
        namesAt = std::max(namesAt, end + 1);
    }
    for (std::size_t i = 0; i < extBooleans; ++i) {
        const std::size_t nameAt =
            namesAt + static_cast<std::size_t>(word(entry, nameOffsetsAt + i * 2));
        if (nameAt >= entry.size() || entry[booleanAt + i] != 1)
            continue;
        const char* name = entry.c_str() + nameAt;
        for (const char* flag : directColourFlags)
            if (std::strcmp(name, flag) == 0)
                out.direct = true;
    }
    return out;
}

Colours colours(const char* term) {
    std::string entry;
    if (!readEntry(term, entry))
        return {};
    return coloursIn(entry);
}

Answer canAddressCursorIn(const std::string& entry) {
    if (entry.size() < headerBytes)
        return Answer::unknown;
    const int magic = word(entry, 0);
    if (magic != legacyMagic && magic != extendedMagic)
        return Answer::unknown;
    const std::size_t numberBytes = magic == extendedMagic ? 4 : 2;
    const std::size_t namesBytes = static_cast<std::size_t>(word(entry, 2));
    const std::size_t booleans = static_cast<std::size_t>(word(entry, 4));
    const std::size_t numbers = static_cast<std::size_t>(word(entry, 6));
    const std::size_t strings = static_cast<std::size_t>(word(entry, 8));
    if (strings <= cursorAddressIndex)
        return Answer::no;
    std::size_t at = headerBytes + namesBytes + booleans;
    at += at % 2; // the numbers start on an even byte
    at += numbers * numberBytes + cursorAddressIndex * 2;
    if (at + 2 > entry.size())
        return Answer::unknown;
    const int offset = word(entry, at);
    return offset == absentOffset || offset == cancelledOffset ? Answer::no : Answer::yes;
}

Answer canAddressCursor(const char* term) {
    if (!term || !*term)
        return Answer::unknown;
    if (std::strcmp(term, "dumb") == 0)
        return Answer::no;
    std::string entry;
    if (!readEntry(term, entry))
        return Answer::unknown;
    return canAddressCursorIn(entry);
}

} // namespace terminfo
