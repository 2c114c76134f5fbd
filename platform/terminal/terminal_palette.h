// The terminal's own colour palette standing in for the VGA's DAC. Where the
// terminal lets its palette be set and read back, the 16 attribute colours
// are drawn as its palette entries 0-15 and its default colours, and a DAC
// change becomes a few palette sequences instead of a repaint of every cell:
// the shell's own text, drawn in those colours, changes with the picture as
// it does on a VGA. What the terminal held at start is given back at exit.
// Entries are set with xterm's OSC 4, or with the Linux console's ESC ] P
// (terminfo's initc for TERM=linux and TERM=putty: PuTTY answers OSC 4
// questions but ignores OSC 4 sets). Pure: values in, bytes out.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "platform/pc/frame.h"

namespace terminal_palette {

constexpr int entries = 16;

// How entries are set: OSC 4 (and OSC 10/11 for the default colours), or
// ESC ] P, an entry's hex digit and six hex digits of colour, which knows no
// default colours.
enum class Sequence { Osc, Linux };

// The terminal entry (ANSI order, red in bit 0) that shows attribute colour
// `colour` (VGA order, blue in bit 0); the mapping is its own inverse.
constexpr int entryFor(int colour) {
    return (colour & 0x0A) | ((colour & 1) << 2) | ((colour & 4) >> 2);
}

// The attribute colours that the terminal's default foreground and
// background stand for: light grey on black, as DOS leaves the screen.
constexpr int defaultForegroundColour = TextAttribute{defaultAttribute}.foreground();
constexpr int defaultBackgroundColour = TextAttribute{defaultAttribute}.background(true);

// What the terminal answered at start: each colour as it wrote it
// ("rgb:ffff/0000/0000"), to be written back unchanged. Some terminals
// (urxvt) answer for their palette but not for their default colours: then
// those are left alone (empty here).
struct Found {
    std::array<std::string, entries> entry;
    std::string foreground;
    std::string background;
    bool defaultsKnown() const { return !foreground.empty() && !background.empty(); }
};

// Asks for entries 0-15 and both default colours.
std::string query();
// The answers to query() found in `bytes`; nullopt unless each of the 16
// entries is there and well formed (the default colours may be missing).
std::optional<Found> parseAnswers(std::string_view bytes);
// A colour as a terminal writes it ("rgb:" with 1 to 4 hex digits a
// component, or "#" and 3, 6, 9 or 12), in 8 bits.
std::optional<Rgb> parseColour(std::string_view colour);

// The bytes that give the terminal back what `found` holds, set in the
// sequence the palette is drawn with (ESC ] P: the entries alone).
std::string giveBack(const Found& found, Sequence sequence = Sequence::Osc);

// Sets one entry / the default colours to `rgb`.
std::string setEntry(int entry, Rgb rgb, Sequence sequence = Sequence::Osc);
// After ESC ] P sequences that a terminal may not know: ST, which ends the
// string that one reading them as OSC would be in (the console and PuTTY
// ignore it).
constexpr std::string_view endOfUnknownString = "\x1b\\";
std::string setDefaults(Rgb foreground, Rgb background);
// Asks for one entry again, and whether `bytes` answer it with `rgb`.
std::string queryEntry(int entry);
bool answersEntry(std::string_view bytes, int entry, Rgb rgb);

} // namespace terminal_palette

// Keeps the terminal's palette showing a frame's 16 attribute colours; writes
// only what changed.
class TerminalPalette {
  public:
    void update(const Frame& frame, std::string& out);
    // The same with the frame's 16 colours already worked out; nothing to
    // do when the terminal shows them already.
    void update(const std::array<Rgb, terminal_palette::entries>& colours, std::string& out);
    // Whether the default colours follow attributes 7 and 0 (only where
    // they can be given back).
    void tieDefaults(bool tied) { tieDefaults_ = tied; }
    // How entries are set (OSC 4 unless the terminal takes only ESC ] P).
    void useSequence(terminal_palette::Sequence sequence) { sequence_ = sequence; }
    // The terminal's palette is not ours to know: the next update sets all.
    void forget() { known_ = false; }

  private:
    bool known_ = false;
    bool tieDefaults_ = true;
    terminal_palette::Sequence sequence_ = terminal_palette::Sequence::Osc;
    std::array<Rgb, terminal_palette::entries> shown_{}; // by attribute colour
};
