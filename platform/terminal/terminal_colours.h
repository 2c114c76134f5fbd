// The terminal's colours at start: how many it draws, and whether its own
// palette can stand in for the VGA's DAC (it answers for its palette, takes
// a new colour and answers with that: set with OSC 4, or where that does not
// read back, with the Linux console's ESC ] P as PuTTY takes it). The
// terminal is asked once, in raw mode; what it held is registered to be
// given back at every exit.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/terminal/renderer.h"
#include "platform/terminal/terminal_palette.h"
#include "platform/terminal/terminal_query.h"

struct TerminalColours {
    ColourDepth depth = ColourDepth::Ansi16; // what frames are drawn in
    // In palette mode, what the closing picture is drawn in before the
    // palette is given back, so that it keeps its colours on the terminal.
    ColourDepth closingDepth = ColourDepth::Ansi16;
    // In palette mode: the default colours were read, so they can follow
    // the picture and be given back.
    bool defaultColours = false;
    // In palette mode: how the entries are set.
    terminal_palette::Sequence paletteSequence = terminal_palette::Sequence::Osc;
    bool paletteMode() const { return depth == ColourDepth::TerminalPalette; }
};

// Questions of other kinds asked in the same round trip, after the colours'
// (answers come in the order asked); `answers` is all that came back.
struct AlsoAsked {
    std::string_view request;
    std::optional<std::string> answers;
};

TerminalColours askTerminalColours(terminal_query::Asker& asker, int timeoutMs,
                                   AlsoAsked* also = nullptr);

// Finds the span from the first answer (OSC, DCS or a CSI ?) to the end of
// the device attributes answer (CSI ? ... c) that every terminal gives, and
// that is asked last so that one round trip covers every question.
bool matchThroughDeviceAttributes(std::string_view bytes, std::size_t& begin, std::size_t& end);
