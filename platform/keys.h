// Keys as the PC keyboard gives them: the ASCII byte that readKey returns
// for the control keys, and the scan codes (the second byte readKey gives
// after a 0 for an extended key, and what the BIOS stores beside every
// keystroke).
#pragma once

#include <array>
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
    ScanF1 = 59, // F2-F10 follow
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
    ScanShiftF1 = 0x54, // Shift, Ctrl and Alt with F1-F10: runs of their own
    ScanCtrlF1 = 0x5E,
    ScanAltF1 = 0x68,
    ScanAltOne = 0x78, // Alt+1; Alt+2 to Alt+9, then Alt+0, follow
    ScanF11 = 133,
    ScanF12 = 134,
};

// The scan code of the key of a US PC keyboard that gives the ASCII
// character `c`, shifted or not; 0 where no key gives it.
inline constexpr std::array<std::uint8_t, 128> scanOfAscii = [] {
    std::array<std::uint8_t, 128> t{};
    auto row = [&t](const char* keys, const char* shifted, std::uint8_t first) {
        for (int i = 0; keys[i] != '\0'; ++i) {
            t[static_cast<unsigned char>(keys[i])] = static_cast<std::uint8_t>(first + i);
            t[static_cast<unsigned char>(shifted[i])] = static_cast<std::uint8_t>(first + i);
        }
    };
    row("1234567890-=", "!@#$%^&*()_+", 0x02);
    row("qwertyuiop[]", "QWERTYUIOP{}", 0x10);
    row("asdfghjkl;'`", "ASDFGHJKL:\"~", 0x1E);
    row("\\zxcvbnm,./", "|ZXCVBNM<>?", 0x2B);
    t[' '] = 0x39;
    return t;
}();

// The scan code Alt gives with a digit key ('0' to '9'): Alt+1 to Alt+0 have
// codes of their own.
constexpr std::uint8_t scanOfAltDigit(char digit) {
    return static_cast<std::uint8_t>(ScanAltOne + (digit - '0' + 9) % 10);
}
