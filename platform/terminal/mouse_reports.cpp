#include "platform/terminal/mouse_reports.h"

#include <algorithm>

#include "platform/bios.h"
#include "platform/mouse_driver.h"
#include "platform/pc/text_screen.h"

namespace {

// Bits of an xterm mouse report's button code.
enum MouseCode : int {
    MouseButtonMask = 0x03,
    MouseNoButton = 0x03,
    MouseShift = 0x04,
    MouseMeta = 0x08,
    MouseCtrl = 0x10,
    MouseMotion = 0x20,
    MouseWheel = 0x40,
    MouseExtraButtons = 0x80,
};

// xterm numbers the buttons left, middle, right.
constexpr std::uint8_t driverButton[3] = {LeftButton, MiddleButton, RightButton};

// The driver's virtual screen in text mode: 8 by 8 for each cell.
constexpr int cellPixels = 8;

} // namespace

bool MouseReports::x10Release(int code) {
    return (code & MouseButtonMask) == MouseNoButton && !(code & MouseMotion);
}

MouseReports::Events MouseReports::report(int code, int column, int row, bool release) {
    Events out;
    if (code < 0) {
        return out;
    }
    std::uint8_t flags = 0;
    if (code & MouseShift) {
        flags |= LeftShiftDown;
    }
    if (code & MouseCtrl) {
        flags |= CtrlDown;
    }
    if (code & MouseMeta) {
        flags |= AltDown;
    }
    if (flags != shiftFlags_) {
        shiftFlags_ = flags;
        HostInput& in = out.input[out.count++];
        in.kind = HostInput::Kind::ShiftFlags;
        in.value = flags;
    }
    // Wheels and buttons beyond the third have no place on this mouse.
    if (code & (MouseWheel | MouseExtraButtons)) {
        return out;
    }

    // Cells beyond the PC's screen (a larger terminal) are its edge.
    const std::int32_t x = (std::clamp(column, 1, TextScreen::columns) - 1) * cellPixels;
    const std::int32_t y = (std::clamp(row, 1, TextScreen::rows) - 1) * cellPixels;
    if (x != x_ || y != y_) {
        x_ = x;
        y_ = y;
        HostInput& in = out.input[out.count++];
        in.kind = HostInput::Kind::MouseMove;
        in.x = x;
        in.y = y;
    }

    const int button = code & MouseButtonMask;
    const std::uint8_t bit = button == MouseNoButton ? 0 : driverButton[button];
    std::uint8_t buttons = buttons_;
    if (code & MouseMotion) {
        // Motion tells which button is held: none means a release was lost.
        buttons = bit == 0 ? 0 : static_cast<std::uint8_t>(buttons | bit);
    } else if (release) {
        buttons = bit == 0 ? 0 : static_cast<std::uint8_t>(buttons & ~bit);
    } else {
        buttons = static_cast<std::uint8_t>(buttons | bit);
    }
    if (buttons != buttons_) {
        buttons_ = buttons;
        HostInput& in = out.input[out.count++];
        in.kind = HostInput::Kind::MouseButtons;
        in.value = buttons;
        in.x = x;
        in.y = y;
    }
    return out;
}
