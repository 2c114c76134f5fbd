// The US PC keyboard (the 101/102-key enhanced keyboard): its keys, each
// key's scan code, and the keystroke the BIOS stores for it with each shift
// state, as INT 16h AH=10h returns it. Every back end names its host's keys
// as these and takes the keystrokes from here.
#pragma once

#include <cstdint>
#include <optional>

// clang-format off
enum class PcKey : std::uint8_t {
    // The main block, row by row.
    Escape,
    Digit1, Digit2, Digit3, Digit4, Digit5, Digit6, Digit7, Digit8, Digit9, Digit0,
    Minus, Equals, Backspace,
    Tab, Q, W, E, R, T, Y, U, I, O, P, LeftBracket, RightBracket, Enter,
    A, S, D, F, G, H, J, K, L, Semicolon, Apostrophe, Grave,
    Backslash, Z, X, C, V, B, N, M, Comma, Period, Slash,
    Space,
    IsoBackslash, // the 102-key keyboard's extra key beside the left Shift
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
    PrintScreen,
    // The grey cursor block of the enhanced keyboard.
    Insert, Delete, Home, End, PageUp, PageDown, Up, Down, Left, Right,
    // The numeric keypad.
    Keypad0, Keypad1, Keypad2, Keypad3, Keypad4, Keypad5, Keypad6, Keypad7, Keypad8, Keypad9,
    KeypadPeriod, KeypadPlus, KeypadMinus, KeypadMultiply, KeypadDivide, KeypadEnter,
};
// clang-format on
inline constexpr int pcKeyCount = static_cast<int>(PcKey::KeypadEnter) + 1;

// A BIOS keystroke: the ASCII byte (0 for an extended key, E0h for a grey
// key of the enhanced keyboard) and the scan code the BIOS stores with it.
struct PcKeystroke {
    std::uint8_t ascii;
    std::uint8_t scan;
    bool operator==(const PcKeystroke&) const = default;
};

// A key's row of the layout: its scan code (what the keyboard sends) and
// the BIOS words (scan high byte, ASCII low byte) alone, with Shift, with
// Ctrl and with Alt; 0 where the BIOS stores nothing.
struct PcKeyRow {
    PcKey key;
    std::uint8_t scan;
    std::uint16_t plain, shift, ctrl, alt;
};
const PcKeyRow& pcKeyRow(PcKey key);

// The keystroke the BIOS stores when `key` is struck with `shiftFlags`
// (ShiftFlag bits, bios.h): Alt before Ctrl before Shift, as the BIOS looks
// at them; Caps Lock turns the letters round and Num Lock the keypad, Shift
// turning them back. None where the BIOS stores nothing (Print Screen alone,
// keypad 5 without Num Lock, Ctrl+1, Alt with a keypad digit, which builds a
// character code instead).
std::optional<PcKeystroke> biosKeystroke(PcKey key, std::uint8_t shiftFlags);

// The keypad digit of `key` (0-9) for Alt+keypad entry of a character code;
// -1 for other keys.
int keypadDigit(PcKey key);

// The key that types the printable ASCII character `c` (space to tilde) on
// the US layout, and whether it takes Shift; none for other bytes.
struct TypedBy {
    PcKey key;
    bool shift;
};
std::optional<TypedBy> keyTyping(char c);
