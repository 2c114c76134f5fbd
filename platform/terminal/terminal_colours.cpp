#include "platform/terminal/terminal_colours.h"

#include <cstdlib>
#include <cstring>

#include "platform/terminal/colour_depth.h"
#include "platform/terminal/terminal_palette.h"
#include "platform/terminal/tty.h"

namespace {

constexpr std::string_view deviceAttributesQuery = "\x1b[c";

// Terminals that answer for a palette that is not the one shown, or that
// show none: tmux answers from the pane's own palette and passes indexed
// colours on, so the outer terminal keeps its colours; GNU screen answers
// nothing of it. (The Linux console answers nothing either, and is asked as
// others are: one that answers under TERM=linux is PuTTY.)
bool knownNotToShowItsPalette(const ColourEvidence& e) {
    const char* tmux = std::getenv("TMUX");
    return (tmux != nullptr && *tmux != '\0') || e.insideScreen;
}

// Sets entry 1 to the VGA's red and asks for it again: a terminal that only
// pretends to have a palette, or ignores this way of setting it, answers with
// its old colour. The first frame sets every entry anyway.
bool paletteTakesColours(terminal_query::Asker& asker, int timeoutMs,
                         terminal_palette::Sequence sequence) {
    constexpr int entry = 1;
    const Rgb vgaRed = powerOnTextColour(terminal_palette::entryFor(entry));
    std::string request = terminal_palette::setEntry(entry, vgaRed, sequence);
    if (sequence == terminal_palette::Sequence::Linux)
        request += terminal_palette::endOfUnknownString;
    request += terminal_palette::queryEntry(entry);
    request += deviceAttributesQuery;
    const auto answer = asker.ask(request, matchThroughDeviceAttributes, timeoutMs);
    return answer && terminal_palette::answersEntry(*answer, entry, vgaRed);
}

// How the terminal takes palette colours: OSC 4, else ESC ] P; nullopt when
// neither reads back. What it held (`found`) is registered to be given back
// before each change is tried, so that every exit from here on gives it
// back; a way that did not take is given back at once.
std::optional<terminal_palette::Sequence>
paletteSequence(terminal_query::Asker& asker, int timeoutMs, const terminal_palette::Found& found) {
    using terminal_palette::Sequence;
    const std::string oscGiveBack = terminal_palette::giveBack(found, Sequence::Osc);
    tty::setGiveBackColours(oscGiveBack);
    if (paletteTakesColours(asker, timeoutMs, Sequence::Osc))
        return Sequence::Osc;
    tty::writeAll(tty::terminalFd(), oscGiveBack.data(), oscGiveBack.size());
    // A terminal that does not know ESC ] P took nothing of it: the string
    // it was in ended with the trial (and ends the give-back).
    tty::setGiveBackColours(terminal_palette::giveBack(found, Sequence::Linux) +
                            std::string(terminal_palette::endOfUnknownString));
    if (paletteTakesColours(asker, timeoutMs, Sequence::Linux))
        return Sequence::Linux;
    tty::setGiveBackColours({});
    return std::nullopt;
}

} // namespace

bool matchThroughDeviceAttributes(std::string_view s, std::size_t& begin, std::size_t& end) {
    std::size_t first = std::string_view::npos;
    for (std::size_t i = 0; i + 2 < s.size(); ++i) {
        if (s[i] != '\x1b') {
            continue;
        }
        const char kind = s[i + 1];
        const bool answer = kind == ']' || kind == 'P' || (kind == '[' && s[i + 2] == '?');
        if (!answer) {
            continue;
        }
        if (first == std::string_view::npos) {
            first = i;
        }
        if (kind != '[') {
            continue;
        }
        std::size_t j = i + 3;
        while (j < s.size() && ((s[j] >= '0' && s[j] <= '9') || s[j] == ';')) {
            ++j;
        }
        if (j < s.size() && s[j] == 'c') {
            begin = first;
            end = j + 1;
            return true;
        }
    }
    return false;
}

TerminalColours askTerminalColours(terminal_query::Asker& asker, int timeoutMs, AlsoAsked* also) {
    ColourEvidence evidence = colourEvidenceFromEnvironment();
    const bool askPalette = !knownNotToShowItsPalette(evidence);
    // Screen answers no colour query; nothing need be asked when terminfo
    // or the environment already say 24 bits.
    const bool askDepth =
        !evidence.insideScreen && chooseColourDepth(evidence) != ColourDepth::TrueColour;
    std::string request;
    if (askPalette) {
        request += terminal_palette::query();
    }
    if (askDepth) {
        request += directColourQuery();
    }
    if (also != nullptr) {
        request += also->request;
    }
    std::optional<std::string> answers;
    // A limit of 0: the terminal answers nothing, so nothing is asked.
    if (!request.empty() && timeoutMs > 0) {
        request += deviceAttributesQuery;
        answers = asker.ask(request, matchThroughDeviceAttributes, timeoutMs);
    }
    if (also != nullptr) {
        also->answers = answers;
    }
    if (answers && askDepth) {
        evidence.answeredDirect = answersDirectColour(*answers);
    }

    TerminalColours colours;
    colours.depth = chooseColourDepth(evidence);
    colours.closingDepth = colours.depth;
    if (!answers || !askPalette) {
        return colours;
    }
    const auto found = terminal_palette::parseAnswers(*answers);
    if (!found) {
        return colours;
    }
    const std::optional<terminal_palette::Sequence> sequence =
        paletteSequence(asker, timeoutMs, *found);
    if (!sequence)
        return colours;
    colours.depth = ColourDepth::TerminalPalette;
    colours.paletteSequence = *sequence;
    // ESC ] P sets no default colours: those stay the terminal's.
    colours.defaultColours = *sequence == terminal_palette::Sequence::Osc && found->defaultsKnown();
    // A terminal with a palette to set draws 256 colours too, whatever its
    // terminfo entry says: never its own 16 for the closing picture.
    if (colours.closingDepth == ColourDepth::Ansi16) {
        colours.closingDepth = ColourDepth::Palette256;
    }
    return colours;
}
