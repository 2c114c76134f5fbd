// A host keyboard as a PC's: SDL's scan codes (the key's place on the
// keyboard, laid out as a US PC keyboard) as the PC's keys, and SDL's
// modifier state as the shift flags byte of 0040:0017. Pure: what the BIOS
// stores for each key comes from the PC's keyboard layout.
#pragma once

#include <cstdint>
#include <optional>

#include <SDL_keyboard.h>

#include "platform/pc/keyboard_layout.h"

// The PC key at SDL's `key`; none for keys a PC keyboard lacks or that
// store nothing of their own (shift and lock keys, Pause).
std::optional<PcKey> pcKeyOf(SDL_Scancode key);

// The keystroke the BIOS stores when `key` is struck with `shiftFlags`
// (ShiftFlag bits, bios.h); none for the keys that store nothing.
std::optional<PcKeystroke> pcKeystroke(SDL_Scancode key, std::uint8_t shiftFlags);

// The keypad digit of `key` (0-9) for Alt+keypad entry of a character code; -1
// for other keys.
int keypadDigit(SDL_Scancode key);

// The shift flags for SDL's modifier state; Insert's toggle is the BIOS's own.
std::uint8_t pcShiftFlags(SDL_Keymod modifiers, bool insertOn);
