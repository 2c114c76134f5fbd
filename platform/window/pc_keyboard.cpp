/*
 * Translates SDL scan codes into PC keys and SDL's modifier mask into the BIOS shift byte, keeping
 * no state between calls. pcKeyOf is the one lookup: runs numbered alike on both sides go by
 * offset, letters through an array, the rest through a table. The keystroke and keypad functions
 * both start from it, so a key it does not know gives them nothing to work on. The shift byte is
 * built separately, and a caller passes it in with the key.
 */
#include "platform/window/pc_keyboard.h"

#include "platform/bios.h"

namespace {

// One pairing for the linear search in pcKeyOf; each SDL code stands in the table once, so the
// order of entries does not matter.
struct SdlKey {
    SDL_Scancode sdl;
    PcKey pc;
};

// SDL names the letters and digits in runs of its own; these are the rest.
constexpr SdlKey sdlKeys[] = {
    {SDL_SCANCODE_ESCAPE, PcKey::Escape},
    {SDL_SCANCODE_MINUS, PcKey::Minus},
    {SDL_SCANCODE_EQUALS, PcKey::Equals},
    {SDL_SCANCODE_BACKSPACE, PcKey::Backspace},
    {SDL_SCANCODE_TAB, PcKey::Tab},
    {SDL_SCANCODE_LEFTBRACKET, PcKey::LeftBracket},
    {SDL_SCANCODE_RIGHTBRACKET, PcKey::RightBracket},
    {SDL_SCANCODE_RETURN, PcKey::Enter},
    {SDL_SCANCODE_SEMICOLON, PcKey::Semicolon},
    {SDL_SCANCODE_APOSTROPHE, PcKey::Apostrophe},
    {SDL_SCANCODE_GRAVE, PcKey::Grave},
    {SDL_SCANCODE_BACKSLASH, PcKey::Backslash},
    {SDL_SCANCODE_COMMA, PcKey::Comma},
    {SDL_SCANCODE_PERIOD, PcKey::Period},
    {SDL_SCANCODE_SLASH, PcKey::Slash},
    {SDL_SCANCODE_SPACE, PcKey::Space},
    {SDL_SCANCODE_NONUSBACKSLASH, PcKey::IsoBackslash},
    {SDL_SCANCODE_F11, PcKey::F11},
    {SDL_SCANCODE_F12, PcKey::F12},
    {SDL_SCANCODE_PRINTSCREEN, PcKey::PrintScreen},
    {SDL_SCANCODE_INSERT, PcKey::Insert},
    {SDL_SCANCODE_DELETE, PcKey::Delete},
    {SDL_SCANCODE_HOME, PcKey::Home},
    {SDL_SCANCODE_END, PcKey::End},
    {SDL_SCANCODE_PAGEUP, PcKey::PageUp},
    {SDL_SCANCODE_PAGEDOWN, PcKey::PageDown},
    {SDL_SCANCODE_UP, PcKey::Up},
    {SDL_SCANCODE_DOWN, PcKey::Down},
    {SDL_SCANCODE_LEFT, PcKey::Left},
    {SDL_SCANCODE_RIGHT, PcKey::Right},
    {SDL_SCANCODE_KP_0, PcKey::Keypad0},
    {SDL_SCANCODE_KP_PERIOD, PcKey::KeypadPeriod},
    {SDL_SCANCODE_KP_PLUS, PcKey::KeypadPlus},
    {SDL_SCANCODE_KP_MINUS, PcKey::KeypadMinus},
    {SDL_SCANCODE_KP_MULTIPLY, PcKey::KeypadMultiply},
    {SDL_SCANCODE_KP_DIVIDE, PcKey::KeypadDivide},
    {SDL_SCANCODE_KP_ENTER, PcKey::KeypadEnter},
};

// The first key of a run of SDL codes that are a run of PC keys as well.
PcKey after(PcKey first, int n) {
    // Right only while PcKey numbers the run consecutively in SDL's order: Digit1 with n = 2 must
    // be the key SDL calls SDL_SCANCODE_3. Reordering PcKey would break this without a compile
    // error.
    return static_cast<PcKey>(static_cast<int>(first) + n);
}

} // namespace

std::optional<PcKey> pcKeyOf(SDL_Scancode key) {
    // SDL's A-Z are alphabetical, the PC's keys lie by rows.
    static constexpr PcKey letters[] = {
        PcKey::A, PcKey::B, PcKey::C, PcKey::D, PcKey::E, PcKey::F, PcKey::G, PcKey::H, PcKey::I,
        PcKey::J, PcKey::K, PcKey::L, PcKey::M, PcKey::N, PcKey::O, PcKey::P, PcKey::Q, PcKey::R,
        PcKey::S, PcKey::T, PcKey::U, PcKey::V, PcKey::W, PcKey::X, PcKey::Y, PcKey::Z};
    if (key >= SDL_SCANCODE_A && key <= SDL_SCANCODE_Z) {
        // The array must stay in alphabetical order: SDL_SCANCODE_Q is 16 past A and picks
        // letters[16], PcKey::Q.
        return letters[key - SDL_SCANCODE_A];
    }
    if (key >= SDL_SCANCODE_1 && key <= SDL_SCANCODE_0) { // 1-9 then 0, as on the PC
        return after(PcKey::Digit1, key - SDL_SCANCODE_1);
    }
    // The run stops at F10; F11 and F12 are found in the table.
    if (key >= SDL_SCANCODE_F1 && key <= SDL_SCANCODE_F10) {
        return after(PcKey::F1, key - SDL_SCANCODE_F1);
    }
    // SDL numbers keypad 0 after keypad 9, so it falls outside this run and has its own table
    // entry.
    if (key >= SDL_SCANCODE_KP_1 && key <= SDL_SCANCODE_KP_9) {
        return after(PcKey::Keypad1, key - SDL_SCANCODE_KP_1);
    }
    for (const SdlKey& k : sdlKeys) {
        if (k.sdl == key) {
            return k.pc;
        }
    }
    return std::nullopt;
}

std::optional<PcKeystroke> pcKeystroke(SDL_Scancode key, std::uint8_t flags) {
    const std::optional<PcKey> pc = pcKeyOf(key);
    if (!pc) {
        return std::nullopt;
    }
    return biosKeystroke(*pc, flags);
}

int keypadDigit(SDL_Scancode key) {
    const std::optional<PcKey> pc = pcKeyOf(key);
    // The PcKey argument selects another overload, so this is not recursion.
    return pc ? keypadDigit(*pc) : -1;
}

std::uint8_t pcShiftFlags(SDL_Keymod m, bool insertOn) {
    std::uint8_t flags = 0;
    // Taking `on` as bool turns any nonzero mask into true; SDL's lock bits lie above the low
    // eight and would be lost in a byte. KMOD_CTRL and KMOD_ALT cover both sides, so either key
    // sets the one flag.
    const auto set = [&](bool on, std::uint8_t bit) {
        if (on) {
            flags |= bit;
        }
    };
    set(m & KMOD_RSHIFT, RightShiftDown);
    set(m & KMOD_LSHIFT, LeftShiftDown);
    set(m & KMOD_CTRL, CtrlDown);
    set(m & KMOD_ALT, AltDown);
    set(m & KMOD_SCROLL, ScrollLockOn);
    set(m & KMOD_NUM, NumLockOn);
    set(m & KMOD_CAPS, CapsLockOn);
    set(insertOn, InsertOn);
    return flags;
}
