#include "platform/web/browser_input.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/keys.h"
#include "platform/terminal/cp437.h"
#include "platform/video.h"

namespace {

// Set 1 scan codes of a PC keyboard's main block, by the physical key.
struct CodeScan {
    std::string_view code;
    std::uint8_t scan;
};
constexpr CodeScan mainBlock[] = {
    {"Escape", 0x01},         {"Digit1", 0x02},      {"Digit2", 0x03},
    {"Digit3", 0x04},         {"Digit4", 0x05},      {"Digit5", 0x06},
    {"Digit6", 0x07},         {"Digit7", 0x08},      {"Digit8", 0x09},
    {"Digit9", 0x0A},         {"Digit0", 0x0B},      {"Minus", 0x0C},
    {"Equal", 0x0D},          {"Backspace", 0x0E},   {"Tab", 0x0F},
    {"KeyQ", 0x10},           {"KeyW", 0x11},        {"KeyE", 0x12},
    {"KeyR", 0x13},           {"KeyT", 0x14},        {"KeyY", 0x15},
    {"KeyU", 0x16},           {"KeyI", 0x17},        {"KeyO", 0x18},
    {"KeyP", 0x19},           {"BracketLeft", 0x1A}, {"BracketRight", 0x1B},
    {"Enter", 0x1C},          {"KeyA", 0x1E},        {"KeyS", 0x1F},
    {"KeyD", 0x20},           {"KeyF", 0x21},        {"KeyG", 0x22},
    {"KeyH", 0x23},           {"KeyJ", 0x24},        {"KeyK", 0x25},
    {"KeyL", 0x26},           {"Semicolon", 0x27},   {"Quote", 0x28},
    {"Backquote", 0x29},      {"Backslash", 0x2B},   {"KeyZ", 0x2C},
    {"KeyX", 0x2D},           {"KeyC", 0x2E},        {"KeyV", 0x2F},
    {"KeyB", 0x30},           {"KeyN", 0x31},        {"KeyM", 0x32},
    {"Comma", 0x33},          {"Period", 0x34},      {"Slash", 0x35},
    {"NumpadMultiply", 0x37}, {"Space", 0x39},       {"Numpad7", 0x47},
    {"Numpad8", 0x48},        {"Numpad9", 0x49},     {"NumpadSubtract", 0x4A},
    {"Numpad4", 0x4B},        {"Numpad5", 0x4C},     {"Numpad6", 0x4D},
    {"NumpadAdd", 0x4E},      {"Numpad1", 0x4F},     {"Numpad2", 0x50},
    {"Numpad3", 0x51},        {"Numpad0", 0x52},     {"NumpadDecimal", 0x53},
    {"IntlBackslash", 0x56},  {"NumpadEnter", 0x1C}, {"NumpadDivide", 0x35},
};

std::uint8_t scanOf(std::string_view code) {
    for (const CodeScan& c : mainBlock) {
        if (c.code == code) {
            return c.scan;
        }
    }
    return 0;
}

// Characters from here up are not ASCII: they carry no scan code.
constexpr std::uint8_t firstBeyondAscii = 0x7F;

// The extended keys of the cursor block, by the key they are (so the keypad
// without Num Lock is the cursor block), with the scan codes the BIOS gives
// alone or with Shift, with Ctrl, with Alt.
struct CursorKey {
    std::string_view key;
    std::uint8_t plain, ctrl, alt;
};
constexpr CursorKey cursorBlock[] = {
    {"Home", ScanHome, 0x77, 0x97},        {"ArrowUp", ScanUp, 0x8D, 0x98},
    {"PageUp", ScanPageUp, 0x84, 0x99},    {"ArrowLeft", ScanLeft, 0x73, 0x9B},
    {"ArrowRight", ScanRight, 0x74, 0x9D}, {"End", ScanEnd, 0x75, 0x9F},
    {"ArrowDown", ScanDown, 0x91, 0xA0},   {"PageDown", ScanPageDown, 0x76, 0xA1},
    {"Insert", ScanInsert, 0x92, 0xA2},    {"Delete", ScanDelete, 0x93, 0xA3},
};

// F1-F10 and F11-F12 each run in steps: alone, with Shift, Ctrl, Alt.
constexpr std::uint8_t functionKeyBase[4] = {ScanF1, 84, 94, 104};
constexpr std::uint8_t f11Base[4] = {ScanF11, 135, 137, 139};

std::optional<PcKeystroke> functionKey(const BrowserKey& k) {
    if (k.key.size() < 2 || k.key[0] != 'F') {
        return std::nullopt;
    }
    int n = 0;
    for (std::size_t i = 1; i < k.key.size(); ++i) {
        if (k.key[i] < '0' || k.key[i] > '9') {
            return std::nullopt;
        }
        n = n * 10 + (k.key[i] - '0');
    }
    const int step = k.alt ? 3 : k.ctrl ? 2 : k.shift ? 1 : 0;
    if (n >= 1 && n <= 10) {
        return PcKeystroke{0, static_cast<std::uint8_t>(functionKeyBase[step] + n - 1)};
    }
    if (n == 11 || n == 12) {
        return PcKeystroke{0, static_cast<std::uint8_t>(f11Base[step] + n - 11)};
    }
    return std::nullopt;
}

std::optional<PcKeystroke> namedKey(const BrowserKey& k) {
    for (const CursorKey& c : cursorBlock) {
        if (c.key == k.key) {
            return PcKeystroke{0, k.alt ? c.alt : k.ctrl ? c.ctrl : c.plain};
        }
    }
    if (k.key == "Enter") {
        return PcKeystroke{k.ctrl ? KeyCtrlJ : KeyEnter, ScanEnter};
    }
    if (k.key == "Backspace") {
        return PcKeystroke{k.ctrl ? KeyCtrlBackspace : KeyBackspace, ScanBackspace};
    }
    if (k.key == "Tab") {
        return k.shift ? PcKeystroke{0, ScanTab} : PcKeystroke{KeyTab, ScanTab};
    }
    if (k.key == "Escape") {
        return PcKeystroke{KeyEscape, ScanEscape};
    }
    return functionKey(k);
}

// The one code point of `text` (UTF-8), or -1 when it holds more or less.
long singleCodePoint(std::string_view text) {
    if (text.empty()) {
        return -1;
    }
    const auto b0 = static_cast<unsigned char>(text[0]);
    std::size_t length = b0 < 0x80 ? 1 : (b0 >> 5) == 0x06 ? 2 : (b0 >> 4) == 0x0E ? 3 : 4;
    if (text.size() != length) {
        return -1;
    }
    if (length == 1) {
        return b0;
    }
    long cp = b0 & (0x3F >> (length - 1));
    for (std::size_t i = 1; i < length; ++i) {
        cp = (cp << 6) | (static_cast<unsigned char>(text[i]) & 0x3F);
    }
    return cp;
}

// Ctrl with a character key: letters give 01h-1Ah; a few symbols give the
// other control bytes. Ctrl with - = and the digits but 2 and 6 is left to
// the browser (its zoom keys): a PC gives nothing for most of them.
std::optional<PcKeystroke> ctrlCharacter(long cp, std::uint8_t scan) {
    if (cp >= 'a' && cp <= 'z') {
        return PcKeystroke{static_cast<std::uint8_t>(cp - 'a' + 1), scan};
    }
    if (cp >= 'A' && cp <= 'Z') {
        return PcKeystroke{static_cast<std::uint8_t>(cp - 'A' + 1), scan};
    }
    switch (cp) {
    case '[':
        return PcKeystroke{KeyEscape, scan};
    case '\\':
        return PcKeystroke{0x1C, scan};
    case ']':
        return PcKeystroke{0x1D, scan};
    case '6':
    case '^':
        return PcKeystroke{0x1E, scan};
    case '2':
    case '@':
        return PcKeystroke{KeyCtrl2, ScanTwo};
    default:
        return std::nullopt;
    }
}

// Alt with a letter gives its scan code alone; with a digit, 78h-81h.
std::optional<PcKeystroke> altCharacter(std::string_view code, std::uint8_t scan) {
    if (code.size() == 6 && code.substr(0, 5) == "Digit") {
        return PcKeystroke{0, scanOfAltDigit(code[5])};
    }
    if (code.size() == 4 && code.substr(0, 3) == "Key") {
        return PcKeystroke{0, scan};
    }
    return std::nullopt;
}

} // namespace

std::optional<PcKeystroke> pcKeystroke(const BrowserKey& k) {
    const long cp = singleCodePoint(k.key);
    if (cp < 0) {
        return namedKey(k);
    }
    const std::uint8_t scan = scanOf(k.code);
    // AltGr (which some systems report as Ctrl and Alt together) types a
    // character of its own.
    const bool third = k.altGraph || (k.ctrl && k.alt);
    if (!third && k.ctrl) {
        return ctrlCharacter(cp, scan);
    }
    if (!third && k.alt) {
        return altCharacter(k.code, scan);
    }
    const int byte = cp437::fromUnicode(static_cast<char32_t>(cp));
    if (byte < 0) {
        return std::nullopt;
    }
    return PcKeystroke{static_cast<std::uint8_t>(byte),
                       byte < firstBeyondAscii ? scan : std::uint8_t{0}};
}

namespace {

enum HeldKey : std::uint8_t {
    LeftCtrlHeld = 0x01,
    RightCtrlHeld = 0x02,
    LeftAltHeld = 0x04,
    RightAltHeld = 0x08,
    LeftShiftHeld = 0x10,
    RightShiftHeld = 0x20,
};

std::uint8_t heldBit(std::string_view code) {
    if (code == "ControlLeft")
        return LeftCtrlHeld;
    if (code == "ControlRight")
        return RightCtrlHeld;
    if (code == "AltLeft")
        return LeftAltHeld;
    if (code == "AltRight")
        return RightAltHeld;
    if (code == "ShiftLeft")
        return LeftShiftHeld;
    if (code == "ShiftRight")
        return RightShiftHeld;
    return 0;
}

} // namespace

bool ShiftState::set(std::uint8_t flags) {
    const bool changed = flags != flags_;
    flags_ = flags;
    return changed;
}

bool ShiftState::keyDown(std::string_view code, Locks locks) {
    held_ |= heldBit(code);
    std::uint8_t flags = flags_ & Insert;
    // The BIOS toggles its insert state on each press of Insert.
    if (code == "Insert" || code == "Numpad0") {
        if (code == "Insert" || !locks.num) {
            flags ^= Insert;
        }
    }
    return set(static_cast<std::uint8_t>(flags | fromHeld(locks)));
}

bool ShiftState::keyUp(std::string_view code, Locks locks) {
    held_ &= static_cast<std::uint8_t>(~heldBit(code));
    return set(static_cast<std::uint8_t>((flags_ & Insert) | fromHeld(locks)));
}

bool ShiftState::releaseAll() {
    held_ = 0;
    return set(static_cast<std::uint8_t>(flags_ & (Insert | ScrollLock | NumLock | CapsLock)));
}

std::uint8_t ShiftState::fromHeld(Locks locks) const {
    std::uint8_t flags = 0;
    if (held_ & LeftShiftHeld)
        flags |= LeftShift;
    if (held_ & RightShiftHeld)
        flags |= RightShift;
    if (held_ & (LeftCtrlHeld | RightCtrlHeld))
        flags |= Ctrl;
    if (held_ & (LeftAltHeld | RightAltHeld))
        flags |= Alt;
    if (locks.scroll)
        flags |= ScrollLock;
    if (locks.num)
        flags |= NumLock;
    if (locks.caps)
        flags |= CapsLock;
    return flags;
}

DriverPoint driverPoint(std::uint8_t videoMode, double pictureX, double pictureY) {
    // Text mode: 720x400 pixels show the driver's 640x200.
    double x = pictureX * 640.0 / 720.0, y = pictureY * 200.0 / 400.0;
    std::int32_t maxX = 639, maxY = 199;
    if (videoMode == EgaMode640x350) {
        x = pictureX;
        y = pictureY;
        maxY = 349;
    }
    const auto clamp = [](double v, std::int32_t hi) {
        return std::clamp(static_cast<std::int32_t>(std::floor(v)), 0, hi);
    };
    return {clamp(x, maxX), clamp(y, maxY)};
}
