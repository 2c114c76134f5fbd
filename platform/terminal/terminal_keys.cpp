#include "platform/terminal/terminal_keys.h"

#include <iterator>
#include <string>
#include <string_view>

#include "platform/bios.h"
#include "platform/keys.h"

namespace {

// The Ctrl keys of the control bytes after the letters' (1Ch-1Fh).
constexpr PcKey ctrlSymbolKeys[] = {PcKey::Backslash, PcKey::RightBracket, PcKey::Digit6,
                                    PcKey::Minus};

constexpr bool isLetter(std::uint8_t b) {
    return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z');
}

// Adds the layout's Shift to the flags passed in, so a character typed with Shift keeps it beside
// Ctrl or Alt.
std::optional<TerminalKey> typed(std::uint8_t b, std::uint8_t flags) {
    const std::optional<TypedBy> t = keyTyping(static_cast<char>(b));
    if (!t) {
        return std::nullopt;
    }
    return TerminalKey{t->key, static_cast<std::uint8_t>(flags | (t->shift ? LeftShiftDown : 0))};
}

// The xterm modifier parameter's bits, after taking 1 off.
enum XtermModifier : int {
    XtermShift = 0x01,
    XtermAlt = 0x02,
    XtermCtrl = 0x04,
    XtermMeta = 0x08,
};

} // namespace

std::optional<TerminalKey> keyOfByte(std::uint8_t b) {
    switch (b) {
    case AsciiCarriageReturn:
        return TerminalKey{PcKey::Enter};
    case AsciiLineFeed:
        return TerminalKey{PcKey::J, CtrlDown};
    case AsciiBackspace:
    case AsciiDelete:
        return TerminalKey{PcKey::Backspace};
    case AsciiTab:
        return TerminalKey{PcKey::Tab};
    // The letter sum below would turn 0 into 60h, a backquote, so NUL must be caught here.
    case AsciiNul:
        return TerminalKey{PcKey::Digit2, CtrlDown};
    // ESC is below 1Ch as well and would come out of the letter sum as '{'.
    case AsciiEscape:
        return std::nullopt;
    default:
        break;
    }
    if (b < AsciiFileSeparator) {
        // 03h gives 'a' + 3 - 1 = 'c', so Ctrl+C.
        return typed(static_cast<std::uint8_t>('a' + b - 1), CtrlDown); // Ctrl+letter
    }
    if (b < AsciiSpace) {
        // Only 1Ch to 1Fh get here, indexes 0 to 3 of the four-entry table: 1Dh gives 1, the right
        // bracket.
        return TerminalKey{ctrlSymbolKeys[b - AsciiFileSeparator], CtrlDown};
    }
    return typed(b, 0);
}

std::optional<TerminalKey> altKeyOf(std::uint8_t b) {
    if (isLetter(b) || (b >= '0' && b <= '9')) {
        return typed(b, AltDown);
    }
    return std::nullopt;
}

namespace {

// A key as a terminal sends it: the bytes after ESC, with CSI n ~ written
// with its number as terminals send it unmodified, and the shift keys the
// sequence itself stands for (xterm's modifier comes on top).
struct KeySequence {
    std::string_view sequence;
    PcKey key;
    std::uint8_t shiftFlags = 0;
};

// xterm, the VT220 and rxvt; the cursor keys and F1-F4 also in SS3 form, as
// terminals send them with the cursor keys in application mode.
constexpr KeySequence keySequences[] = {
    {"[A", PcKey::Up},
    {"[B", PcKey::Down},
    {"[C", PcKey::Right},
    {"[D", PcKey::Left},
    {"[H", PcKey::Home},
    {"[F", PcKey::End},
    {"[P", PcKey::F1},
    {"[Q", PcKey::F2},
    {"[R", PcKey::F3},
    {"[S", PcKey::F4},
    {"[Z", PcKey::Tab, LeftShiftDown}, // back tab
    {"OA", PcKey::Up},
    {"OB", PcKey::Down},
    {"OC", PcKey::Right},
    {"OD", PcKey::Left},
    {"OH", PcKey::Home},
    {"OF", PcKey::End},
    {"OP", PcKey::F1},
    {"OQ", PcKey::F2},
    {"OR", PcKey::F3},
    {"OS", PcKey::F4},
    {"[1~", PcKey::Home},
    {"[2~", PcKey::Insert},
    {"[3~", PcKey::Delete},
    {"[4~", PcKey::End},
    {"[5~", PcKey::PageUp},
    {"[6~", PcKey::PageDown},
    {"[7~", PcKey::Home}, // rxvt
    {"[8~", PcKey::End},  // rxvt
    {"[11~", PcKey::F1},
    {"[12~", PcKey::F2},
    {"[13~", PcKey::F3},
    {"[14~", PcKey::F4},
    {"[15~", PcKey::F5},
    {"[17~", PcKey::F6},
    {"[18~", PcKey::F7},
    {"[19~", PcKey::F8},
    {"[20~", PcKey::F9},
    {"[21~", PcKey::F10},
    {"[23~", PcKey::F11},
    {"[24~", PcKey::F12},
    // The Linux console's F1-F5.
    {"[[A", PcKey::F1},
    {"[[B", PcKey::F2},
    {"[[C", PcKey::F3},
    {"[[D", PcKey::F4},
    {"[[E", PcKey::F5},
    // The keypad in application mode; its digits come with Num Lock on.
    {"OM", PcKey::KeypadEnter},
    {"Oj", PcKey::KeypadMultiply},
    {"Ok", PcKey::KeypadPlus},
    {"Ol", PcKey::Comma}, // the VT220's keypad comma: the PC has none
    {"Om", PcKey::KeypadMinus},
    {"On", PcKey::KeypadPeriod, NumLockOn},
    {"Oo", PcKey::KeypadDivide},
    {"Op", PcKey::Keypad0, NumLockOn},
    {"Oq", PcKey::Keypad1, NumLockOn},
    {"Or", PcKey::Keypad2, NumLockOn},
    {"Os", PcKey::Keypad3, NumLockOn},
    {"Ot", PcKey::Keypad4, NumLockOn},
    {"Ou", PcKey::Keypad5, NumLockOn},
    {"Ov", PcKey::Keypad6, NumLockOn},
    {"Ow", PcKey::Keypad7, NumLockOn},
    {"Ox", PcKey::Keypad8, NumLockOn},
    {"Oy", PcKey::Keypad9, NumLockOn},
};

constexpr bool eachSequenceOnce() {
    for (std::size_t i = 0; i < std::size(keySequences); ++i)
        for (std::size_t j = i + 1; j < std::size(keySequences); ++j)
            if (keySequences[i].sequence == keySequences[j].sequence)
                return false;
    return true;
}
static_assert(eachSequenceOnce(), "a sequence names one key");

// xterm's modifier parameter: 1 + Shift 1, Alt 2, Ctrl 4, Meta 8; 0 when
// it is missing.
constexpr int highestXtermModifier = 1 + (XtermShift | XtermAlt | XtermCtrl | XtermMeta);

std::optional<std::uint8_t> xtermModifiers(int parameter) {
    if (parameter > highestXtermModifier) {
        return std::nullopt;
    }
    if (parameter < 2) {
        return std::uint8_t{0};
    }
    const int bits = parameter - 1;
    std::uint8_t flags = 0;
    if (bits & XtermShift) {
        flags |= LeftShiftDown;
    }
    if (bits & (XtermAlt | XtermMeta)) {
        flags |= AltDown;
    }
    if (bits & XtermCtrl) {
        flags |= CtrlDown;
    }
    return flags;
}

std::optional<TerminalKey> keyOfSequence(std::string_view sequence, int modifier) {
    const std::optional<std::uint8_t> modifiers = xtermModifiers(modifier);
    if (!modifiers) {
        return std::nullopt;
    }
    for (const KeySequence& k : keySequences) {
        if (k.sequence == sequence) {
            return TerminalKey{k.key, static_cast<std::uint8_t>(k.shiftFlags | *modifiers)};
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<TerminalKey> csiKey(const CsiParameters& p, std::uint8_t final) {
    constexpr int mostParameters = 2; // the key's number or 1, then the modifier
    if (p.prefix != 0 || p.count > mostParameters) {
        return std::nullopt;
    }
    const int modifier = p.count > 1 ? p.values[1] : 0;
    if (final == '~') {
        if (p.count == 0) {
            return std::nullopt;
        }
        return keyOfSequence("[" + std::to_string(p.values[0]) + "~", modifier);
    }
    // CSI A, or CSI 1 ; m A with a modifier.
    if (p.values[0] > 1) {
        return std::nullopt;
    }
    const char sequence[] = {'[', static_cast<char>(final)};
    return keyOfSequence(std::string_view(sequence, sizeof sequence), modifier);
}

// Some terminals put the modifier before the final (SS3 5 P).
std::optional<TerminalKey> ss3Key(const CsiParameters& p, std::uint8_t final) {
    if (p.prefix != 0 || p.count > 1) {
        return std::nullopt;
    }
    const char sequence[] = {'O', static_cast<char>(final)};
    return keyOfSequence(std::string_view(sequence, sizeof sequence), p.values[0]);
}

std::optional<TerminalKey> linuxConsoleKey(std::uint8_t final) {
    const char sequence[] = {'[', '[', static_cast<char>(final)};
    return keyOfSequence(std::string_view(sequence, sizeof sequence), 0);
}
