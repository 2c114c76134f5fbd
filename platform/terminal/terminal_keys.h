// What a terminal's key bytes and sequences name on the PC's keyboard: the
// key and the shift keys held with it (the BIOS keystroke then comes from
// the PC's layout). Pure tables; the input decoder finds the sequences.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/pc/keyboard_layout.h"
#include "platform/terminal/control_sequence.h"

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

// The keys a terminal sends as sequences, by their parameters and final
// byte: CSI (ESC [), SS3 (ESC O) and the Linux console's ESC [ [. A key's
// parameters are xterm's modifier (CSI 1 ; m A, CSI n ; m ~, SS3 m P) and,
// for CSI n ~, its number; a sequence with any other parameters is no key.
std::optional<TerminalKey> csiKey(const CsiParameters& p, std::uint8_t final);
std::optional<TerminalKey> ss3Key(const CsiParameters& p, std::uint8_t final);
std::optional<TerminalKey> linuxConsoleKey(std::uint8_t final);
