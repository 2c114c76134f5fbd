// A host keyboard as a PC's: each key as the keystroke that the BIOS puts in
// its buffer (an ASCII byte and a scan code) for the shift state in force,
// and the shift flags byte of 0040:0017. Pure: SDL's scan codes (the key's
// place on the keyboard, laid out as a US PC keyboard) in, BIOS words out.
#pragma once

#include <cstdint>
#include <optional>

#include <SDL_keyboard.h>

struct PcKeystroke {
    std::uint8_t ascii;
    std::uint8_t scan;
    bool operator==(const PcKeystroke&) const = default;
};

// The keystroke the BIOS stores when `key` is struck with `shiftFlags`
// (ShiftFlag bits, bios.h); none for the keys that store nothing (shift and
// lock keys, Print Screen, Pause, a combination the BIOS ignores). Grey keys
// of the enhanced keyboard carry E0h as their ASCII byte, as the BIOS keeps
// them apart from the keypad's.
std::optional<PcKeystroke> pcKeystroke(SDL_Scancode key, std::uint8_t shiftFlags);

// The keypad digit of `key` (0-9) for Alt+keypad entry of a character code; -1
// for other keys.
int keypadDigit(SDL_Scancode key);

// The shift flags for SDL's modifier state; Insert's toggle is the BIOS's own.
std::uint8_t pcShiftFlags(SDL_Keymod modifiers, bool insertOn);
