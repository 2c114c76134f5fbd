// Keys as the PC keyboard gives them: the ASCII byte that readKey returns
// for the control keys, and the scan codes (the second byte readKey gives
// after a 0 for an extended key, and what the BIOS stores beside every
// keystroke).
#pragma once

#include <cstdint>

// The ASCII control bytes: what the control keys type, and what the console
// acts on when they are written.
enum AsciiControl : std::uint8_t {
    AsciiNul = 0x00,
    AsciiEndOfText = 0x03, // Ctrl+C
    AsciiBell = 0x07,
    AsciiBackspace = 0x08,
    AsciiTab = 0x09,
    AsciiLineFeed = 0x0A,
    AsciiFormFeed = 0x0C, // Ctrl+L
    AsciiCarriageReturn = 0x0D,
    AsciiSubstitute = 0x1A, // Ctrl+Z
    AsciiEscape = 0x1B,
    AsciiFileSeparator = 0x1C, // Ctrl+\ (Ctrl+] Ctrl+^ Ctrl+_ follow)
    AsciiSpace = 0x20,
    AsciiDelete = 0x7F,
};

// The ASCII codes of the control keys.
enum KeyCode : std::uint8_t {
    KeyCtrl2 = AsciiNul, // Ctrl+2 (Ctrl+@)
    KeyBackspace = AsciiBackspace,
    KeyTab = AsciiTab,
    KeyCtrlJ = AsciiLineFeed, // and Ctrl+Enter
    KeyEnter = AsciiCarriageReturn,
    KeyEscape = AsciiEscape,
    KeySpace = AsciiSpace,
    KeyCtrlBackspace = AsciiDelete,
};

// Scan codes of a US PC keyboard that the program reads after a 0.
enum ScanCode : std::uint8_t {
    ScanEscape = 0x01,
    ScanBackspace = 0x0E,
    ScanTab = 0x0F,
    ScanEnter = 0x1C,
    ScanF1 = 0x3B, // F2-F10 follow
    ScanF10 = 0x44,
    ScanHome = 0x47,
    ScanUp = 0x48,
    ScanPageUp = 0x49,
    ScanLeft = 0x4B,
    ScanRight = 0x4D,
    ScanEnd = 0x4F,
    ScanDown = 0x50,
    ScanPageDown = 0x51,
    ScanInsert = 0x52,
    ScanDelete = 0x53,
    ScanF11 = 0x85,
    ScanF12 = 0x86,
};
