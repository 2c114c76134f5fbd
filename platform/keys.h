// Keys as the PC keyboard gives them: the ASCII byte that readKey returns
// for the control keys, and the scan codes (the second byte readKey gives
// after a 0 for an extended key, and what the BIOS stores beside every
// keystroke).
#pragma once

#include <cstdint>

// The ASCII codes of the control keys.
enum KeyCode : std::uint8_t {
    KeyCtrl2 = 0x00, // Ctrl+2 (Ctrl+@)
    KeyBackspace = 0x08,
    KeyTab = 0x09,
    KeyCtrlJ = 0x0A, // line feed
    KeyEnter = 0x0D,
    KeyEscape = 0x1B,
    KeySpace = 0x20,
    KeyCtrlBackspace = 0x7F,
};

// Scan codes of a US PC keyboard.
enum ScanCode : std::uint8_t {
    ScanEscape = 0x01,
    ScanTwo = 0x03, // the key of Ctrl+2
    ScanBackspace = 0x0E,
    ScanTab = 0x0F,
    ScanEnter = 0x1C,
    ScanJ = 0x24,
    ScanF1 = 59,
    ScanF10 = 68,
    ScanHome = 71,
    ScanUp = 72,
    ScanPageUp = 73,
    ScanLeft = 75,
    ScanRight = 77,
    ScanEnd = 79,
    ScanDown = 80,
    ScanPageDown = 81,
    ScanInsert = 82,
    ScanDelete = 83,
    ScanF11 = 133,
    ScanF12 = 134,
};
