// The window's keyboard and mouse as the PC's: keys as BIOS keystrokes with
// their shift flags (Insert's toggle kept here, as the BIOS keeps it) and
// Alt+keypad character codes, the mouse as a tablet-style pointer (the
// desktop pointer's place in the driver's coordinates, the motion counts
// following from its moves, while the machine has a mouse driver). What
// the machine takes waits in a queue.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <deque>

#include "platform/pc/backend.h"
#include "platform/pc/driver_position.h"

class WindowInput {
  public:
    // What a key means besides the PC's keystrokes.
    enum class KeyAction : std::uint8_t {
        None,
        ToggleFullScreen, // Alt+Enter
        Break,            // Ctrl+Break, Ctrl+C
    };

    KeyAction keyDown(const SDL_Keysym& key);
    void keyUp(const SDL_Keysym& key);
    // The pointer moved to `at` (driver coordinates).
    void mouseMoveTo(DriverPosition at);
    // A button pressed or let go, the pointer at `at`.
    void mouseButton(const SDL_MouseButtonEvent& button, DriverPosition at);
    bool buttonsDown() const { return buttons_ != 0; }
    // Where the last move put the driver's pointer.
    DriverPosition mousePosition() const { return last_; }

    // Whether mouse reports go to the machine (it has a driver).
    void setMouse(bool on) { mouse_ = on; }
    bool mouse() const { return mouse_; }

    bool empty() const { return queue_.empty(); }
    bool take(HostInput& input);

  private:
    void mouseInput(HostInput::Kind kind, DriverPosition at);
    void noteShiftFlags(SDL_Keymod modifiers);
    void key(std::uint8_t ascii, std::uint8_t scan);

    std::deque<HostInput> queue_;
    bool mouse_ = false;
    std::uint8_t shiftFlags_ = 0;
    bool insertOn_ = false;
    std::uint8_t buttons_ = 0;
    DriverPosition last_{-1, -1};
    int altCode_ = 0;
    bool altDigits_ = false;
};
