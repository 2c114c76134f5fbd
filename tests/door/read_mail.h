// A mail message read back by Python's email parser (read_mail.py), as a
// mail client reads it.
#pragma once

#include <cstdio>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

// Until the script's output says otherwise, the fields keep values that a parsed message need not
// have: -1 defects means the script reported no count, while 0 means it found none.
struct ReadMail {
    bool parsed = false;
    std::string subject; // decoded
    std::string from;
    std::string body;                                             // the text part, decoded
    std::vector<std::pair<std::string, std::string>> attachments; // name, bytes
    int defects = -1;
    std::size_t longest = 0; // the longest raw line
    bool asciiHeaders = false;
};

// The leading character makes an empty value a token of its own, which the reader's >> could not
// see otherwise. "x4869" gives "Hi", "x" gives an empty string, and an odd last digit is dropped.
// Anything but hex digits at the start of a pair makes stoi throw.
inline std::string fromHex(const std::string& hex) {
    std::string bytes;
    for (std::size_t i = 1; i + 1 < hex.size(); i += 2) { // after the "x"
        bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    }
    return bytes;
}

inline ReadMail readMail(const std::string& path) {
    ReadMail mail;
    const std::string command = std::string("python3 ") + READ_MAIL_PATH + " '" + path + "'";
    std::FILE* p = popen(command.c_str(), "r");
    if (p == nullptr) {
        return mail;
    }
    std::string out;
    char buffer[65536];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;) {
        out.append(buffer, n);
    }
    // pclose waits for the script and gives its exit status; whatever it printed before failing is
    // still read below.
    mail.parsed = pclose(p) == 0;
    std::istringstream lines(out);
    // One value follows each key, two follow "attachment". An unknown key's value is read too, so
    // the pairs stay in step.
    for (std::string key; lines >> key;) {
        std::string value;
        if (key == "attachment") {
            std::string name;
            lines >> name >> value;
            mail.attachments.emplace_back(fromHex(name), fromHex(value));
            continue;
        }
        lines >> value;
        if (key == "subject") {
            mail.subject = fromHex(value);
        } else if (key == "from") {
            mail.from = fromHex(value);
        } else if (key == "body") {
            mail.body = fromHex(value);
        } else if (key == "defects") {
            mail.defects = std::stoi(value);
        } else if (key == "longest") {
            mail.longest = std::stoul(value);
        } else if (key == "ascii") {
            mail.asciiHeaders = value == "1";
        }
    }
    return mail;
}
