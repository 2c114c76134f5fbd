// What the input decoder's finished sequences and bytes become: the PC's
// keys through its keyboard layout, the mouse through its reports, and the
// terminal's own controls (Break, Suspend, Redraw).
#include "platform/bios.h"
#include "platform/keys.h"
#include "platform/terminal/control_sequence.h"
#include "platform/terminal/cp437.h"
#include "platform/terminal/input_decoder.h"

namespace {

constexpr int pasteStart = 200; // CSI 200 ~
constexpr std::uint8_t cursorReportFinal = 'R';

} // namespace

void InputDecoder::key(std::uint8_t ascii, std::uint8_t scan) {
    DecodedInput in;
    in.host.kind = HostInput::Kind::Key;
    in.host.ascii = ascii;
    in.host.scan = scan;
    push(in);
}

// A key of the PC's keyboard: what the BIOS stores for it, if anything.
void InputDecoder::press(std::optional<PcKey> pc, std::uint8_t shiftFlags) {
    if (!pc) {
        return;
    }
    if (const std::optional<PcKeystroke> stroke = biosKeystroke(*pc, shiftFlags)) {
        key(stroke->ascii, stroke->scan);
    }
}

void InputDecoder::press(std::optional<TerminalKey> k) {
    if (k) {
        press(k->key, k->shiftFlags);
    }
}

void InputDecoder::controlOrPrintable(std::uint8_t b) {
    DecodedInput in;
    switch (b) {
    case AsciiEndOfText: // Ctrl+C
        in.host.kind = HostInput::Kind::Break;
        push(in);
        return;
    case AsciiSubstitute: // Ctrl+Z
        in.kind = DecodedInput::Kind::Suspend;
        push(in);
        return;
    case AsciiFormFeed: // Ctrl+L
        in.kind = DecodedInput::Kind::Redraw;
        push(in);
        return;
    default:
        press(keyOfByte(b));
        return;
    }
}

void InputDecoder::codePoint(char32_t c) {
    const int byte = cp437::fromUnicode(c);
    if (byte < 0) {
        return;
    }
    // Characters beyond ASCII come as a PC gives Alt+keypad entries: scan 0.
    const std::optional<TypedBy> typed = keyTyping(static_cast<char>(byte));
    key(static_cast<std::uint8_t>(byte), typed ? pcKeyRow(typed->key).scan : std::uint8_t{0});
}

void InputDecoder::csiFinal(std::uint8_t final) {
    const CsiParameters p = parseCsiParameters(sequence_);
    if (p.prefix == '<') {
        if (final == 'M' || final == 'm') {
            sgrMouse(final == 'm');
        }
        return;
    }
    if (p.prefix != 0) {
        return; // replies to queries and private forms: not keys
    }
    if (final == cursorReportFinal && lateCursorReport(p)) {
        return;
    }
    if (final == '~' && p.count > 0 && p.values[0] == pasteStart) {
        pasting_ = true;
        pasteMatch_.clear();
        pasteLastWasCr_ = false;
        return;
    }
    press(csiKey(p, final));
}

// A cursor position report (CSI row ; column R) that came after its
// question had given up. A key ends that way only as F3 with modifiers,
// CSI 1 ; m R with m from 2 to 8: any other row or column is a report,
// and row 1 is one too while a report is still owed.
bool InputDecoder::lateCursorReport(const CsiParameters& p) {
    constexpr int lowestModifier = 2;
    constexpr int highestModifier = 8;
    if (p.count != 2) {
        return false;
    }
    const bool keyForm =
        p.values[0] == 1 && p.values[1] >= lowestModifier && p.values[1] <= highestModifier;
    if (keyForm && lateCursorReports_ == 0) {
        return false;
    }
    if (lateCursorReports_ > 0) {
        --lateCursorReports_;
    }
    return true;
}

void InputDecoder::ss3Final(std::uint8_t final) {
    press(ss3Key(parseCsiParameters(sequence_), final));
}

void InputDecoder::sgrMouse(bool release) {
    const CsiParameters p = parseCsiParameters(sequence_);
    if (p.count < 3) {
        return;
    }
    mouseReport(p.values[0], p.values[1], p.values[2], release);
}

void InputDecoder::mouseReport(int code, int column, int row, bool release) {
    const MouseReports::Events events = mouse_.report(code, column, row, release);
    for (int i = 0; i < events.count; ++i) {
        DecodedInput in;
        in.host = events.input[i];
        push(in);
    }
}
