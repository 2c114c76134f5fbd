// The mail that carries one application to the group: a MIME message for
// `sendmail -t`, its text what `zorvapp-inbox show` prints, the file
// attached byte for byte. Nothing an applicant typed reaches a header raw.
#pragma once

#include <ctime>
#include <string>
#include <string_view>
#include <vector>

namespace door {

// What the message is made of.
struct MailApplication {
    std::string inboxName; // the file's name in the inbox
    std::string content;   // its bytes
    std::time_t when = 0;  // for the Date: header
    std::string host;      // the door's host, for the Message-ID
};

// The message, lines ending in LF as sendmail takes them: To: the
// addresses (already checked), "Subject: zorv application: HANDLE (ROLE),
// MARK" with the handle as RFC 2047 words, a quoted-printable UTF-8 text
// part and the file as an application/octet-stream attachment named
// XY-ZORV.APP. No From: header: the MTA gives the door's account.
std::string mailMessage(const std::vector<std::string>& to, const MailApplication& application);

// UTF-8 text as RFC 2047 "B" words of at most 75 characters, whole
// characters in each, separated by a folding line break.
std::string encodedWords(std::string_view utf8);

// Text (lines ending in LF) as quoted-printable: no line over 76
// characters, nothing but printable ASCII.
std::string quotedPrintable(std::string_view text);

// Bytes as base64 in lines of 76 characters, each ending in LF.
std::string base64Lines(std::string_view bytes);

} // namespace door
