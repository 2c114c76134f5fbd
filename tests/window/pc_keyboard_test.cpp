// Host keys as the BIOS keystrokes of a US PC keyboard, with each shift state.
#include <gtest/gtest.h>

#include "platform/bios.h"
#include "platform/window/pc_keyboard.h"

namespace {

// Checks the translation of SDL keys into PC keystrokes against fixed expectations. A scan code
// and a byte of shift flags go in, and an ASCII and scan pair comes out, or nothing for a key that
// stores no keystroke. The other tests cover the two steps around that: the map from SDL codes to
// PC keys must be one to one, and SDL's modifiers must turn into the same flag bits. The tests
// share only these constants, so their order does not matter.
constexpr std::uint8_t none = 0, shift = LeftShiftDown, ctrl = CtrlDown, alt = AltDown;

TEST(PcKeyboard, KeysGiveTheBiosKeystrokes) {
    struct Case {
        SDL_Scancode key;
        std::uint8_t flags;
        std::uint8_t ascii, scan;
    };
    // An ASCII of 0 leaves the scan code to tell the key, and the scan can change with the shift
    // state: F10 gives 0x5D with Shift, 0x67 with Ctrl, 0x71 with Alt.
    const Case cases[] = {
        {SDL_SCANCODE_A, none, 'a', 0x1E},
        {SDL_SCANCODE_A, shift, 'A', 0x1E},
        {SDL_SCANCODE_A, CapsLockOn, 'A', 0x1E},
        {SDL_SCANCODE_A, CapsLockOn | RightShiftDown, 'a', 0x1E},
        {SDL_SCANCODE_Z, ctrl, 0x1A, 0x2C},
        {SDL_SCANCODE_Q, alt, 0, 0x10},
        {SDL_SCANCODE_2, shift, '@', 0x03},
        {SDL_SCANCODE_2, ctrl, 0, 0x03}, // Ctrl+2: NUL
        {SDL_SCANCODE_1, alt, 0, 0x78},
        {SDL_SCANCODE_RETURN, none, 0x0D, 0x1C},
        {SDL_SCANCODE_RETURN, ctrl, 0x0A, 0x1C}, // Ctrl+Enter: line feed
        {SDL_SCANCODE_BACKSPACE, none, 0x08, 0x0E},
        {SDL_SCANCODE_TAB, shift, 0, 0x0F},
        {SDL_SCANCODE_ESCAPE, none, 0x1B, 0x01},
        {SDL_SCANCODE_F1, none, 0, 0x3B},
        {SDL_SCANCODE_F10, shift, 0, 0x5D},
        {SDL_SCANCODE_F10, ctrl, 0, 0x67},
        {SDL_SCANCODE_F10, alt, 0, 0x71},
        {SDL_SCANCODE_F12, none, 0, 0x86},
        // The grey keys keep E0h where the keypad's give 0.
        {SDL_SCANCODE_UP, none, 0xE0, 0x48},
        {SDL_SCANCODE_PAGEDOWN, none, 0xE0, 0x51},
        {SDL_SCANCODE_DELETE, none, 0xE0, 0x53},
        {SDL_SCANCODE_HOME, ctrl, 0xE0, 0x77},
        {SDL_SCANCODE_LEFT, alt, 0, 0x9B},
        {SDL_SCANCODE_KP_8, none, 0, 0x48},
        {SDL_SCANCODE_KP_8, NumLockOn, '8', 0x48},
        {SDL_SCANCODE_KP_8, NumLockOn | shift, 0, 0x48},
        {SDL_SCANCODE_KP_PERIOD, NumLockOn, '.', 0x53},
        {SDL_SCANCODE_KP_ENTER, none, 0x0D, 0xE0},
        {SDL_SCANCODE_KP_DIVIDE, none, '/', 0xE0},
        {SDL_SCANCODE_KP_MINUS, none, '-', 0x4A},
        {SDL_SCANCODE_SPACE, ctrl, ' ', 0x39},
        {SDL_SCANCODE_BACKSLASH, shift, '|', 0x2B},
        {SDL_SCANCODE_GRAVE, shift, '~', 0x29},
    };
    for (const Case& c : cases) {
        // The cast prints the flags as a number; a std::uint8_t would be streamed as a character.
        SCOPED_TRACE(testing::Message() << SDL_GetScancodeName(c.key) << " flags " << int(c.flags));
        const auto stroke = pcKeystroke(c.key, c.flags);
        // Ends the whole test at the first key without a keystroke, since the lines below
        // dereference the optional.
        ASSERT_TRUE(stroke.has_value());
        EXPECT_EQ(stroke->ascii, c.ascii);
        EXPECT_EQ(stroke->scan, c.scan);
    }
}

TEST(PcKeyboard, KeysThatStoreNothing) {
    for (const SDL_Scancode key :
         {SDL_SCANCODE_LSHIFT, SDL_SCANCODE_RCTRL, SDL_SCANCODE_CAPSLOCK, SDL_SCANCODE_NUMLOCKCLEAR,
          SDL_SCANCODE_PRINTSCREEN, SDL_SCANCODE_PAUSE, SDL_SCANCODE_KP_5}) {
        SCOPED_TRACE(SDL_GetScancodeName(key));
        EXPECT_FALSE(pcKeystroke(key, none).has_value());
    }
    EXPECT_FALSE(pcKeystroke(SDL_SCANCODE_1, ctrl).has_value());   // no Ctrl+1 on a PC
    EXPECT_FALSE(pcKeystroke(SDL_SCANCODE_KP_6, alt).has_value()); // Alt+digits build a code
    EXPECT_EQ(keypadDigit(SDL_SCANCODE_KP_6), 6);
    EXPECT_EQ(keypadDigit(SDL_SCANCODE_6), -1);
}

// Each of the PC's keys lies at one SDL scan code, and no two SDL codes name
// the same key.
TEST(PcKeyboard, EveryPcKeyHasOneSdlKey) {
    // Indexed by PcKey value, so those values must stay within 0 to pcKeyCount - 1.
    int found[pcKeyCount] = {};
    for (int code = 0; code < SDL_NUM_SCANCODES; ++code) {
        if (const auto key = pcKeyOf(static_cast<SDL_Scancode>(code))) {
            ++found[static_cast<int>(*key)];
        }
    }
    for (int key = 0; key < pcKeyCount; ++key) {
        SCOPED_TRACE(testing::Message()
                     << "key " << key << " scan " << int(pcKeyRow(static_cast<PcKey>(key)).scan));
        // 0 means no SDL code reaches the key, 2 or more that several claim it.
        EXPECT_EQ(found[key], 1);
    }
}

TEST(PcKeyboard, ShiftFlagsFromTheModifiers) {
    EXPECT_EQ(pcShiftFlags(KMOD_NONE, false), 0);
    // Right Ctrl sets the plain CtrlDown, while the two Shift keys have a bit each.
    EXPECT_EQ(pcShiftFlags(static_cast<SDL_Keymod>(KMOD_LSHIFT | KMOD_RCTRL), false),
              LeftShiftDown | CtrlDown);
    // Insert comes from the second argument, not from the modifiers.
    EXPECT_EQ(pcShiftFlags(static_cast<SDL_Keymod>(KMOD_RSHIFT | KMOD_LALT | KMOD_CAPS), true),
              RightShiftDown | AltDown | CapsLockOn | InsertOn);
    EXPECT_EQ(pcShiftFlags(static_cast<SDL_Keymod>(KMOD_NUM | KMOD_SCROLL), false),
              NumLockOn | ScrollLockOn);
}

} // namespace
