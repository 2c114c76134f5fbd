/*
 * Turns SDL key and mouse events into HostInput records, queued in the order they happen until
 * take() hands them out from the front. A key event queues a changed shift state before its
 * keystroke, so the machine knows the flags by the time it reads the key. The mouse handlers share
 * the button bits and the last reported position, and queue nothing while the mouse is off.
 */
#include "platform/window/window_input.h"

#include "platform/mouse_driver.h"
#include "platform/window/pc_keyboard.h"

WindowInput::KeyAction WindowInput::keyDown(const SDL_Keysym& k) {
    const SDL_Keymod mod = static_cast<SDL_Keymod>(k.mod);
    // Both shortcuts return before the shift flags are noted, so they queue nothing for the
    // machine.
    if ((mod & KMOD_ALT) && (k.scancode == SDL_SCANCODE_RETURN)) {
        return KeyAction::ToggleFullScreen;
    }
    if ((mod & KMOD_CTRL) && (k.scancode == SDL_SCANCODE_PAUSE || k.scancode == SDL_SCANCODE_C)) {
        return KeyAction::Break;
    }
    if (k.scancode == SDL_SCANCODE_INSERT && !(mod & (KMOD_CTRL | KMOD_ALT))) {
        // Flipped before noteShiftFlags, which puts the new Insert state into the flags it queues.
        insertOn_ = !insertOn_;
    }
    noteShiftFlags(mod);
    // Alt and keypad digits: the character of that code when Alt is let go.
    const int digit = keypadDigit(k.scancode);
    if ((mod & KMOD_ALT) && digit >= 0) {
        // Keypad 6 then 5 gives 0 * 10 + 6 = 6, then 65; the digits queue no keystroke of their
        // own.
        altCode_ = altCode_ * 10 + digit;
        altDigits_ = true;
        return KeyAction::None;
    }
    if (const auto stroke = pcKeystroke(k.scancode, shiftFlags_)) {
        key(stroke->ascii, stroke->scan);
    }
    return KeyAction::None;
}

void WindowInput::keyUp(const SDL_Keysym& k) {
    noteShiftFlags(static_cast<SDL_Keymod>(k.mod));
    const bool altKey = k.scancode == SDL_SCANCODE_LALT || k.scancode == SDL_SCANCODE_RALT;
    if (altKey && altDigits_) {
        // Only the low byte counts: 321 gives character 65.
        key(static_cast<std::uint8_t>(altCode_ & 0xFF), 0);
        altCode_ = 0;
        altDigits_ = false;
    }
}

void WindowInput::mouseMoveTo(DriverPosition at) {
    // Moves within one dot of the driver's are no move (a wide window has
    // several pixels a dot).
    if (!(at == last_)) {
        mouseInput(HostInput::Kind::MouseMove, at);
    }
}

void WindowInput::mouseButton(const SDL_MouseButtonEvent& button, DriverPosition at) {
    const std::uint8_t before = buttons_;
    const std::uint8_t bit = button.button == SDL_BUTTON_LEFT     ? LeftButton
                             : button.button == SDL_BUTTON_RIGHT  ? RightButton
                             : button.button == SDL_BUTTON_MIDDLE ? MiddleButton
                                                                  : 0;
    if (button.type == SDL_MOUSEBUTTONDOWN) {
        buttons_ |= bit;
    } else {
        buttons_ &= static_cast<std::uint8_t>(~bit);
    }
    // A button other than these three has bit 0, and a repeated press changes no bit, so neither
    // is reported.
    if (buttons_ != before) {
        mouseInput(HostInput::Kind::MouseButtons, at);
    }
}

bool WindowInput::take(HostInput& input) {
    if (queue_.empty()) {
        return false;
    }
    input = queue_.front();
    queue_.pop_front();
    return true;
}

void WindowInput::mouseInput(HostInput::Kind kind, DriverPosition at) {
    if (!mouse_) {
        return;
    }
    // Set only when a report is queued, so moves made while the mouse is off leave it as it was.
    last_ = at;
    HostInput in;
    in.kind = kind;
    in.x = at.x;
    in.y = at.y;
    in.value = buttons_;
    queue_.push_back(in);
}

void WindowInput::noteShiftFlags(SDL_Keymod modifiers) {
    const std::uint8_t flags = pcShiftFlags(modifiers, insertOn_);
    if (flags == shiftFlags_) {
        return;
    }
    shiftFlags_ = flags;
    HostInput in;
    in.kind = HostInput::Kind::ShiftFlags;
    in.value = flags;
    queue_.push_back(in);
}

void WindowInput::key(std::uint8_t ascii, std::uint8_t scan) {
    HostInput in;
    in.kind = HostInput::Kind::Key;
    in.ascii = ascii;
    in.scan = scan;
    queue_.push_back(in);
}
