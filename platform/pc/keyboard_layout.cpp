/*
 * Translates between keys and the BIOS words they produce, all from one constant table with a row
 * per key. Going forward, a key and the shift flags select one of the row's four words, which is
 * split into an ASCII byte and a scan code. Going back, a second table built from the first at
 * compile time names the key and Shift state that type a character. Rows are found by using the
 * key's enum value as an index, so the table's order has to match the enum, which the build
 * checks.
 */
#include "platform/pc/keyboard_layout.h"

#include <array>

#include "platform/bios.h"

namespace {

// Which lock turns the key's plain and shifted words round.
enum class Lock : std::uint8_t { None, Caps, Num };

// The four words of a key stand in the order plain, Shift, Ctrl, Alt. A word of 0 means that the
// combination gives no keystroke.
struct Row {
    PcKeyRow key;
    Lock lock;
};

// The IBM enhanced keyboard's table of BIOS words, key by key, in PcKey's
// order. Words hold the scan code in the high byte and the ASCII byte in
// the low one; the grey keys carry E0h where the keypad's carry 0 (and the
// grey / and Enter carry it as their scan code), so that a program reading
// with AH=10h tells them apart. The keypad's digit keys give their cursor
// word alone and their digit with Shift; Num Lock swaps the two.
constexpr Row rows[] = {
    // clang-format off
    {{PcKey::Escape,         0x01, 0x011B, 0x011B, 0x011B, 0x0100}, Lock::None},
    {{PcKey::Digit1,         0x02, 0x0231, 0x0221, 0,      0x7800}, Lock::None},
    {{PcKey::Digit2,         0x03, 0x0332, 0x0340, 0x0300, 0x7900}, Lock::None},
    {{PcKey::Digit3,         0x04, 0x0433, 0x0423, 0,      0x7A00}, Lock::None},
    {{PcKey::Digit4,         0x05, 0x0534, 0x0524, 0,      0x7B00}, Lock::None},
    {{PcKey::Digit5,         0x06, 0x0635, 0x0625, 0,      0x7C00}, Lock::None},
    {{PcKey::Digit6,         0x07, 0x0736, 0x075E, 0x071E, 0x7D00}, Lock::None},
    {{PcKey::Digit7,         0x08, 0x0837, 0x0826, 0,      0x7E00}, Lock::None},
    {{PcKey::Digit8,         0x09, 0x0938, 0x092A, 0,      0x7F00}, Lock::None},
    {{PcKey::Digit9,         0x0A, 0x0A39, 0x0A28, 0,      0x8000}, Lock::None},
    {{PcKey::Digit0,         0x0B, 0x0B30, 0x0B29, 0,      0x8100}, Lock::None},
    {{PcKey::Minus,          0x0C, 0x0C2D, 0x0C5F, 0x0C1F, 0x8200}, Lock::None},
    {{PcKey::Equals,         0x0D, 0x0D3D, 0x0D2B, 0,      0x8300}, Lock::None},
    {{PcKey::Backspace,      0x0E, 0x0E08, 0x0E08, 0x0E7F, 0x0E00}, Lock::None},
    {{PcKey::Tab,            0x0F, 0x0F09, 0x0F00, 0x9400, 0xA500}, Lock::None},
    {{PcKey::Q,              0x10, 0x1071, 0x1051, 0x1011, 0x1000}, Lock::Caps},
    {{PcKey::W,              0x11, 0x1177, 0x1157, 0x1117, 0x1100}, Lock::Caps},
    {{PcKey::E,              0x12, 0x1265, 0x1245, 0x1205, 0x1200}, Lock::Caps},
    {{PcKey::R,              0x13, 0x1372, 0x1352, 0x1312, 0x1300}, Lock::Caps},
    {{PcKey::T,              0x14, 0x1474, 0x1454, 0x1414, 0x1400}, Lock::Caps},
    {{PcKey::Y,              0x15, 0x1579, 0x1559, 0x1519, 0x1500}, Lock::Caps},
    {{PcKey::U,              0x16, 0x1675, 0x1655, 0x1615, 0x1600}, Lock::Caps},
    {{PcKey::I,              0x17, 0x1769, 0x1749, 0x1709, 0x1700}, Lock::Caps},
    {{PcKey::O,              0x18, 0x186F, 0x184F, 0x180F, 0x1800}, Lock::Caps},
    {{PcKey::P,              0x19, 0x1970, 0x1950, 0x1910, 0x1900}, Lock::Caps},
    {{PcKey::LeftBracket,    0x1A, 0x1A5B, 0x1A7B, 0x1A1B, 0x1A00}, Lock::None},
    {{PcKey::RightBracket,   0x1B, 0x1B5D, 0x1B7D, 0x1B1D, 0x1B00}, Lock::None},
    {{PcKey::Enter,          0x1C, 0x1C0D, 0x1C0D, 0x1C0A, 0x1C00}, Lock::None},
    {{PcKey::A,              0x1E, 0x1E61, 0x1E41, 0x1E01, 0x1E00}, Lock::Caps},
    {{PcKey::S,              0x1F, 0x1F73, 0x1F53, 0x1F13, 0x1F00}, Lock::Caps},
    {{PcKey::D,              0x20, 0x2064, 0x2044, 0x2004, 0x2000}, Lock::Caps},
    {{PcKey::F,              0x21, 0x2166, 0x2146, 0x2106, 0x2100}, Lock::Caps},
    {{PcKey::G,              0x22, 0x2267, 0x2247, 0x2207, 0x2200}, Lock::Caps},
    {{PcKey::H,              0x23, 0x2368, 0x2348, 0x2308, 0x2300}, Lock::Caps},
    {{PcKey::J,              0x24, 0x246A, 0x244A, 0x240A, 0x2400}, Lock::Caps},
    {{PcKey::K,              0x25, 0x256B, 0x254B, 0x250B, 0x2500}, Lock::Caps},
    {{PcKey::L,              0x26, 0x266C, 0x264C, 0x260C, 0x2600}, Lock::Caps},
    {{PcKey::Semicolon,      0x27, 0x273B, 0x273A, 0,      0x2700}, Lock::None},
    {{PcKey::Apostrophe,     0x28, 0x2827, 0x2822, 0,      0x2800}, Lock::None},
    {{PcKey::Grave,          0x29, 0x2960, 0x297E, 0,      0x2900}, Lock::None},
    {{PcKey::Backslash,      0x2B, 0x2B5C, 0x2B7C, 0x2B1C, 0x2B00}, Lock::None},
    {{PcKey::Z,              0x2C, 0x2C7A, 0x2C5A, 0x2C1A, 0x2C00}, Lock::Caps},
    {{PcKey::X,              0x2D, 0x2D78, 0x2D58, 0x2D18, 0x2D00}, Lock::Caps},
    {{PcKey::C,              0x2E, 0x2E63, 0x2E43, 0x2E03, 0x2E00}, Lock::Caps},
    {{PcKey::V,              0x2F, 0x2F76, 0x2F56, 0x2F16, 0x2F00}, Lock::Caps},
    {{PcKey::B,              0x30, 0x3062, 0x3042, 0x3002, 0x3000}, Lock::Caps},
    {{PcKey::N,              0x31, 0x316E, 0x314E, 0x310E, 0x3100}, Lock::Caps},
    {{PcKey::M,              0x32, 0x326D, 0x324D, 0x320D, 0x3200}, Lock::Caps},
    {{PcKey::Comma,          0x33, 0x332C, 0x333C, 0,      0x3300}, Lock::None},
    {{PcKey::Period,         0x34, 0x342E, 0x343E, 0,      0x3400}, Lock::None},
    {{PcKey::Slash,          0x35, 0x352F, 0x353F, 0,      0x3500}, Lock::None},
    {{PcKey::Space,          0x39, 0x3920, 0x3920, 0x3920, 0x3920}, Lock::None},
    {{PcKey::IsoBackslash,   0x56, 0x565C, 0x567C, 0,      0},      Lock::None},
    {{PcKey::F1,             0x3B, 0x3B00, 0x5400, 0x5E00, 0x6800}, Lock::None},
    {{PcKey::F2,             0x3C, 0x3C00, 0x5500, 0x5F00, 0x6900}, Lock::None},
    {{PcKey::F3,             0x3D, 0x3D00, 0x5600, 0x6000, 0x6A00}, Lock::None},
    {{PcKey::F4,             0x3E, 0x3E00, 0x5700, 0x6100, 0x6B00}, Lock::None},
    {{PcKey::F5,             0x3F, 0x3F00, 0x5800, 0x6200, 0x6C00}, Lock::None},
    {{PcKey::F6,             0x40, 0x4000, 0x5900, 0x6300, 0x6D00}, Lock::None},
    {{PcKey::F7,             0x41, 0x4100, 0x5A00, 0x6400, 0x6E00}, Lock::None},
    {{PcKey::F8,             0x42, 0x4200, 0x5B00, 0x6500, 0x6F00}, Lock::None},
    {{PcKey::F9,             0x43, 0x4300, 0x5C00, 0x6600, 0x7000}, Lock::None},
    {{PcKey::F10,            0x44, 0x4400, 0x5D00, 0x6700, 0x7100}, Lock::None},
    {{PcKey::F11,            0x57, 0x8500, 0x8700, 0x8900, 0x8B00}, Lock::None},
    {{PcKey::F12,            0x58, 0x8600, 0x8800, 0x8A00, 0x8C00}, Lock::None},
    // Print Screen alone is INT 5, not a keystroke; Ctrl+Print Screen is one.
    {{PcKey::PrintScreen,    0x37, 0,      0,      0x7200, 0},      Lock::None},
    {{PcKey::Insert,         0x52, 0x52E0, 0x52E0, 0x92E0, 0xA200}, Lock::None},
    {{PcKey::Delete,         0x53, 0x53E0, 0x53E0, 0x93E0, 0xA300}, Lock::None},
    {{PcKey::Home,           0x47, 0x47E0, 0x47E0, 0x77E0, 0x9700}, Lock::None},
    {{PcKey::End,            0x4F, 0x4FE0, 0x4FE0, 0x75E0, 0x9F00}, Lock::None},
    {{PcKey::PageUp,         0x49, 0x49E0, 0x49E0, 0x84E0, 0x9900}, Lock::None},
    {{PcKey::PageDown,       0x51, 0x51E0, 0x51E0, 0x76E0, 0xA100}, Lock::None},
    {{PcKey::Up,             0x48, 0x48E0, 0x48E0, 0x8DE0, 0x9800}, Lock::None},
    {{PcKey::Down,           0x50, 0x50E0, 0x50E0, 0x91E0, 0xA000}, Lock::None},
    {{PcKey::Left,           0x4B, 0x4BE0, 0x4BE0, 0x73E0, 0x9B00}, Lock::None},
    {{PcKey::Right,          0x4D, 0x4DE0, 0x4DE0, 0x74E0, 0x9D00}, Lock::None},
    {{PcKey::Keypad0,        0x52, 0x5200, 0x5230, 0x9200, 0},      Lock::Num},
    {{PcKey::Keypad1,        0x4F, 0x4F00, 0x4F31, 0x7500, 0},      Lock::Num},
    {{PcKey::Keypad2,        0x50, 0x5000, 0x5032, 0x9100, 0},      Lock::Num},
    {{PcKey::Keypad3,        0x51, 0x5100, 0x5133, 0x7600, 0},      Lock::Num},
    {{PcKey::Keypad4,        0x4B, 0x4B00, 0x4B34, 0x7300, 0},      Lock::Num},
    {{PcKey::Keypad5,        0x4C, 0,      0x4C35, 0x8F00, 0},      Lock::Num},
    {{PcKey::Keypad6,        0x4D, 0x4D00, 0x4D36, 0x7400, 0},      Lock::Num},
    {{PcKey::Keypad7,        0x47, 0x4700, 0x4737, 0x7700, 0},      Lock::Num},
    {{PcKey::Keypad8,        0x48, 0x4800, 0x4838, 0x8D00, 0},      Lock::Num},
    {{PcKey::Keypad9,        0x49, 0x4900, 0x4939, 0x8400, 0},      Lock::Num},
    {{PcKey::KeypadPeriod,   0x53, 0x5300, 0x532E, 0x9300, 0},      Lock::Num},
    {{PcKey::KeypadPlus,     0x4E, 0x4E2B, 0x4E2B, 0x9000, 0x4E00}, Lock::None},
    {{PcKey::KeypadMinus,    0x4A, 0x4A2D, 0x4A2D, 0x8E00, 0x4A00}, Lock::None},
    {{PcKey::KeypadMultiply, 0x37, 0x372A, 0x372A, 0x9600, 0x3700}, Lock::None},
    {{PcKey::KeypadDivide,   0x35, 0xE02F, 0xE02F, 0x9500, 0xA400}, Lock::None},
    {{PcKey::KeypadEnter,    0x1C, 0xE00D, 0xE00D, 0xE00A, 0xA600}, Lock::None},
    // clang-format on
};
// The array takes its size from its initialisers, so a key added to the enum without a row would
// otherwise make row() read past the end.
static_assert(std::size(rows) == pcKeyCount, "one row per key");

// The count alone would not notice two rows that changed places, and row() would then answer with
// another key's words. Each row's key must equal its position in the table.
constexpr bool inKeyOrder() {
    for (int i = 0; i < pcKeyCount; ++i) {
        if (static_cast<int>(rows[i].key.key) != i) {
            return false;
        }
    }
    return true;
}
static_assert(inKeyOrder(), "the rows in PcKey's order");

// There is no range check: `key` must be a real key, with a value below pcKeyCount.
const Row& row(PcKey key) {
    return rows[static_cast<int>(key)];
}

// The US layout's printable characters, by the key and shift that type them.
constexpr std::array<std::optional<TypedBy>, 128> typing = [] {
    // Entries start empty and stay so for characters that no main-block key types: the control
    // codes and 7Fh.
    std::array<std::optional<TypedBy>, 128> t{};
    for (const Row& r : rows) {
        // The low byte is the character: Digit1's 0231h gives 31h, '1', and its shifted 0221h
        // gives 21h, '!'.
        const auto plain = static_cast<std::uint8_t>(r.key.plain & 0xFF);
        const auto shifted = static_cast<std::uint8_t>(r.key.shift & 0xFF);
        // The main block's keys only: the keypad's and the 102nd key's
        // characters are typed by main-block keys as well.
        if (r.lock == Lock::Num || r.key.key >= PcKey::IsoBackslash) {
            // The comparison relies on the enum's order: it drops every row from IsoBackslash on,
            // the function and grey keys among them. Without it the 102nd key's 565Ch would
            // replace Backslash as the key for '\'.
            continue;
        }
        // The range keeps out Escape (1Bh), Enter (0Dh), Tab (09h) and Backspace (08h), whose low
        // bytes are control codes.
        if (plain >= ' ' && plain < 0x7F) {
            t[plain] = TypedBy{r.key.key, false};
        }
        // Space has 3920h in both columns. Without the last test its shifted entry would overwrite
        // the plain one, and typing a space would call for Shift.
        if (shifted >= ' ' && shifted < 0x7F && shifted != plain) {
            t[shifted] = TypedBy{r.key.key, true};
        }
    }
    return t;
}();

} // namespace

// The reference points into the constant table, so it stays valid for the whole run. The row's
// lock is not part of it.
const PcKeyRow& pcKeyRow(PcKey key) {
    return row(key).key;
}

// Picks the word by the flags given, keeping no state of its own between calls. Either Shift key
// counts, and holding both is the same as holding one.
std::optional<PcKeystroke> biosKeystroke(PcKey key, std::uint8_t flags) {
    const Row& r = row(key);
    bool shift = (flags & (LeftShiftDown | RightShiftDown)) != 0;
    // A lock inverts Shift instead of setting it, so Shift undoes it: with Caps Lock on, A gives
    // 1E41h, 'A', and Shift+A gives 1E61h, 'a'. With Num Lock on, Keypad7 gives 4737h, '7', and
    // with Shift 4700h, the cursor word. Digit1 has no lock and ignores both.
    if ((r.lock == Lock::Caps && (flags & CapsLockOn)) ||
        (r.lock == Lock::Num && (flags & NumLockOn))) {
        shift = !shift;
    }
    // Alt goes before Ctrl, and Ctrl before Shift, so Ctrl+Alt+A gives Alt's 1E00h. Shift and the
    // locks matter only when neither Alt nor Ctrl is down.
    const std::uint16_t word = (flags & AltDown)    ? r.key.alt
                               : (flags & CtrlDown) ? r.key.ctrl
                               : shift              ? r.key.shift
                                                    : r.key.plain;
    // An empty column is not replaced by the plain word: Ctrl+1, Alt with a keypad digit, and
    // Keypad5 without Shift or Num Lock all give nothing.
    if (word == 0) {
        return std::nullopt;
    }
    // F1's 3B00h becomes ASCII 0 and scan 3Bh, which Keyboard::take() hands out as 0 and then 3Bh.
    // Up's 48E0h keeps E0h as its ASCII byte, and take() turns that into 0 followed by 48h.
    return PcKeystroke{static_cast<std::uint8_t>(word & 0xFF),
                       static_cast<std::uint8_t>(word >> 8)};
}

// The digit is the distance from Keypad0, so the ten keys must stay consecutive and ascending in
// the enum. Num Lock and Shift play no part; other keys, KeypadPeriod included, give -1.
int keypadDigit(PcKey key) {
    if (key >= PcKey::Keypad0 && key <= PcKey::Keypad9) {
        return static_cast<int>(key) - static_cast<int>(PcKey::Keypad0);
    }
    return -1;
}

// The answer assumes that the locks are off: 'A' gives key A with Shift, which under Caps Lock
// would type 'a'.
std::optional<TypedBy> keyTyping(char c) {
    // Where char is signed, bytes from 80h up are negative. As unsigned they land at 128 or more,
    // fail the size test and give no key, instead of indexing outside the table.
    const auto b = static_cast<unsigned char>(c);
    return b < typing.size() ? typing[b] : std::nullopt;
}
