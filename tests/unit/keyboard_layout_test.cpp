// The PC keyboard's table: each key with each shift state as INT 16h AH=10h
// gives it.
#include <gtest/gtest.h>

#include <string>

#include "platform/bios.h"
#include "platform/pc/keyboard_layout.h"

namespace {

// Checks the table that turns a key and its shift flags into a BIOS keystroke, from several sides.
// One test compares chosen keys with whole BIOS words, the next walks the regular runs by
// arithmetic, and another goes from a character to its key with keyTyping and back through
// biosKeystroke. The last covers the digits used for Alt entry. The functions are called directly
// with flags, so the tests share no state and may run in any order.
constexpr std::uint8_t none = 0, shift = LeftShiftDown, ctrl = CtrlDown, alt = AltDown;

std::string name(PcKey key, std::uint8_t flags) {
    return "key " + std::to_string(static_cast<int>(key)) + " flags " + std::to_string(flags);
}

// BIOS words as the technical reference lists them: scan code high, ASCII low.
TEST(KeyboardLayout, GivesTheBiosWords) {
    struct Case {
        PcKey key;
        std::uint8_t flags;
        std::uint16_t word; // 0: nothing stored
    };
    // Caps Lock and Shift cancel each other on letters, as Num Lock and Shift do on the keypad, so
    // A with both gives 1E61h, a small a. Ctrl+2 is not an empty case: its ASCII byte is 0 but its
    // scan code is 3, so a keystroke is stored.
    const Case cases[] = {
        {PcKey::A, none, 0x1E61},
        {PcKey::A, RightShiftDown, 0x1E41},
        {PcKey::A, CapsLockOn, 0x1E41},
        {PcKey::A, CapsLockOn | shift, 0x1E61},
        {PcKey::A, CapsLockOn | ctrl, 0x1E01},
        {PcKey::M, ctrl, 0x320D},
        {PcKey::Digit1, CapsLockOn | shift, 0x0221}, // Caps Lock leaves the digits alone
        {PcKey::Digit1, ctrl, 0},
        {PcKey::Digit2, ctrl, 0x0300},
        {PcKey::Digit6, ctrl, 0x071E},
        {PcKey::Minus, ctrl, 0x0C1F},
        {PcKey::Digit0, alt, 0x8100},
        {PcKey::Equals, alt, 0x8300},
        {PcKey::Escape, alt, 0x0100},
        {PcKey::Backspace, ctrl, 0x0E7F},
        {PcKey::Tab, shift, 0x0F00},
        {PcKey::Tab, ctrl, 0x9400},
        {PcKey::Tab, alt, 0xA500},
        {PcKey::Enter, ctrl, 0x1C0A},
        {PcKey::Enter, alt, 0x1C00},
        {PcKey::LeftBracket, ctrl, 0x1A1B},
        {PcKey::Backslash, ctrl, 0x2B1C},
        {PcKey::Semicolon, ctrl, 0},
        {PcKey::Space, alt, 0x3920},
        {PcKey::F1, none, 0x3B00},
        {PcKey::F10, alt, 0x7100},
        {PcKey::F11, shift, 0x8700},
        {PcKey::F12, ctrl, 0x8A00},
        {PcKey::PrintScreen, none, 0},
        {PcKey::PrintScreen, ctrl, 0x7200},
        // The grey keys carry E0h, except with Alt; the keypad's carry 0.
        {PcKey::Up, none, 0x48E0},
        {PcKey::Up, shift, 0x48E0},
        {PcKey::Home, ctrl, 0x77E0},
        {PcKey::Delete, alt, 0xA300},
        {PcKey::Keypad8, none, 0x4800},
        {PcKey::Keypad8, NumLockOn, 0x4838},
        {PcKey::Keypad8, NumLockOn | shift, 0x4800},
        {PcKey::Keypad8, shift, 0x4838},
        {PcKey::Keypad8, ctrl, 0x8D00},
        {PcKey::Keypad8, alt, 0}, // Alt+keypad digits build a character code
        {PcKey::Keypad5, none, 0},
        {PcKey::Keypad5, ctrl, 0x8F00},
        {PcKey::KeypadPeriod, NumLockOn, 0x532E},
        {PcKey::KeypadDivide, none, 0xE02F},
        {PcKey::KeypadEnter, none, 0xE00D},
        {PcKey::KeypadEnter, ctrl, 0xE00A},
        {PcKey::KeypadEnter, alt, 0xA600},
        {PcKey::KeypadMultiply, ctrl, 0x9600},
        // Alt is looked at before Ctrl, and Ctrl before Shift.
        {PcKey::Q, ctrl | alt, 0x1000},
        {PcKey::Q, ctrl | shift, 0x1011},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(name(c.key, c.flags));
        const std::optional<PcKeystroke> got = biosKeystroke(c.key, c.flags);
        // Catches both errors, a keystroke where none is due and none where one is. When both
        // sides agree on nothing, the if below keeps the empty optional from being read.
        ASSERT_EQ(got.has_value(), c.word != 0);
        if (got) {
            // The word 1E61h splits into scan code 1Eh and ASCII 61h.
            EXPECT_EQ(got->scan, c.word >> 8);
            EXPECT_EQ(got->ascii, c.word & 0xFF);
        }
    }
}

// The runs of the BIOS's table, key by key: a slip in one row shows here.
TEST(KeyboardLayout, TheBiosRuns) {
    for (int n = 0; n < 10; ++n) {
        // Relies on F1 to F10, and below on Digit1 to Digit9 and then Digit0, being consecutive in
        // PcKey. Reordering the enumeration breaks this loop.
        const auto f = static_cast<PcKey>(static_cast<int>(PcKey::F1) + n);
        SCOPED_TRACE(name(f, 0));
        // PcKeystroke takes the ASCII byte first and the scan code second, the reverse of how the
        // word is written. For F10, n is 9 and the four scan codes are 44h, 5Dh, 67h and 71h.
        EXPECT_EQ(biosKeystroke(f, none), (PcKeystroke{0, static_cast<std::uint8_t>(0x3B + n)}));
        EXPECT_EQ(biosKeystroke(f, shift), (PcKeystroke{0, static_cast<std::uint8_t>(0x54 + n)}));
        EXPECT_EQ(biosKeystroke(f, ctrl), (PcKeystroke{0, static_cast<std::uint8_t>(0x5E + n)}));
        EXPECT_EQ(biosKeystroke(f, alt), (PcKeystroke{0, static_cast<std::uint8_t>(0x68 + n)}));
        // Alt+1 to Alt+0: 78h to 81h.
        const auto digit = static_cast<PcKey>(static_cast<int>(PcKey::Digit1) + n);
        EXPECT_EQ(biosKeystroke(digit, alt), (PcKeystroke{0, static_cast<std::uint8_t>(0x78 + n)}));
    }
    for (char c = 'a'; c <= 'z'; ++c) {
        const std::optional<TypedBy> typed = keyTyping(c);
        ASSERT_TRUE(typed.has_value());
        SCOPED_TRACE(std::string(1, c));
        // The expected scan code comes from the table itself, so this loop proves that it stays
        // the same under each shift state, not that its value is right.
        const std::uint8_t scan = pcKeyRow(typed->key).scan;
        // For q, 71h, Shift gives 51h and Ctrl gives 11h.
        EXPECT_EQ(biosKeystroke(typed->key, shift), (PcKeystroke{std::uint8_t(c - 0x20), scan}));
        EXPECT_EQ(biosKeystroke(typed->key, ctrl), (PcKeystroke{std::uint8_t(c - 0x60), scan}));
        EXPECT_EQ(biosKeystroke(typed->key, alt), (PcKeystroke{0, scan}));
    }
    for (PcKey grey : {PcKey::Insert, PcKey::Delete, PcKey::Home, PcKey::End, PcKey::PageUp,
                       PcKey::PageDown, PcKey::Up, PcKey::Down, PcKey::Left, PcKey::Right}) {
        SCOPED_TRACE(name(grey, 0));
        const std::uint8_t scan = pcKeyRow(grey).scan;
        EXPECT_EQ(biosKeystroke(grey, none), (PcKeystroke{0xE0, scan}));
        // Only the ASCII byte is compared with Ctrl. Home's scan code under Ctrl, 77h, is checked
        // in the case list above.
        EXPECT_EQ(biosKeystroke(grey, ctrl)->ascii, 0xE0);
        EXPECT_EQ(biosKeystroke(grey, alt)->ascii, 0);
        // Delete goes from 53h to A3h, the A300h of the case list.
        EXPECT_EQ(biosKeystroke(grey, alt)->scan, biosKeystroke(grey, none)->scan + 0x50);
    }
}

// Every character a US keyboard types comes back from the key that types it.
TEST(KeyboardLayout, EachPrintableCharacterHasTheKeyThatTypesIt) {
    for (char c = ' '; c <= '~'; ++c) {
        SCOPED_TRACE(std::string(1, c));
        const std::optional<TypedBy> typed = keyTyping(c);
        ASSERT_TRUE(typed.has_value());
        const std::optional<PcKeystroke> got =
            biosKeystroke(typed->key, typed->shift ? shift : none);
        ASSERT_TRUE(got.has_value());
        EXPECT_EQ(got->ascii, static_cast<std::uint8_t>(c));
        // Depends on the order of PcKey. It rules out an answer such as Keypad8 for the character
        // 8, which that key also types with Shift or Num Lock.
        EXPECT_LT(typed->key, PcKey::IsoBackslash); // the main block's own keys
    }
    // The characters just outside the range are refused, even a carriage return, which Ctrl+M does
    // produce. The last one is negative where char is signed.
    EXPECT_FALSE(keyTyping('\x7f').has_value());
    EXPECT_FALSE(keyTyping('\r').has_value());
    EXPECT_FALSE(keyTyping('\x80').has_value());
}

TEST(KeyboardLayout, KeypadDigitsForAltEntry) {
    EXPECT_EQ(keypadDigit(PcKey::Keypad0), 0);
    EXPECT_EQ(keypadDigit(PcKey::Keypad9), 9);
    // Not a digit is -1 because 0 is a real answer. The digits of the main row do not count
    // either.
    EXPECT_EQ(keypadDigit(PcKey::KeypadPeriod), -1);
    EXPECT_EQ(keypadDigit(PcKey::Digit5), -1);
}

} // namespace
