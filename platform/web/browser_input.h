// What the page's keyboard and pointer events become on the PC. Pure: a
// browser key (its physical `code`, the `key` it types, the modifiers) in, a
// BIOS keystroke out; the held modifier keys in, the BIOS shift flags out; a
// point on the picture in, driver coordinates out. The web machine feeds it
// from the page's event queue.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/bios.h"
#include "platform/pc/driver_position.h"
#include "platform/pc/keyboard_layout.h"

struct BrowserKey {
    std::string_view code; // KeyboardEvent.code: the physical key ("KeyA", "ArrowUp")
    std::string_view key;  // KeyboardEvent.key: what it types ("a", "é", "Enter")
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
    bool altGraph = false; // AltGr held: the key types its third-level character
};

// The keystroke a PC keyboard gives for `key` going down (the BIOS's
// translation of the key and the shift state); nothing for keys it gives
// none for (a modifier alone, a dead key, a character code page 437 lacks).
std::optional<PcKeystroke> pcKeystroke(const BrowserKey& key);

// The BIOS keyboard shift flags (0040:0017) from the page's key events.
class ShiftState {
  public:
    enum Flag : std::uint8_t {
        RightShift = RightShiftDown,
        LeftShift = LeftShiftDown,
        Ctrl = CtrlDown,
        Alt = AltDown,
        ScrollLock = ScrollLockOn,
        NumLock = NumLockOn,
        CapsLock = CapsLockOn,
        Insert = InsertOn,
    };
    struct Locks {
        bool scroll = false, num = false, caps = false;
    };

    // A key went down or up; `locks` as the browser reports them with the
    // event. True when the flags changed.
    bool keyDown(std::string_view code, Locks locks);
    bool keyUp(std::string_view code, Locks locks);
    // Focus left the page: every key is up.
    bool releaseAll();
    std::uint8_t flags() const { return flags_; }

  private:
    bool set(std::uint8_t flags);
    std::uint8_t fromHeld(Locks locks) const;
    std::uint8_t held_ = 0; // Ctrl and Alt, per side, in bits of their own
    std::uint8_t flags_ = 0;
};

// A point on the displayed picture, in its own pixels (720x400 in text mode,
// 640x350 in mode 10h), in the driver's coordinates (driver_position.h).
using DriverPoint = DriverPosition;
DriverPoint driverPoint(std::uint8_t videoMode, double pictureX, double pictureY);
