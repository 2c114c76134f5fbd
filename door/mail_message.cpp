/*
 * Builds a complete mail in memory as one string with LF line ends. mailMessage() reads the inbox
 * name and the application's first line into an InboxItem, then appends headers, a
 * quoted-printable text part and a base64 attachment in the order they are sent. The typed handle
 * and abbreviation go through encodedWords() and nameParameter() on their way into headers. The
 * helpers share only constants and keep no state between calls.
 */
#include "door/mail_message.h"

#include <cstdint>
#include <cstdio>

#include "door/inbox_reader.h"

namespace door {

namespace {

constexpr std::string_view base64Alphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// A multiple of three, so only the last line can hold '=' padding and the lines join into one
// valid base64 text.
constexpr std::size_t base64LineBytes = 57; // 76 characters
// 45 bytes are 60 characters of base64: with "=?UTF-8?B?" and "?=", 72.
constexpr std::size_t wordBytes = 45;
constexpr std::size_t qpLineMax = 76;
// A handle longer than this is cut in the subject (the body has it all).
constexpr std::size_t subjectHandleMax = 120;
constexpr std::string_view applicationSuffix = "-ZORV.APP";
// "=_" is in no quoted-printable or base64 text, so never in a part.
constexpr std::string_view boundary = "=_zorvapp-door_=";

// Three bytes make 24 bits, read as four six-bit indexes. Missing bytes count as zero and their
// characters become '=': "M" (0x4D) gives indexes 19 and 16, so "TQ==".
std::string base64(std::string_view bytes) {
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        // The cast matters: where char is signed, a byte from 0x80 up would be sign-extended and
        // overwrite the other bits of the group.
        std::uint32_t group = static_cast<std::uint8_t>(bytes[i]) << 16;
        if (i + 1 < bytes.size()) {
            group |= static_cast<std::uint8_t>(bytes[i + 1]) << 8;
        }
        if (i + 2 < bytes.size()) {
            group |= static_cast<std::uint8_t>(bytes[i + 2]);
        }
        out += base64Alphabet[(group >> 18) & 63];
        out += base64Alphabet[(group >> 12) & 63];
        out += i + 1 < bytes.size() ? base64Alphabet[(group >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? base64Alphabet[group & 63] : '=';
    }
    return out;
}

std::string hexByte(unsigned char b) {
    char text[4];
    std::snprintf(text, sizeof text, "=%02X", b);
    return text;
}

// One line of text (no LF) as quoted-printable lines, soft breaks between.
std::string quotedLine(std::string_view line) {
    // `used` counts the characters on the current output line. "a=b " becomes "a=3Db=20": the '='
    // must be escaped, and so must the blank, as it ends the line.
    std::string out;
    std::size_t used = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const auto b = static_cast<unsigned char>(line[i]);
        const bool last = i + 1 == line.size();
        // A line starting "From " is changed by mbox deliveries; a blank at
        // the end of a line is dropped by some.
        const bool plain = b > 0x20 && b < 0x7F && b != '=' && !(i == 0 && b == 'F');
        // A blank inside the line may stay as it is even before a soft break, because the '=' of
        // the break then follows it.
        const bool blank = (b == ' ' || b == '\t') && !last;
        const std::string piece = plain || blank ? std::string(1, line[i]) : hexByte(b);
        // Room for the soft break's '=' unless this is the line's end.
        const std::size_t room = last ? qpLineMax : qpLineMax - 1;
        // An escape moves to the next line whole, never split. With 74 characters used, "=3D"
        // would make 77, so the break comes first; a plain letter makes 75 and still fits, leaving
        // column 76 for the '='.
        if (used + piece.size() > room) {
            out += "=\n";
            used = 0;
        }
        out += piece;
        used += piece.size();
    }
    return out;
}

// The length of the UTF-8 sequence that starts with `lead`.
std::size_t sequenceLength(unsigned char lead) {
    // Only the lead byte is looked at. A stray continuation byte counts as 1, so loops using this
    // always advance, but the length may reach past the end of the text and callers must allow for
    // that.
    if (lead >= 0xF0) {
        return 4;
    }
    if (lead >= 0xE0) {
        return 3;
    }
    return lead >= 0xC0 ? 2 : 1;
}

// At most `limit` characters of UTF-8 text, with "..." when cut.
std::string cut(std::string_view utf8, std::size_t limit) {
    // Steps over whole characters, so none is split: "aéb" with limit 2 stops at byte 3 and gives
    // "aé...". The dots come on top of the limit.
    std::size_t at = 0;
    for (std::size_t n = 0; at < utf8.size() && n < limit; ++n) {
        at += sequenceLength(static_cast<unsigned char>(utf8[at]));
    }
    if (at >= utf8.size()) {
        return std::string(utf8);
    }
    return std::string(utf8.substr(0, at)) + "...";
}

// Tests ASCII ranges, independent of the locale. An empty string passes, and nameParameter() then
// gives the suffix alone as the name.
bool isPlainAbbreviation(std::string_view typed) {
    for (const char c : typed) {
        const auto u = static_cast<unsigned char>(c);
        if (!((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9'))) {
            return false;
        }
    }
    return true;
}

// A MIME parameter holding the attachment's name: quoted when the typed
// characters are letters and digits, else RFC 2231's UTF-8 percent form.
std::string nameParameter(std::string_view key, std::string_view typed) {
    if (isPlainAbbreviation(typed)) {
        return std::string(key) + "=\"" + std::string(typed) + std::string(applicationSuffix) +
               "\"";
    }
    // The typed bytes become UTF-8 first and are escaped byte by byte after that: code page 437's
    // 0x81 (ü) gives "%C3%BC". The suffix needs no escaping, since '-' and '.' are allowed in this
    // form.
    std::string value;
    for (const char c : shownText(typed)) {
        const auto u = static_cast<unsigned char>(c);
        if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9')) {
            value += c;
        } else {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", u);
            value += escaped;
        }
    }
    return std::string(key) + "*=UTF-8''" + value + std::string(applicationSuffix);
}

// The names come from fixed tables because mail dates are in English whatever the locale; the
// fields are UTC, which is what "+0000" states.
std::string dateHeader(std::time_t when) {
    static constexpr const char* days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::tm utc{};
    gmtime_r(&when, &utc);
    char text[64];
    std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d +0000", days[utc.tm_wday],
                  utc.tm_mday, months[utc.tm_mon], utc.tm_year + 1900, utc.tm_hour, utc.tm_min,
                  utc.tm_sec);
    return text;
}

// The host as a Message-ID's right side: letters, digits, '-' and '.'.
std::string idDomain(std::string_view host) {
    std::string out;
    for (const char c : host) {
        const auto u = static_cast<unsigned char>(c);
        const bool fits = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') ||
                          (u >= '0' && u <= '9') || c == '-' || c == '.';
        // Replacing instead of dropping keeps the length: "my_host" becomes "my-host".
        out += fits ? c : '-';
    }
    return out.empty() ? "zorvapp-door.invalid" : out;
}

std::string joined(const std::vector<std::string>& items, std::string_view separator) {
    std::string out;
    for (const std::string& item : items) {
        out += (out.empty() ? "" : std::string(separator)) + item;
    }
    return out;
}

} // namespace

// Each word takes as many whole characters as fit in 45 bytes. With two-byte characters, 22 make
// 44 bytes; the next would make 46 and starts a new word.
std::string encodedWords(std::string_view utf8) {
    std::string out;
    std::size_t at = 0;
    while (at < utf8.size()) {
        std::size_t end = at;
        while (end < utf8.size()) {
            const std::size_t next = end + sequenceLength(static_cast<unsigned char>(utf8[end]));
            if (next - at > wordBytes) {
                break;
            }
            // A sequence cut off at the end of the text would put `next` past it; the limit keeps
            // the substring in range and ends the loop.
            end = std::min(next, utf8.size());
        }
        if (end == at) {
            end = std::min(at + wordBytes, utf8.size()); // not UTF-8: whole bytes then
        }
        // The line break and blank fold the header. Mail readers drop white space between
        // neighbouring encoded words, so the handle reads as one piece again.
        out += (out.empty() ? "" : "\n ") + std::string("=?UTF-8?B?") +
               base64(utf8.substr(at, end - at)) + "?=";
        at = end;
    }
    return out;
}

// Line ends stay real LFs and only the text between them is encoded. Text without a final LF gets
// none here.
std::string quotedPrintable(std::string_view text) {
    std::string out;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        out += quotedLine(text.substr(0, end));
        if (end == std::string_view::npos) {
            break;
        }
        out += '\n';
        text.remove_prefix(end + 1);
    }
    return out;
}

std::string base64Lines(std::string_view bytes) {
    std::string out;
    for (std::size_t at = 0; at < bytes.size(); at += base64LineBytes) {
        out += base64(bytes.substr(at, base64LineBytes)) + "\n";
    }
    return out;
}

std::string mailMessage(const std::vector<std::string>& to, const MailApplication& application) {
    InboxItem item;
    // A name that cannot be parsed does not stop the mail; the mark is then shown as "?".
    if (!parseInboxName(application.inboxName, item)) {
        item.mark = "?";
    }
    readFirstLine(application.content, item);
    // Decoding comes before cutting, so the limit counts UTF-8 characters, and a control byte is
    // already visible text such as ^X when it reaches the Subject.
    const std::string handle = cut(shownText(item.handle), subjectHandleMax);
    std::string text = shownText(application.content);
    if (!text.empty() && text.back() != '\n') {
        text += '\n';
    }
    const std::string b(boundary);
    std::string m;
    // A line that starts with a blank continues the header, so each further address gets a line of
    // its own.
    m += "To: " + joined(to, ",\n ") + "\n";
    // The words start on a folded line to keep lines short. Handle "Ace", role "coder" and mark
    // "finished" give "Subject: zorv application:", then " =?UTF-8?B?QWNl?= (coder), finished".
    m += "Subject: zorv application:" + (handle.empty() ? "" : "\n " + encodedWords(handle)) +
         " (" + (item.role.empty() ? std::string("?") : item.role) + "), " + item.mark + "\n";
    m += "Date: " + dateHeader(application.when) + "\n";
    // The ID depends only on the inbox name and the host, so another attempt at the same
    // application carries the same Message-ID.
    m += "Message-ID: <" + application.inboxName + "@" + idDomain(application.host) + ">\n";
    m += "Auto-Submitted: auto-generated\n";
    m += "MIME-Version: 1.0\n";
    m += "Content-Type: multipart/mixed; boundary=\"" + b + "\"\n\n";
    m += "--" + b + "\n";
    m += "Content-Type: text/plain; charset=utf-8\n";
    m += "Content-Transfer-Encoding: quoted-printable\n\n";
    // The LF before a boundary belongs to the boundary, not to the part, so the added one leaves
    // the text its own last line end.
    m += quotedPrintable(text) + "\n";
    m += "--" + b + "\n";
    m += "Content-Type: application/octet-stream; " + nameParameter("name", item.abbreviation) +
         "\n";
    m += "Content-Disposition: attachment; " + nameParameter("filename", item.abbreviation) + "\n";
    m += "Content-Transfer-Encoding: base64\n\n";
    // Encodes the stored bytes, not the decoded `text`, so the attachment is the file itself.
    m += base64Lines(application.content) + "\n";
    m += "--" + b + "--\n";
    return m;
}

} // namespace door
