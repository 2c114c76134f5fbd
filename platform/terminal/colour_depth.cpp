/*
 * Gathers signs of the terminal's colour support and ranks them into one depth. The environment
 * and terminfo fill most of the evidence; the query string and the check of its answer serve the
 * field for the terminal's own reply, which colourEvidenceFromEnvironment leaves false.
 * chooseColourDepth takes the evidence as it stands and asks nothing itself.
 */
#include "platform/terminal/colour_depth.h"

#include <cstdlib>
#include <cstring>

#include "platform/terminal/terminfo.h"

namespace {

// DECRQSS "m": the terminal answers DCS 1 $ r <its SGR> m ST. The colour
// asked for is one no theme has, so an answer naming it is the terminal's.
constexpr std::string_view probeColour = "\x1b[0;38;2;1;2;3m";
constexpr std::string_view requestSgr = "\x1bP$qm\x1b\\";
constexpr std::string_view resetPen = "\x1b[0m";
constexpr std::string_view validAnswer = "\x1bP1$r";
// The colour's parameters as terminals write them back: with colons (and
// xterm's empty colour-space field) or with semicolons.
constexpr std::string_view probeForms[] = {"38:2::1:2:3", "38:2:1:2:3", "38;2;1;2;3"};

bool contains(const char* haystack, std::string_view needle) {
    return haystack != nullptr && std::string_view(haystack).find(needle) != std::string_view::npos;
}

bool startsWith(const char* text, std::string_view head) {
    return text != nullptr && std::string_view(text).substr(0, head.size()) == head;
}

bool endsWith(const char* text, std::string_view tail) {
    if (text == nullptr) {
        return false;
    }
    std::string_view s(text);
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

bool namesDirectColour(const char* colorterm) {
    return colorterm != nullptr &&
           (std::strcmp(colorterm, "truecolor") == 0 || std::strcmp(colorterm, "24bit") == 0);
}

} // namespace

ColourDepth chooseColourDepth(const ColourEvidence& e) {
    if (e.terminfoDirect || e.answeredDirect) {
        return ColourDepth::TrueColour;
    }
    if (!e.insideScreen) {
        if (namesDirectColour(e.colorterm)) {
            return ColourDepth::TrueColour;
        }
        // "-direct" counts only as a suffix, the other names anywhere in TERM, so "xterm-kitty"
        // matches.
        if (endsWith(e.term, "-direct") || contains(e.term, "kitty") ||
            contains(e.term, "alacritty") || contains(e.term, "foot") ||
            contains(e.term, "wezterm") || contains(e.term, "ghostty")) {
            return ColourDepth::TrueColour;
        }
    }
    // Unknown terminfo (-1) fails the first test, so a TERM such as xterm-256color still gets 256
    // colours by its name.
    if (e.terminfoColours >= 256 || contains(e.term, "256color")) {
        return ColourDepth::Palette256;
    }
    return ColourDepth::Ansi16;
}

ColourEvidence colourEvidenceFromEnvironment() {
    ColourEvidence e;
    // getenv's pointers are kept, not copied, so a later change to the environment may invalidate
    // them.
    e.colorterm = std::getenv("COLORTERM");
    e.term = std::getenv("TERM");
    const char* sty = std::getenv("STY");
    const char* tmux = std::getenv("TMUX");
    // tmux may use a screen TERM too, so TMUX tells the two apart; an empty STY or TMUX counts as
    // unset.
    e.insideScreen = (sty != nullptr && *sty != '\0') ||
                     (startsWith(e.term, "screen") && (tmux == nullptr || *tmux == '\0'));
    const terminfo::Colours t = terminfo::colours(e.term);
    e.terminfoDirect = t.direct;
    e.terminfoColours = t.colours;
    return e;
}

std::string directColourQuery() {
    std::string out(probeColour);
    // The request must come before the reset, or the terminal would report the default pen.
    out += requestSgr;
    out += resetPen;
    return out;
}

bool answersDirectColour(std::string_view answer) {
    const std::size_t at = answer.find(validAnswer);
    if (at == std::string_view::npos) {
        return false;
    }
    const std::string_view rest = answer.substr(at + validAnswer.size());
    // The body ends at the next ESC, which opens the ST; with none, find gives npos and the whole
    // rest is searched. A body of "0;38:2::1:2:3m" matches the first form.
    const std::string_view body = rest.substr(0, rest.find('\x1b'));
    for (std::string_view form : probeForms) {
        if (body.find(form) != std::string_view::npos) {
            return true;
        }
    }
    return false;
}
