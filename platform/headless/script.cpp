// The text form of a headless script, one command a line; blank lines and
// lines starting with # are skipped. Numbers are decimal, 0x hex or 0 octal.
//
//   wait <ms>              the script's clock moves on
//   key <ascii>            one keystroke, scan code 0
//   ext <scan>             an extended key: ascii 0 and the scan code
//   text <characters>      one keystroke per byte; \n \r \t \b \s (space),
//                          \\ and \xHH stand for their byte
//   enter                  Enter, with its scan code
//   shift <flags>          the BIOS shift flags become <flags>
//   mouse <x> <y>          the hand moves the mouse to driver coordinates
//   cell <column> <row>    ... to the first pixel of a 1-based cell
//   press|release left|right|middle
//   break                  Ctrl+Break
#include <cctype>
#include <cstdlib>
#include <string>

#include "platform/headless/headless.h"
#include "platform/mouse_driver.h"

namespace headless {
namespace {

bool parseNumber(const std::string& s, long& out) {
    if (s.empty()) {
        return false;
    }
    char* end = nullptr;
    out = std::strtol(s.c_str(), &end, 0);
    return end && *end == '\0';
}

std::string unescape(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\' || i + 1 == s.size()) {
            out += s[i];
            continue;
        }
        const char c = s[++i];
        switch (c) {
        case 'n':
            out += '\n';
            break;
        case 'r':
            out += '\r';
            break;
        case 't':
            out += '\t';
            break;
        case 'b':
            out += '\b';
            break;
        case 's':
            out += ' ';
            break;
        case '\\':
            out += '\\';
            break;
        case 'x':
            // Two hex digits must follow; anything else stays as written.
            if (i + 2 < s.size() && std::isxdigit(static_cast<unsigned char>(s[i + 1])) &&
                std::isxdigit(static_cast<unsigned char>(s[i + 2]))) {
                out += static_cast<char>(std::strtol(s.substr(i + 1, 2).c_str(), nullptr, 16));
                i += 2;
                break;
            }
            [[fallthrough]];
        default:
            out += '\\';
            out += c;
            break;
        }
    }
    return out;
}

int buttonNamed(const std::string& name) {
    if (name == "left") {
        return LeftButton;
    }
    if (name == "right") {
        return RightButton;
    }
    if (name == "middle") {
        return MiddleButton;
    }
    return 0;
}

} // namespace

std::string loadScript(std::string_view source) {
    std::size_t lineNumber = 0;
    std::size_t start = 0;
    while (start <= source.size()) {
        std::size_t end = source.find('\n', start);
        if (end == std::string_view::npos) {
            end = source.size();
        }
        std::string line(source.substr(start, end - start));
        start = end + 1;
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        const std::size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#') {
            if (end == source.size()) {
                break;
            }
            continue;
        }
        line = line.substr(first);
        const std::size_t space = line.find(' ');
        const std::string command = line.substr(0, space);
        const std::string rest = space == std::string::npos ? "" : line.substr(space + 1);
        const std::size_t space2 = rest.find(' ');
        const std::string arg1 = rest.substr(0, space2);
        const std::string arg2 = space2 == std::string::npos ? "" : rest.substr(space2 + 1);
        long a = 0, b = 0;
        const std::string where = "line " + std::to_string(lineNumber) + ": ";
        if (command == "wait" && parseNumber(arg1, a) && a >= 0) {
            wait(static_cast<std::uint64_t>(a));
        } else if (command == "key" && parseNumber(arg1, a) && a >= 0 && a <= 255) {
            key(static_cast<std::uint8_t>(a));
        } else if (command == "ext" && parseNumber(arg1, a) && a >= 0 && a <= 255) {
            extendedKey(static_cast<std::uint8_t>(a));
        } else if (command == "text") {
            text(unescape(rest));
        } else if (command == "enter") {
            enter();
        } else if (command == "shift" && parseNumber(arg1, a) && a >= 0 && a <= 255) {
            shiftFlags(static_cast<std::uint8_t>(a));
        } else if (command == "mouse" && parseNumber(arg1, a) && parseNumber(arg2, b)) {
            mouseTo(static_cast<std::int32_t>(a), static_cast<std::int32_t>(b));
        } else if (command == "cell" && parseNumber(arg1, a) && parseNumber(arg2, b)) {
            mouseToCell(static_cast<int>(a), static_cast<int>(b));
        } else if (command == "press" && buttonNamed(arg1)) {
            press(static_cast<std::uint8_t>(buttonNamed(arg1)));
        } else if (command == "release" && buttonNamed(arg1)) {
            release(static_cast<std::uint8_t>(buttonNamed(arg1)));
        } else if (command == "break") {
            breakKey();
        } else if (command == "picture" && !rest.empty()) {
            picture(rest);
        } else {
            std::string error = where;
            error += "not understood: ";
            error += line;
            return error;
        }
        if (end == source.size()) {
            break;
        }
    }
    return "";
}

} // namespace headless
