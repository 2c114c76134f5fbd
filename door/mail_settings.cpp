/*
 * Builds the mail settings by laying three environment variables over the NAME=value lines of a
 * file, then checking the outcome. The address list is split at commas and each part must pass
 * isMailAddress, which is built on the dotted-run check. Problems are not thrown but left as text
 * in `fault`, with the offending value made printable first. A fault in the addresses ends the
 * reading at once, before the program path and the time-out are looked at.
 */
#include "door/mail_settings.h"

#include <cstdlib>
#include <fstream>
#include <map>

#include "door/limits.h"

namespace door {

namespace {

constexpr std::string_view toKey = "ZORVAPP_DOOR_MAIL_TO";
constexpr std::string_view sendmailKey = "ZORVAPP_DOOR_SENDMAIL";
constexpr std::string_view timeoutKey = "ZORVAPP_DOOR_MAIL_TIMEOUT";
// RFC 5321's longest path.
constexpr std::size_t addressMax = 254;
constexpr std::string_view blanks = " \t";

std::string_view trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) {
        return {};
    }
    // For " a b " first is 1 and the last non-blank is at 3, so 3 characters stay; blanks inside
    // are kept.
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// The NAME=value lines of the file; '#' starts a comment line.
std::map<std::string, std::string, std::less<>> readFile(const char* file) {
    std::map<std::string, std::string, std::less<>> values;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        const std::string_view text = trimmed(line);
        const std::size_t equals = text.find('=');
        if (text.empty() || text[0] == '#' || equals == std::string_view::npos) {
            continue;
        }
        // Split at the first '=', so a value may itself hold one; a later line of the same name
        // replaces an earlier one.
        values[std::string(trimmed(text.substr(0, equals)))] =
            std::string(trimmed(text.substr(equals + 1)));
    }
    return values;
}

bool isAtext(char c) {
    const auto u = static_cast<unsigned char>(c);
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') ||
           std::string_view("!#$%&'*+/=?^_`{|}~-").find(c) != std::string_view::npos;
}

// Dot-separated runs of `allowed`, none empty.
template <typename Allowed> bool isDotted(std::string_view text, Allowed allowed) {
    // The empty check comes first because front() and back() need at least one character.
    if (text.empty() || text.front() == '.' || text.back() == '.' ||
        text.find("..") != std::string_view::npos) {
        return false;
    }
    for (const char c : text) {
        if (c != '.' && !allowed(c)) {
            return false;
        }
    }
    return true;
}

bool isDomainCharacter(char c) {
    const auto u = static_cast<unsigned char>(c);
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || c == '-';
}

// The comma-separated addresses, blanks around each dropped.
std::vector<std::string> splitAddresses(std::string_view text) {
    std::vector<std::string> found;
    while (!text.empty()) {
        const std::size_t comma = text.find(',');
        if (const std::string_view one = trimmed(text.substr(0, comma)); !one.empty()) {
            found.emplace_back(one);
        }
        // Without a comma the rest is used up, which ends the loop; "a, ,b" gives a and b, the
        // blank part being skipped.
        text.remove_prefix(comma == std::string_view::npos ? text.size() : comma + 1);
    }
    return found;
}

// A byte of a setting as it may be shown in a log line.
std::string shown(std::string_view text) {
    std::string out;
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        out += u < 0x20 || u >= 0x7F ? '?' : c;
    }
    return out;
}

} // namespace

bool isMailAddress(std::string_view text) {
    if (text.empty() || text.size() > addressMax || text.front() == '-') {
        return false;
    }
    const std::size_t at = text.find('@');
    if (at == std::string_view::npos) {
        return isDotted(text, isAtext);
    }
    // Split at the first '@': in a@b@c the domain is "b@c", which fails because '@' is no domain
    // character. isDotted also refuses an empty domain before front() is called.
    const std::string_view domain = text.substr(at + 1);
    return isDotted(text.substr(0, at), isAtext) && isDotted(domain, isDomainCharacter) &&
           domain.front() != '-';
}

MailSettings readMailSettings(const char* file) {
    auto values = readFile(file);
    for (const std::string_view key : {toKey, sendmailKey, timeoutKey}) {
        if (const char* set = std::getenv(std::string(key).c_str())) {
            // A variable that is set but empty still replaces the file's value, so an empty
            // address list switches mailing off.
            values[std::string(key)] = set;
        }
    }
    MailSettings settings;
    const auto value = [&values](std::string_view key) -> std::string {
        const auto found = values.find(key);
        return found == values.end() ? std::string() : found->second;
    };
    for (const std::string& address : splitAddresses(value(toKey))) {
        if (!isMailAddress(address)) {
            settings.fault = std::string(toKey) + ": \"" + shown(address) + "\" is not an address";
            // Addresses accepted before the bad one go too, so no partial list is left; the fault
            // alone keeps wanted() true.
            settings.to.clear();
            return settings;
        }
        settings.to.push_back(address);
    }
    // An empty path leaves the default in place, so front() below always has a character to read.
    if (const std::string path = value(sendmailKey); !path.empty()) {
        settings.sendmail = path;
    }
    if (settings.sendmail.front() != '/') {
        settings.fault = std::string(sendmailKey) + ": \"" + shown(settings.sendmail) +
                         "\" is not an absolute path";
    }
    const std::string seconds = value(timeoutKey);
    // Null stands for a setting that is missing or empty, so both are treated alike.
    if (!readSeconds(seconds.empty() ? nullptr : seconds.c_str(), settings.timeoutSeconds)) {
        settings.fault =
            std::string(timeoutKey) + ": \"" + shown(seconds) + "\" is not a number of seconds";
    }
    if (settings.to.empty() && !settings.fault.empty() && value(toKey).empty()) {
        // No addresses: nothing is mailed, whatever else is set.
        settings.fault.clear();
    }
    return settings;
}

} // namespace door
