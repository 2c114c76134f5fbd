#include "platform/window/pc_keyboard.h"

#include <array>

#include "platform/bios.h"
#include "platform/keys.h"

namespace {

// A key's BIOS words (scan code high byte, ASCII low byte) with no shift
// key, with Shift, with Ctrl and with Alt; 0 where the BIOS stores nothing.
struct KeyWords {
    SDL_Scancode key;
    std::uint16_t normal, shift, ctrl, alt;
};

constexpr std::uint16_t word(std::uint8_t scan, std::uint8_t ascii) {
    return static_cast<std::uint16_t>(scan << 8 | ascii);
}

constexpr std::uint8_t grey = 0xE0; // the enhanced keyboard's grey keys

// The main block, the function keys and the grey keys.
constexpr KeyWords keys[] = {
    {SDL_SCANCODE_ESCAPE, word(0x01, 0x1B), word(0x01, 0x1B), word(0x01, 0x1B), word(0x01, 0)},
    {SDL_SCANCODE_1, word(0x02, '1'), word(0x02, '!'), 0, word(0x78, 0)},
    {SDL_SCANCODE_2, word(0x03, '2'), word(0x03, '@'), word(0x03, 0), word(0x79, 0)},
    {SDL_SCANCODE_3, word(0x04, '3'), word(0x04, '#'), 0, word(0x7A, 0)},
    {SDL_SCANCODE_4, word(0x05, '4'), word(0x05, '$'), 0, word(0x7B, 0)},
    {SDL_SCANCODE_5, word(0x06, '5'), word(0x06, '%'), 0, word(0x7C, 0)},
    {SDL_SCANCODE_6, word(0x07, '6'), word(0x07, '^'), word(0x07, 0x1E), word(0x7D, 0)},
    {SDL_SCANCODE_7, word(0x08, '7'), word(0x08, '&'), 0, word(0x7E, 0)},
    {SDL_SCANCODE_8, word(0x09, '8'), word(0x09, '*'), 0, word(0x7F, 0)},
    {SDL_SCANCODE_9, word(0x0A, '9'), word(0x0A, '('), 0, word(0x80, 0)},
    {SDL_SCANCODE_0, word(0x0B, '0'), word(0x0B, ')'), 0, word(0x81, 0)},
    {SDL_SCANCODE_MINUS, word(0x0C, '-'), word(0x0C, '_'), word(0x0C, 0x1F), word(0x82, 0)},
    {SDL_SCANCODE_EQUALS, word(0x0D, '='), word(0x0D, '+'), 0, word(0x83, 0)},
    {SDL_SCANCODE_BACKSPACE, word(0x0E, 0x08), word(0x0E, 0x08), word(0x0E, 0x7F), word(0x0E, 0)},
    {SDL_SCANCODE_TAB, word(0x0F, 0x09), word(0x0F, 0), word(0x94, 0), word(0xA5, 0)},
    {SDL_SCANCODE_LEFTBRACKET, word(0x1A, '['), word(0x1A, '{'), word(0x1A, 0x1B), word(0x1A, 0)},
    {SDL_SCANCODE_RIGHTBRACKET, word(0x1B, ']'), word(0x1B, '}'), word(0x1B, 0x1D), word(0x1B, 0)},
    {SDL_SCANCODE_RETURN, word(0x1C, 0x0D), word(0x1C, 0x0D), word(0x1C, 0x0A), word(0x1C, 0)},
    {SDL_SCANCODE_SEMICOLON, word(0x27, ';'), word(0x27, ':'), 0, word(0x27, 0)},
    {SDL_SCANCODE_APOSTROPHE, word(0x28, '\''), word(0x28, '"'), 0, word(0x28, 0)},
    {SDL_SCANCODE_GRAVE, word(0x29, '`'), word(0x29, '~'), 0, word(0x29, 0)},
    {SDL_SCANCODE_BACKSLASH, word(0x2B, '\\'), word(0x2B, '|'), word(0x2B, 0x1C), word(0x2B, 0)},
    {SDL_SCANCODE_NONUSBACKSLASH, word(0x56, '\\'), word(0x56, '|'), 0, 0},
    {SDL_SCANCODE_COMMA, word(0x33, ','), word(0x33, '<'), 0, word(0x33, 0)},
    {SDL_SCANCODE_PERIOD, word(0x34, '.'), word(0x34, '>'), 0, word(0x34, 0)},
    {SDL_SCANCODE_SLASH, word(0x35, '/'), word(0x35, '?'), 0, word(0x35, 0)},
    {SDL_SCANCODE_SPACE, word(0x39, ' '), word(0x39, ' '), word(0x39, ' '), word(0x39, ' ')},
    {SDL_SCANCODE_F11, word(0x85, 0), word(0x87, 0), word(0x89, 0), word(0x8B, 0)},
    {SDL_SCANCODE_F12, word(0x86, 0), word(0x88, 0), word(0x8A, 0), word(0x8C, 0)},
    // Ctrl+Print Screen is a keystroke; Print Screen alone is INT 5.
    {SDL_SCANCODE_PRINTSCREEN, 0, 0, word(0x72, 0), 0},
    {SDL_SCANCODE_INSERT, word(0x52, grey), word(0x52, grey), word(0x92, grey), word(0xA2, 0)},
    {SDL_SCANCODE_DELETE, word(0x53, grey), word(0x53, grey), word(0x93, grey), word(0xA3, 0)},
    {SDL_SCANCODE_HOME, word(0x47, grey), word(0x47, grey), word(0x77, grey), word(0x97, 0)},
    {SDL_SCANCODE_END, word(0x4F, grey), word(0x4F, grey), word(0x75, grey), word(0x9F, 0)},
    {SDL_SCANCODE_PAGEUP, word(0x49, grey), word(0x49, grey), word(0x84, grey), word(0x99, 0)},
    {SDL_SCANCODE_PAGEDOWN, word(0x51, grey), word(0x51, grey), word(0x76, grey), word(0xA1, 0)},
    {SDL_SCANCODE_UP, word(0x48, grey), word(0x48, grey), word(0x8D, grey), word(0x98, 0)},
    {SDL_SCANCODE_DOWN, word(0x50, grey), word(0x50, grey), word(0x91, grey), word(0xA0, 0)},
    {SDL_SCANCODE_LEFT, word(0x4B, grey), word(0x4B, grey), word(0x73, grey), word(0x9B, 0)},
    {SDL_SCANCODE_RIGHT, word(0x4D, grey), word(0x4D, grey), word(0x74, grey), word(0x9D, 0)},
    // The keypad's operators and Enter.
    {SDL_SCANCODE_KP_MINUS, word(0x4A, '-'), word(0x4A, '-'), word(0x8E, 0), word(0x4A, 0)},
    {SDL_SCANCODE_KP_PLUS, word(0x4E, '+'), word(0x4E, '+'), word(0x90, 0), word(0x4E, 0)},
    {SDL_SCANCODE_KP_MULTIPLY, word(0x37, '*'), word(0x37, '*'), word(0x96, 0), word(0x37, 0)},
    {SDL_SCANCODE_KP_DIVIDE, word(grey, '/'), word(grey, '/'), word(0x95, 0), word(0xA4, 0)},
    {SDL_SCANCODE_KP_ENTER, word(grey, 0x0D), word(grey, 0x0D), word(grey, 0x0A), word(0xA6, 0)},
};

// The keypad's digit keys: the cursor word (Num Lock off), the digit (on),
// Ctrl's word. Alt with a keypad digit builds a character code instead.
struct KeypadKey {
    SDL_Scancode key;
    std::uint8_t scan;
    char digit;
    std::uint16_t ctrl;
};
constexpr KeypadKey keypad[] = {
    {SDL_SCANCODE_KP_7, 0x47, '7', word(0x77, 0)},
    {SDL_SCANCODE_KP_8, 0x48, '8', word(0x8D, 0)},
    {SDL_SCANCODE_KP_9, 0x49, '9', word(0x84, 0)},
    {SDL_SCANCODE_KP_4, 0x4B, '4', word(0x73, 0)},
    {SDL_SCANCODE_KP_5, 0x4C, '5', word(0x8F, 0)},
    {SDL_SCANCODE_KP_6, 0x4D, '6', word(0x74, 0)},
    {SDL_SCANCODE_KP_1, 0x4F, '1', word(0x75, 0)},
    {SDL_SCANCODE_KP_2, 0x50, '2', word(0x91, 0)},
    {SDL_SCANCODE_KP_3, 0x51, '3', word(0x76, 0)},
    {SDL_SCANCODE_KP_0, 0x52, '0', word(0x92, 0)},
    {SDL_SCANCODE_KP_PERIOD, 0x53, '.', word(0x93, 0)},
};
constexpr std::uint8_t keypadFiveScan = 0x4C; // no cursor word of its own

std::optional<PcKeystroke> keystroke(std::uint16_t w) {
    if (w == 0) {
        return std::nullopt;
    }
    return PcKeystroke{static_cast<std::uint8_t>(w & 0xFF), static_cast<std::uint8_t>(w >> 8)};
}

bool shifted(std::uint8_t flags) {
    return (flags & (LeftShiftDown | RightShiftDown)) != 0;
}

} // namespace

std::optional<PcKeystroke> pcKeystroke(SDL_Scancode key, std::uint8_t flags) {
    const bool ctrl = flags & CtrlDown, alt = flags & AltDown, shift = shifted(flags);
    if (key >= SDL_SCANCODE_A && key <= SDL_SCANCODE_Z) {
        const int n = key - SDL_SCANCODE_A;
        const std::uint8_t scan = scanOfAscii['a' + n];
        if (alt) {
            return PcKeystroke{0, scan};
        }
        if (ctrl) {
            return PcKeystroke{static_cast<std::uint8_t>(n + 1), scan};
        }
        // Caps Lock turns the letters round; Shift turns them back.
        const bool capital = shift != ((flags & CapsLockOn) != 0);
        return PcKeystroke{static_cast<std::uint8_t>((capital ? 'A' : 'a') + n), scan};
    }
    if (key >= SDL_SCANCODE_F1 && key <= SDL_SCANCODE_F10) {
        const int n = key - SDL_SCANCODE_F1;
        const std::uint8_t base = alt     ? ScanAltF1
                                  : ctrl  ? ScanCtrlF1
                                  : shift ? ScanShiftF1
                                          : ScanF1;
        return PcKeystroke{0, static_cast<std::uint8_t>(base + n)};
    }
    for (const KeypadKey& k : keypad) {
        if (k.key != key) {
            continue;
        }
        if (alt) {
            return std::nullopt; // Alt+digits: a character code (keypadDigit)
        }
        if (ctrl) {
            return keystroke(k.ctrl);
        }
        // Shift turns Num Lock round, as on the PC.
        if (shift != ((flags & NumLockOn) != 0)) {
            return PcKeystroke{static_cast<std::uint8_t>(k.digit), k.scan};
        }
        if (k.scan == keypadFiveScan) {
            return std::nullopt;
        }
        return PcKeystroke{0, k.scan};
    }
    for (const KeyWords& k : keys) {
        if (k.key == key) {
            return keystroke(alt ? k.alt : ctrl ? k.ctrl : shift ? k.shift : k.normal);
        }
    }
    return std::nullopt;
}

int keypadDigit(SDL_Scancode key) {
    for (const KeypadKey& k : keypad) {
        if (k.key == key && k.digit >= '0' && k.digit <= '9') {
            return k.digit - '0';
        }
    }
    return -1;
}

std::uint8_t pcShiftFlags(SDL_Keymod m, bool insertOn) {
    std::uint8_t flags = 0;
    const auto set = [&](bool on, std::uint8_t bit) {
        if (on) {
            flags |= bit;
        }
    };
    set(m & KMOD_RSHIFT, RightShiftDown);
    set(m & KMOD_LSHIFT, LeftShiftDown);
    set(m & KMOD_CTRL, CtrlDown);
    set(m & KMOD_ALT, AltDown);
    set(m & KMOD_SCROLL, ScrollLockOn);
    set(m & KMOD_NUM, NumLockOn);
    set(m & KMOD_CAPS, CapsLockOn);
    set(insertOn, InsertOn);
    return flags;
}
