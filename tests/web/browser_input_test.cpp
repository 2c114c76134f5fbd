// The page's key and pointer events as the PC sees them.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/web/browser_input.h"

namespace {

struct KeyCase {
    const char* what;
    // Filled by position: the key's code (where it lies), its name or the text it types, then
    // Shift, Ctrl, Alt and AltGr.
    BrowserKey key;
    // Empty when the PC gets no keystroke from the event.
    std::optional<PcKeystroke> expected;
};

constexpr bool shift = true;

TEST(PcKeystroke, GivesWhatThePcKeyboardGives) {
    // The pairs are the BIOS's character and scan code. Keys without a character give 0, but the
    // separate arrow and paging keys give 0xE0, which tells Up (0xE0, 72) from keypad 8 without
    // Num Lock (0, 72). Ctrl with a letter gives its place in the alphabet, so Ctrl+J and
    // Ctrl+Enter are both 10 and differ only in scan code. Text arrives as UTF-8 and is turned
    // into code page 437: the two bytes C3 A9 become 0x82, with scan code 0.
    const KeyCase cases[] = {
        {"letter", {"KeyA", "a"}, PcKeystroke{'a', 0x1E}},
        {"capital", {"KeyA", "A", shift}, PcKeystroke{'A', 0x1E}},
        {"digit", {"Digit5", "5"}, PcKeystroke{'5', 0x06}},
        {"shifted symbol", {"Digit2", "@", shift}, PcKeystroke{'@', 0x03}},
        {"space", {"Space", " "}, PcKeystroke{' ', 0x39}},
        {"Enter", {"Enter", "Enter"}, PcKeystroke{13, 0x1C}},
        {"keypad Enter", {"NumpadEnter", "Enter"}, PcKeystroke{13, 0xE0}},
        {"Ctrl+Enter is a line feed", {"Enter", "Enter", false, true}, PcKeystroke{10, 0x1C}},
        {"Ctrl+J is a line feed", {"KeyJ", "j", false, true}, PcKeystroke{10, 0x24}},
        {"Backspace", {"Backspace", "Backspace"}, PcKeystroke{8, 0x0E}},
        {"Tab", {"Tab", "Tab"}, PcKeystroke{9, 0x0F}},
        {"Shift+Tab", {"Tab", "Tab", shift}, PcKeystroke{0, 0x0F}},
        {"Escape", {"Escape", "Escape"}, PcKeystroke{27, 0x01}},
        {"Ctrl+C is a key, not a break", {"KeyC", "c", false, true}, PcKeystroke{3, 0x2E}},
        {"Up", {"ArrowUp", "ArrowUp"}, PcKeystroke{0xE0, 72}},
        {"Page Down", {"PageDown", "PageDown"}, PcKeystroke{0xE0, 81}},
        {"keypad 8 without Num Lock", {"Numpad8", "ArrowUp"}, PcKeystroke{0, 72}},
        {"keypad 8 with Num Lock", {"Numpad8", "8"}, PcKeystroke{'8', 0x48}},
        {"Ctrl+Left", {"ArrowLeft", "ArrowLeft", false, true}, PcKeystroke{0xE0, 0x73}},
        {"F1", {"F1", "F1"}, PcKeystroke{0, 59}},
        {"F10", {"F10", "F10"}, PcKeystroke{0, 68}},
        {"Shift+F1", {"F1", "F1", shift}, PcKeystroke{0, 84}},
        {"F12", {"F12", "F12"}, PcKeystroke{0, 134}},
        {"Alt+F12", {"F12", "F12", false, false, true}, PcKeystroke{0, 140}},
        {"Alt+letter", {"KeyX", "x", false, false, true}, PcKeystroke{0, 0x2D}},
        {"Alt+1", {"Digit1", "1", false, false, true}, PcKeystroke{0, 0x78}},
        {"code page 437 letter", {"Digit2", "\xC3\xA9"}, PcKeystroke{0x82, 0}},
        {"AltGr as Ctrl+Alt", {"Digit7", "{", false, true, true}, PcKeystroke{'{', 0x08}},
        {"AltGr brace", {"Digit7", "{", false, false, false, true}, PcKeystroke{'{', 0x08}},
        {"a character code page 437 lacks", {"KeyQ", "\xE2\x82\xAC"}, std::nullopt},
        {"Ctrl+minus stays with the browser", {"Minus", "-", false, true}, std::nullopt},
        {"a modifier alone", {"ShiftLeft", "Shift", shift}, std::nullopt},
        {"a dead key", {"BracketLeft", "Dead"}, std::nullopt},
        {"F13", {"F13", "F13"}, std::nullopt},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<PcKeystroke> got = pcKeystroke(c.key);
        // Has to be an assertion: it ends the test on a mismatch, so expected is known to hold a
        // value when it is read below.
        ASSERT_EQ(got.has_value(), c.expected.has_value());
        if (got) {
            EXPECT_EQ(got->ascii, c.expected->ascii);
            EXPECT_EQ(got->scan, c.expected->scan);
        }
    }
}

// Ctrl and Alt give what they give on a PC, whatever key they come with; a
// key without a code (an on-screen keyboard's) goes by its name.
TEST(PcKeystroke, CtrlAndAltAsThePcGivesThem) {
    constexpr bool ctrl = true, alt = true;
    // The code and the name can disagree, and which one counts depends on the modifier. On a
    // French keyboard the key at KeyQ types a: Ctrl takes the letter and gives 1, Alt gives no
    // character, and the scan code is 0x10 by position both times. With an empty code, Backspace
    // is still found by its name, but a plain letter gets scan code 0.
    const KeyCase cases[] = {
        {"Ctrl+Space", {"Space", " ", false, ctrl}, PcKeystroke{' ', 0x39}},
        {"Ctrl+Tab", {"Tab", "Tab", false, ctrl}, PcKeystroke{0, 0x94}},
        {"Ctrl+Backspace", {"Backspace", "Backspace", false, ctrl}, PcKeystroke{0x7F, 0x0E}},
        {"Ctrl+6", {"Digit6", "6", false, ctrl}, PcKeystroke{0x1E, 0x07}},
        {"Ctrl+keypad 8 without Num Lock",
         {"Numpad8", "ArrowUp", false, ctrl},
         PcKeystroke{0, 0x8D}},
        {"Shift+keypad 8 with Num Lock", {"Numpad8", "ArrowUp", shift}, PcKeystroke{0, 0x48}},
        {"Alt+minus", {"Minus", "-", false, false, alt}, PcKeystroke{0, 0x82}},
        {"Alt+Enter", {"Enter", "Enter", false, false, alt}, PcKeystroke{0, 0x1C}},
        {"Alt+Escape", {"Escape", "Escape", false, false, alt}, PcKeystroke{0, 0x01}},
        {"Alt+Up", {"ArrowUp", "ArrowUp", false, false, alt}, PcKeystroke{0, 0x98}},
        {"a French A: Ctrl by what it types", {"KeyQ", "a", false, ctrl}, PcKeystroke{1, 0x10}},
        {"a French A: Alt by where it lies",
         {"KeyQ", "a", false, false, alt},
         PcKeystroke{0, 0x10}},
        {"on-screen Backspace", {"", "Backspace"}, PcKeystroke{8, 0x0E}},
        {"on-screen letter", {"", "a"}, PcKeystroke{'a', 0}},
        {"Ctrl+semicolon gives nothing", {"Semicolon", ";", false, ctrl}, std::nullopt},
        {"Print Screen alone gives nothing", {"PrintScreen", "PrintScreen"}, std::nullopt},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Compares the whole optional at once, so a mismatch is reported and the remaining cases
        // still run.
        EXPECT_EQ(pcKeystroke(c.key), c.expected);
    }
}

TEST(ShiftState, FollowsTheHeldKeysAndLocks) {
    ShiftState s;
    const ShiftState::Locks none{};
    // The result is true for the modifier and lock keys here and false for an ordinary key such as
    // KeyA, which leaves the flags alone.
    EXPECT_TRUE(s.keyDown("ShiftLeft", none));
    EXPECT_EQ(s.flags(), ShiftState::LeftShift);
    EXPECT_TRUE(s.keyDown("ControlRight", none));
    EXPECT_EQ(s.flags(), ShiftState::LeftShift | ShiftState::Ctrl);
    EXPECT_FALSE(s.keyDown("KeyA", none));
    EXPECT_TRUE(s.keyUp("ShiftLeft", none));
    EXPECT_EQ(s.flags(), ShiftState::Ctrl);
    // Both Ctrl keys down, one let go: Ctrl still held.
    s.keyDown("ControlLeft", none);
    s.keyUp("ControlRight", none);
    EXPECT_EQ(s.flags(), ShiftState::Ctrl);
    // The third lock is Caps Lock. Later calls go on passing it as set, since the locks are handed
    // in with each key event.
    EXPECT_TRUE(s.keyDown("CapsLock", {false, false, true}));
    EXPECT_EQ(s.flags(), ShiftState::Ctrl | ShiftState::CapsLock);
    // The insert state toggles on each press.
    s.keyDown("Insert", {false, false, true});
    // Masked, because Ctrl and Caps Lock are still set at this point.
    EXPECT_EQ(s.flags() & ShiftState::Insert, ShiftState::Insert);
    s.keyUp("Insert", {false, false, true});
    // Insert was let go first, so this is a second press and not a held key repeating.
    s.keyDown("Insert", {false, false, true});
    EXPECT_EQ(s.flags() & ShiftState::Insert, 0);
    // Focus gone: no key is held any more, the locks stay.
    s.keyDown("AltLeft", {false, false, true});
    // ControlLeft and AltLeft are still down here, and both flags must go. Insert has been pressed
    // twice and is off again, which leaves Caps Lock alone.
    EXPECT_TRUE(s.releaseAll());
    EXPECT_EQ(s.flags(), ShiftState::CapsLock);
}

TEST(DriverPoint, TextModeCellsAndEgaPixels) {
    struct Case {
        std::uint8_t mode;
        double x, y;
        DriverPoint expected;
    };
    // In text mode 0x03 the page's picture is 720 by 400 with cells of 9 by 16, while the driver
    // counts 640 by 200 with cells of 8 by 8. So x 490 is column 54 plus 4 pixels, and 4 * 8 / 9
    // rounds down to 3, giving 435; y 152 halves to 76. Mode 0x10 maps one to one, dropping
    // fractions. Points outside the picture are held at its edges, so -3 becomes 0 and 500 becomes
    // 199.
    const Case cases[] = {
        {0x03, 0, 0, {0, 0}},
        {0x03, 9 * 54 + 4, 16 * 9 + 8, {8 * 54 + 3, 8 * 9 + 4}}, // inside cell (55, 10)
        {0x03, 719.9, 399.9, {639, 199}},
        {0x03, -3, 500, {0, 199}},
        {0x10, 320.5, 349.2, {320, 349}},
        {0x10, 700, -1, {639, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        EXPECT_EQ(driverPoint(c.mode, c.x, c.y), c.expected);
    }
}

} // namespace
