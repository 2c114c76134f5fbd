/*
 * Turns colours into the byte sequences that ask for, set and restore a terminal's palette, and
 * reads the terminal's answers back into colours. The functions do no input or output: a caller
 * sends query(), hands what came back to parseAnswers() and keeps the Found for giveBack(). In
 * between, TerminalPalette::update compares a frame's 16 colours with those it last emitted and
 * appends sequences for the differences alone. Questions, answers and OSC sets share the same
 * prefix builders, so an answer is found by the text its question began with.
 */
#include "platform/terminal/terminal_palette.h"

#include <cstdio>

namespace terminal_palette {
namespace {

// OSC Ps ; Pt BEL. Every terminal with these sequences takes BEL as their
// end, and it is one byte shorter than ST.
constexpr std::string_view osc = "\x1b]";
constexpr char linuxSetEntry = 'P';
constexpr char bel = '\a';
constexpr std::string_view stringTerminator = "\x1b\\";
constexpr int setColour = 4;
constexpr int defaultForeground = 10;
constexpr int defaultBackground = 11;
// A colour as long as any terminal writes it, with room to spare.
constexpr std::size_t longestColour = 40;

// The longest text is rgb:ff/ff/ff, 12 characters and the NUL, so 16 bytes hold it.
void appendRgb(std::string& out, Rgb rgb) {
    char text[16];
    std::snprintf(text, sizeof text, "rgb:%02x/%02x/%02x", rgb.r, rgb.g, rgb.b);
    out += text;
}

// The colour of an answer is written back to the terminal at exit: only
// the characters that colour names and numbers are made of, so an answer
// can never carry a control sequence of its own.
bool plainColour(std::string_view colour) {
    if (colour.empty() || colour.size() > longestColour) {
        return false;
    }
    for (char c : colour) {
        const bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') ||
                        (c >= 'A' && c <= 'Z') || c == ':' || c == '/' || c == '#' || c == '.';
        if (!ok) {
            return false;
        }
    }
    // The characters alone would let a name such as red through; parseColour takes only the rgb:
    // and # forms, so giveBack() can also send what is kept as numbers.
    return parseColour(colour).has_value();
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// 1 to 4 hex digits as a fraction of their full scale, in 8 bits.
std::optional<std::uint8_t> component(std::string_view digits) {
    if (digits.empty() || digits.size() > 4) {
        return std::nullopt;
    }
    long value = 0;
    for (char c : digits) {
        const int v = hexValue(c);
        if (v < 0) {
            return std::nullopt;
        }
        value = value * 16 + v;
    }
    // Full scale is 15, 255, 4095 or 65535 by the number of digits, and half of it is added to
    // round to nearest: f and ffff both give 255, and 8 gives (8 * 255 + 7) / 15 = 136.
    const long full = (1L << (4 * digits.size())) - 1;
    return static_cast<std::uint8_t>((value * 255 + full / 2) / full);
}

// Finds "OSC <prefix> <colour> (BEL | ST)" in `bytes`; the colour, or
// nullopt.
std::optional<std::string_view> answer(std::string_view bytes, std::string_view prefix) {
    std::string head(osc);
    head += prefix;
    for (std::size_t at = bytes.find(head); at != std::string_view::npos;
         at = bytes.find(head, at + 1)) {
        const std::size_t from = at + head.size();
        const std::size_t end = bytes.find_first_of("\a\x1b", from);
        if (end == std::string_view::npos) {
            return std::nullopt;
        }
        // An ESC that does not begin ST starts some other sequence, so this answer was broken off;
        // a later one with the same head may still be whole.
        if (bytes[end] == '\x1b' && bytes.substr(end, 2) != stringTerminator) {
            continue;
        }
        // A view into `bytes`, good only as long as they are; parseAnswers copies it.
        return bytes.substr(from, end - from);
    }
    return std::nullopt;
}

// The closing semicolon keeps entry 1 apart from entry 11: 4;1; is no beginning of 4;11;.
std::string entryPrefix(int entry) {
    return std::to_string(setColour) + ";" + std::to_string(entry) + ";";
}

std::string defaultPrefix(int which) {
    return std::to_string(which) + ";";
}

void appendOsc(std::string& out, std::string_view prefix, std::string_view value) {
    out += osc;
    out += prefix;
    out += value;
    out += bel;
}

} // namespace

std::string query() {
    std::string out;
    for (int n = 0; n < entries; ++n) {
        appendOsc(out, entryPrefix(n), "?");
    }
    appendOsc(out, defaultPrefix(defaultForeground), "?");
    appendOsc(out, defaultPrefix(defaultBackground), "?");
    return out;
}

std::optional<Found> parseAnswers(std::string_view bytes) {
    Found found;
    auto take = [&](std::string_view prefix, std::string& into) {
        const auto colour = answer(bytes, prefix);
        if (!colour || !plainColour(*colour)) {
            return false;
        }
        into = std::string(*colour);
        return true;
    };
    for (int n = 0; n < entries; ++n) {
        if (!take(entryPrefix(n), found.entry[n])) {
            return std::nullopt;
        }
    }
    if (!take(defaultPrefix(defaultForeground), found.foreground) ||
        !take(defaultPrefix(defaultBackground), found.background)) {
        // Both or neither: the foreground may already be filled when the background fails, so both
        // are emptied and defaultsKnown() is false.
        found.foreground.clear();
        found.background.clear();
    }
    return found;
}

std::optional<Rgb> parseColour(std::string_view colour) {
    if (colour.substr(0, 4) == "rgb:") {
        colour.remove_prefix(4);
        const std::size_t a = colour.find('/');
        // Without a first slash b is npos too, so one check covers both. A third slash stays in
        // the last part, where component() refuses it.
        const std::size_t b = a == std::string_view::npos ? a : colour.find('/', a + 1);
        if (b == std::string_view::npos) {
            return std::nullopt;
        }
        const auto r = component(colour.substr(0, a));
        const auto g = component(colour.substr(a + 1, b - a - 1));
        const auto bl = component(colour.substr(b + 1));
        if (!r || !g || !bl) {
            return std::nullopt;
        }
        return Rgb{*r, *g, *bl};
    }
    if (colour.substr(0, 1) == "#") {
        colour.remove_prefix(1);
        if (colour.empty() || colour.size() % 3 != 0 || colour.size() > 12) {
            return std::nullopt;
        }
        // The digits are split evenly, 1 to 4 a component: #f80 is read as f, 8 and 0, which scale
        // to 255, 136 and 0.
        const std::size_t n = colour.size() / 3;
        const auto r = component(colour.substr(0, n));
        const auto g = component(colour.substr(n, n));
        const auto bl = component(colour.substr(2 * n, n));
        if (!r || !g || !bl) {
            return std::nullopt;
        }
        return Rgb{*r, *g, *bl};
    }
    return std::nullopt;
}

std::string giveBack(const Found& found, Sequence sequence) {
    std::string out;
    if (sequence == Sequence::Linux) {
        // The answers were checked to be colours when they were read.
        for (int n = 0; n < entries; ++n) {
            // Entries are numbered here as the terminal numbers them, so entryFor() is not
            // applied. ESC ] P has two digits a component, so the answer is reduced to 8 bits,
            // while the OSC branch writes back the terminal's own text.
            if (const auto rgb = parseColour(found.entry[n]))
                out += setEntry(n, *rgb, sequence);
        }
        return out;
    }
    for (int n = 0; n < entries; ++n) {
        appendOsc(out, entryPrefix(n), found.entry[n]);
    }
    if (found.defaultsKnown()) {
        appendOsc(out, defaultPrefix(defaultForeground), found.foreground);
        appendOsc(out, defaultPrefix(defaultBackground), found.background);
    }
    return out;
}

std::string setEntry(int entry, Rgb rgb, Sequence sequence) {
    std::string out;
    if (sequence == Sequence::Linux) {
        char text[16];
        // Eight characters with no end mark, since the length is fixed: entry 4 in 00/00/aa gives
        // P40000aa. The mask holds the entry to one digit, as a second would shift the colour's
        // digits.
        std::snprintf(text, sizeof text, "%c%x%02x%02x%02x", linuxSetEntry, entry & 0xF, rgb.r,
                      rgb.g, rgb.b);
        out += osc;
        out += text;
        return out;
    }
    std::string colour;
    appendRgb(colour, rgb);
    appendOsc(out, entryPrefix(entry), colour);
    return out;
}

std::string setDefaults(Rgb foreground, Rgb background) {
    std::string out;
    std::string colour;
    appendRgb(colour, foreground);
    appendOsc(out, defaultPrefix(defaultForeground), colour);
    // appendRgb adds to the string, so the foreground has to go first.
    colour.clear();
    appendRgb(colour, background);
    appendOsc(out, defaultPrefix(defaultBackground), colour);
    return out;
}

std::string queryEntry(int entry) {
    std::string out;
    appendOsc(out, entryPrefix(entry), "?");
    return out;
}

bool answersEntry(std::string_view bytes, int entry, Rgb rgb) {
    const auto colour = answer(bytes, entryPrefix(entry));
    if (!colour) {
        return false;
    }
    // Compared in 8 bits, so a terminal set to aa that answers aaaa still matches.
    const auto shown = parseColour(*colour);
    return shown && *shown == rgb;
}

} // namespace terminal_palette

void TerminalPalette::update(const Frame& frame, std::string& out) {
    std::array<Rgb, terminal_palette::entries> colours;
    for (int n = 0; n < terminal_palette::entries; ++n) {
        colours[n] = frameColour(frame, n);
    }
    update(colours, out);
}

void TerminalPalette::update(const std::array<Rgb, terminal_palette::entries>& colours,
                             std::string& out) {
    using namespace terminal_palette;
    // known_ is false before the first update and after forget(); shown_ then says nothing about
    // the terminal, and all 16 entries are sent.
    if (known_ && colours == shown_)
        return;
    for (int n = 0; n < entries; ++n) {
        if (!known_ || colours[n] != shown_[n]) {
            // n is an attribute colour and the sequence needs the terminal's entry: attribute
            // colour 1, blue, goes to entry 4.
            out += setEntry(entryFor(n), colours[n], sequence_);
        }
    }
    // ESC ] P cannot set default colours, so they follow only under OSC. setDefaults() writes
    // both, so a change in either sends the pair.
    const bool defaultsChanged =
        tieDefaults_ && sequence_ == Sequence::Osc &&
        (!known_ || colours[defaultForegroundColour] != shown_[defaultForegroundColour] ||
         colours[defaultBackgroundColour] != shown_[defaultBackgroundColour]);
    if (defaultsChanged) {
        out += setDefaults(colours[defaultForegroundColour], colours[defaultBackgroundColour]);
    }
    // Recorded when the bytes are appended, not when they are written: a caller that drops `out`
    // has to call forget(), or later updates skip those entries.
    shown_ = colours;
    known_ = true;
}
