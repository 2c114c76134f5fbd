// What a terminal's key bytes and sequences name on the PC's keyboard: the
// key and the shift keys held with it (the BIOS keystroke then comes from
// the PC's layout). Pure tables; the input decoder finds the sequences.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/pc/keyboard_layout.h"

struct TerminalKey {
    PcKey key;
    std::uint8_t shiftFlags = 0; // ShiftFlag bits (bios.h)
};

// A byte below 80h typed alone: a printable character, or a control byte
// as the Ctrl key that gives it (DEL and BS are Backspace, CR Enter, LF
// Ctrl+J). None for ESC and for the bytes the decoder acts on itself.
std::optional<TerminalKey> keyOfByte(std::uint8_t b);

// ESC then `b` at once: the Alt key of a letter or digit. None for other
// bytes (Escape, then the byte, as typed).
std::optional<TerminalKey> altKeyOf(std::uint8_t b);

// xterm's modifier parameter (1 + Shift 1, Alt 2, Ctrl 4, Meta 8) as shift
// flags; 0 for a missing one.
std::uint8_t xtermModifiers(int parameter);

// The finals CSI and SS3 share: the cursor keys, Home, End, F1 to F4.
std::optional<PcKey> cursorOrFunctionKey(std::uint8_t final);
// CSI n ~ (VT220 and rxvt numbers).
std::optional<PcKey> tildeKey(int code);
// The Linux console's ESC [ [ A to E: F1 to F5.
std::optional<PcKey> linuxFunctionKey(std::uint8_t final);
// SS3 with the keypad in application mode; the keypad's digits come with
// Num Lock on.
std::optional<TerminalKey> applicationKeypadKey(std::uint8_t final);
