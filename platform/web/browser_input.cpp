#include "platform/web/browser_input.h"

#include <string>

#include "platform/bios.h"
#include "platform/display/vga_display.h"
#include "platform/keys.h"
#include "platform/terminal/cp437.h"
#include "platform/video.h"

namespace {

// The physical keys by their DOM `code`. The keys that type no character
// have the same names as their `key` ("Enter", "ArrowUp", "F1"), which is
// all an on-screen keyboard's keys carry.
struct DomKey {
    std::string_view code;
    PcKey key;
};
// clang-format off
constexpr DomKey domKeys[] = {
    {"Escape", PcKey::Escape}, {"Digit1", PcKey::Digit1}, {"Digit2", PcKey::Digit2},
    {"Digit3", PcKey::Digit3}, {"Digit4", PcKey::Digit4}, {"Digit5", PcKey::Digit5},
    {"Digit6", PcKey::Digit6}, {"Digit7", PcKey::Digit7}, {"Digit8", PcKey::Digit8},
    {"Digit9", PcKey::Digit9}, {"Digit0", PcKey::Digit0}, {"Minus", PcKey::Minus},
    {"Equal", PcKey::Equals}, {"Backspace", PcKey::Backspace}, {"Tab", PcKey::Tab},
    {"KeyQ", PcKey::Q}, {"KeyW", PcKey::W}, {"KeyE", PcKey::E}, {"KeyR", PcKey::R},
    {"KeyT", PcKey::T}, {"KeyY", PcKey::Y}, {"KeyU", PcKey::U}, {"KeyI", PcKey::I},
    {"KeyO", PcKey::O}, {"KeyP", PcKey::P}, {"BracketLeft", PcKey::LeftBracket},
    {"BracketRight", PcKey::RightBracket}, {"Enter", PcKey::Enter}, {"KeyA", PcKey::A},
    {"KeyS", PcKey::S}, {"KeyD", PcKey::D}, {"KeyF", PcKey::F}, {"KeyG", PcKey::G},
    {"KeyH", PcKey::H}, {"KeyJ", PcKey::J}, {"KeyK", PcKey::K}, {"KeyL", PcKey::L},
    {"Semicolon", PcKey::Semicolon}, {"Quote", PcKey::Apostrophe}, {"Backquote", PcKey::Grave},
    {"Backslash", PcKey::Backslash}, {"KeyZ", PcKey::Z}, {"KeyX", PcKey::X}, {"KeyC", PcKey::C},
    {"KeyV", PcKey::V}, {"KeyB", PcKey::B}, {"KeyN", PcKey::N}, {"KeyM", PcKey::M},
    {"Comma", PcKey::Comma}, {"Period", PcKey::Period}, {"Slash", PcKey::Slash},
    {"Space", PcKey::Space}, {"IntlBackslash", PcKey::IsoBackslash}, {"F1", PcKey::F1},
    {"F2", PcKey::F2}, {"F3", PcKey::F3}, {"F4", PcKey::F4}, {"F5", PcKey::F5}, {"F6", PcKey::F6},
    {"F7", PcKey::F7}, {"F8", PcKey::F8}, {"F9", PcKey::F9}, {"F10", PcKey::F10},
    {"F11", PcKey::F11}, {"F12", PcKey::F12}, {"PrintScreen", PcKey::PrintScreen},
    {"Insert", PcKey::Insert}, {"Delete", PcKey::Delete}, {"Home", PcKey::Home},
    {"End", PcKey::End}, {"PageUp", PcKey::PageUp}, {"PageDown", PcKey::PageDown},
    {"ArrowUp", PcKey::Up}, {"ArrowDown", PcKey::Down}, {"ArrowLeft", PcKey::Left},
    {"ArrowRight", PcKey::Right}, {"Numpad0", PcKey::Keypad0}, {"Numpad1", PcKey::Keypad1},
    {"Numpad2", PcKey::Keypad2}, {"Numpad3", PcKey::Keypad3}, {"Numpad4", PcKey::Keypad4},
    {"Numpad5", PcKey::Keypad5}, {"Numpad6", PcKey::Keypad6}, {"Numpad7", PcKey::Keypad7},
    {"Numpad8", PcKey::Keypad8}, {"Numpad9", PcKey::Keypad9},
    {"NumpadDecimal", PcKey::KeypadPeriod}, {"NumpadAdd", PcKey::KeypadPlus},
    {"NumpadSubtract", PcKey::KeypadMinus}, {"NumpadMultiply", PcKey::KeypadMultiply},
    {"NumpadDivide", PcKey::KeypadDivide}, {"NumpadEnter", PcKey::KeypadEnter},
};
// clang-format on

std::optional<PcKey> domKey(std::string_view name) {
    for (const DomKey& k : domKeys) {
        if (k.code == name) {
            return k.key;
        }
    }
    return std::nullopt;
}

std::uint8_t shiftFlags(const BrowserKey& k) {
    return static_cast<std::uint8_t>((k.shift ? LeftShiftDown : 0) | (k.ctrl ? CtrlDown : 0) |
                                     (k.alt ? AltDown : 0));
}

// Characters from here up are not ASCII: they carry no scan code.
constexpr std::uint8_t firstBeyondAscii = AsciiDelete;

// A key whose `key` is a name rather than a character. A key that types a
// character on the PC and names none here is a dead key (or a compose):
// nothing yet. The keypad's digit keys named as cursor keys are so because
// Num Lock (with Shift) says so: their cursor word, whatever Shift does.
std::optional<PcKeystroke> namedKey(const BrowserKey& k, std::optional<PcKey> key) {
    if (!key) {
        key = domKey(k.key); // an on-screen keyboard's key comes without a code
    }
    if (!key) {
        return std::nullopt;
    }
    const std::optional<PcKeystroke> plain = biosKeystroke(*key, 0);
    if (plain && plain->ascii >= AsciiSpace && plain->ascii < AsciiDelete) {
        return std::nullopt;
    }
    std::uint8_t flags = shiftFlags(k);
    if (keypadDigit(*key) >= 0 || *key == PcKey::KeypadPeriod) {
        flags &= static_cast<std::uint8_t>(~LeftShiftDown);
    }
    return biosKeystroke(*key, flags);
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

// The browser keeps Ctrl with these (its zoom keys); the page does not send
// them.
constexpr std::string_view zoomKeys = "-=+0";

// Ctrl with a character: what Ctrl gives with the key that types that
// character on the US layout (so a national keyboard's Ctrl+A is Ctrl+A,
// as under a PC's keyboard driver), with the scan code of the key struck.
std::optional<PcKeystroke> ctrlCharacter(long cp, std::optional<PcKey> struck) {
    if (cp >= firstBeyondAscii || zoomKeys.find(static_cast<char>(cp)) != std::string_view::npos) {
        return std::nullopt;
    }
    const std::optional<TypedBy> typed = keyTyping(static_cast<char>(cp));
    if (!typed) {
        return std::nullopt;
    }
    std::optional<PcKeystroke> stroke = biosKeystroke(typed->key, CtrlDown);
    if (stroke && struck) {
        stroke->scan = pcKeyRow(*struck).scan;
    }
    return stroke;
}

} // namespace

std::optional<PcKeystroke> pcKeystroke(const BrowserKey& k) {
    const std::optional<PcKey> struck = domKey(k.code);
    const long cp = singleCodePoint(k.key);
    if (cp < 0) {
        return namedKey(k, struck);
    }
    // AltGr (which some systems report as Ctrl and Alt together) types a
    // character of its own.
    const bool third = k.altGraph || (k.ctrl && k.alt);
    if (!third && k.ctrl) {
        return ctrlCharacter(cp, struck);
    }
    // Alt goes by the key struck: its Alt code is the same under every
    // keyboard driver.
    if (!third && k.alt) {
        return struck ? biosKeystroke(*struck, AltDown) : std::nullopt;
    }
    const int byte = cp437::fromUnicode(static_cast<char32_t>(cp));
    if (byte < 0) {
        return std::nullopt;
    }
    const std::uint8_t scan = byte < firstBeyondAscii && struck ? pcKeyRow(*struck).scan : 0;
    return PcKeystroke{static_cast<std::uint8_t>(byte), scan};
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
    const DisplaySize picture = videoMode == EgaMode640x350 ? egaDisplaySize : textDisplaySize;
    return driverPosition(videoMode, picture.width, picture.height, pictureX, pictureY);
}
