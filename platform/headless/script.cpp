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
//   picture <path>         the picture shown at this point, as a PNG
//
// A command that takes one word or none does not read the words after it.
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

// What a command takes after its name.
enum class Takes {
    Nothing,
    Count,  // a number from 0
    Byte,   // a number from 0 to 255
    Pair,   // two numbers
    Button, // left, right or middle
    Text,   // the rest of the line, escapes and all
    Path,   // the rest of the line, not empty
};

struct Arguments {
    long a = 0;
    long b = 0;
    std::string rest;
};

struct Command {
    std::string_view name;
    Takes takes;
    void (*run)(const Arguments& arguments);
};

std::uint8_t byteOf(long value) {
    return static_cast<std::uint8_t>(value);
}

constexpr Command commands[] = {
    {"wait", Takes::Count, [](const Arguments& x) { wait(static_cast<std::uint64_t>(x.a)); }},
    {"key", Takes::Byte, [](const Arguments& x) { key(byteOf(x.a)); }},
    {"ext", Takes::Byte, [](const Arguments& x) { extendedKey(byteOf(x.a)); }},
    {"text", Takes::Text, [](const Arguments& x) { text(unescape(x.rest)); }},
    {"enter", Takes::Nothing, [](const Arguments&) { enter(); }},
    {"shift", Takes::Byte, [](const Arguments& x) { shiftFlags(byteOf(x.a)); }},
    {"mouse", Takes::Pair,
     [](const Arguments& x) {
         mouseTo(static_cast<std::int32_t>(x.a), static_cast<std::int32_t>(x.b));
     }},
    {"cell", Takes::Pair,
     [](const Arguments& x) { mouseToCell(static_cast<int>(x.a), static_cast<int>(x.b)); }},
    {"press", Takes::Button, [](const Arguments& x) { press(byteOf(x.a)); }},
    {"release", Takes::Button, [](const Arguments& x) { release(byteOf(x.a)); }},
    {"break", Takes::Nothing, [](const Arguments&) { breakKey(); }},
    {"picture", Takes::Path, [](const Arguments& x) { picture(x.rest); }},
};

// Reads what `takes` asks for from the words after the command's name.
bool readArguments(Takes takes, const std::string& rest, Arguments& out) {
    const std::size_t space = rest.find(' ');
    const std::string first = rest.substr(0, space);
    const std::string second = space == std::string::npos ? "" : rest.substr(space + 1);
    out.rest = rest;
    switch (takes) {
    case Takes::Nothing:
    case Takes::Text:
        return true;
    case Takes::Count:
        return parseNumber(first, out.a) && out.a >= 0;
    case Takes::Byte:
        return parseNumber(first, out.a) && out.a >= 0 && out.a <= 255;
    case Takes::Pair:
        return parseNumber(first, out.a) && parseNumber(second, out.b);
    case Takes::Button:
        out.a = buttonNamed(first);
        return out.a != 0;
    case Takes::Path:
        return !rest.empty();
    }
    return false;
}

// Runs one command line (no leading blanks); false when it is not understood.
bool runLine(const std::string& line) {
    const std::size_t space = line.find(' ');
    const std::string name = line.substr(0, space);
    const std::string rest = space == std::string::npos ? "" : line.substr(space + 1);
    for (const Command& command : commands) {
        if (command.name == name) {
            Arguments arguments;
            if (!readArguments(command.takes, rest, arguments)) {
                return false;
            }
            command.run(arguments);
            return true;
        }
    }
    return false;
}

// A line without its line end and its leading blanks.
std::string trimmed(std::string_view line) {
    if (!line.empty() && line.back() == '\r') {
        line.remove_suffix(1);
    }
    const std::size_t first = line.find_first_not_of(" \t");
    return first == std::string_view::npos ? "" : std::string(line.substr(first));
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
        const std::string line = trimmed(source.substr(start, end - start));
        start = end + 1;
        ++lineNumber;
        if (!line.empty() && line[0] != '#' && !runLine(line)) {
            return "line " + std::to_string(lineNumber) + ": not understood: " + line;
        }
    }
    return "";
}

} // namespace headless
