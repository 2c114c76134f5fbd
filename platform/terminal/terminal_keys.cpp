/*
 * Maps single bytes, sequence finals and sequence numbers to PC keys, keeping no state between
 * calls. Plain and Alt bytes go through typed(), which asks the keyboard layout for the key and
 * whether Shift is needed; the other lookups are fixed tables. What names no key comes back as
 * nullopt. Modifiers sent as a sequence parameter are translated apart from the key, by
 * xtermModifiers.
 */
#include "platform/terminal/terminal_keys.h"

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

std::uint8_t xtermModifiers(int parameter) {
    // Both 0 and 1 mean no modifier; 0 let through would become -1, with every bit set.
    if (parameter < 2) {
        return 0;
    }
    // Parameter 6 leaves 5, which is Shift (1) and Ctrl (4).
    const int bits = parameter - 1;
    std::uint8_t flags = 0;
    if (bits & XtermShift) {
        flags |= LeftShiftDown;
    }
    // Meta counts as Alt, so 9 (bits 8) and 3 (bits 2) give the same flag.
    if (bits & (XtermAlt | XtermMeta)) {
        flags |= AltDown;
    }
    if (bits & XtermCtrl) {
        flags |= CtrlDown;
    }
    return flags;
}

std::optional<PcKey> cursorOrFunctionKey(std::uint8_t final) {
    switch (final) {
    case 'A':
        return PcKey::Up;
    case 'B':
        return PcKey::Down;
    case 'C':
        return PcKey::Right;
    case 'D':
        return PcKey::Left;
    case 'H':
        return PcKey::Home;
    case 'F':
        return PcKey::End;
    case 'P':
        return PcKey::F1;
    case 'Q':
        return PcKey::F2;
    // R also ends a cursor position report; this table sees the final alone and cannot tell the
    // two apart.
    case 'R':
        return PcKey::F3;
    case 'S':
        return PcKey::F4;
    default:
        return std::nullopt;
    }
}

// Home and End each have two numbers, and the function key numbers have gaps: 16 and 22 name no
// key.
std::optional<PcKey> tildeKey(int code) {
    switch (code) {
    case 1:
    case 7:
        return PcKey::Home;
    case 2:
        return PcKey::Insert;
    case 3:
        return PcKey::Delete;
    case 4:
    case 8:
        return PcKey::End;
    case 5:
        return PcKey::PageUp;
    case 6:
        return PcKey::PageDown;
    case 11:
        return PcKey::F1;
    case 12:
        return PcKey::F2;
    case 13:
        return PcKey::F3;
    case 14:
        return PcKey::F4;
    case 15:
        return PcKey::F5;
    case 17:
        return PcKey::F6;
    case 18:
        return PcKey::F7;
    case 19:
        return PcKey::F8;
    case 20:
        return PcKey::F9;
    case 21:
        return PcKey::F10;
    case 23:
        return PcKey::F11;
    case 24:
        return PcKey::F12;
    default:
        return std::nullopt;
    }
}

std::optional<PcKey> linuxFunctionKey(std::uint8_t final) {
    constexpr PcKey keys[] = {PcKey::F1, PcKey::F2, PcKey::F3, PcKey::F4, PcKey::F5};
    // The range check keeps the index within the five keys: 'E' - 'A' is 4, F5.
    if (final >= 'A' && final <= 'E') {
        return keys[final - 'A'];
    }
    return std::nullopt;
}

std::optional<TerminalKey> applicationKeypadKey(std::uint8_t final) {
    switch (final) {
    case 'M':
        return TerminalKey{PcKey::KeypadEnter};
    case 'j':
        return TerminalKey{PcKey::KeypadMultiply};
    case 'k':
        return TerminalKey{PcKey::KeypadPlus};
    case 'l':
        return TerminalKey{PcKey::Comma}; // the VT220's keypad comma: the PC has none
    case 'm':
        return TerminalKey{PcKey::KeypadMinus};
    case 'n':
        // With Num Lock off this key is Delete on a PC, so the flag is what makes it a period.
        return TerminalKey{PcKey::KeypadPeriod, NumLockOn};
    case 'o':
        return TerminalKey{PcKey::KeypadDivide};
    default:
        break;
    }
    if (final >= 'p' && final <= 'y') {
        // Relies on PcKey listing Keypad0 to Keypad9 in consecutive order: 't' - 'p' is 4, which
        // gives the keypad's 4.
        return TerminalKey{static_cast<PcKey>(static_cast<int>(PcKey::Keypad0) + (final - 'p')),
                           NumLockOn};
    }
    return std::nullopt;
}
