// Host mouse input turned into the driver's events: an absolute position,
// the buttons, a relative mouse's report; and the registers of the event
// call the machine makes for them.
#include "platform/pc/mouse_driver_device.h"

#include <algorithm>
#include <cstdlib>

namespace {

// The ratio of 0Fh is in mickeys per 8 pixels.
constexpr std::int32_t ratioPixels = 8;

// Pixels moved into whole mickeys at `mickeysPer8` a cell, the part of a
// mickey left over kept in `eighths` for the next move.
std::int32_t mickeysOf(std::int32_t pixels, std::uint16_t mickeysPer8, std::int32_t& eighths) {
    const std::int32_t total = pixels * mickeysPer8 + eighths;
    const std::int32_t whole = total / ratioPixels;
    eighths = total - whole * ratioPixels;
    return whole;
}

} // namespace

std::uint8_t MouseDriverDevice::hostMove(std::int32_t toX, std::int32_t toY) {
    if (!loaded) {
        return 0;
    }
    const std::int32_t dxMickeys = mickeysOf(toX - hostX, mickeysPer8X, mickeyEighthsX);
    const std::int32_t dyMickeys = mickeysOf(toY - hostY, mickeysPer8Y, mickeyEighthsY);
    hostX = toX;
    hostY = toY;
    mickeyX += dxMickeys;
    mickeyY += dyMickeys;
    lastMickeyX = dxMickeys;
    lastMickeyY = dyMickeys;
    const std::int32_t oldX = x, oldY = y;
    x = toX;
    y = toY;
    snapAndClamp();
    const bool moved = x != oldX || y != oldY || dxMickeys != 0 || dyMickeys != 0;
    return moved ? MouseMoved : 0;
}

std::uint8_t MouseDriverDevice::hostButtons(std::uint8_t buttons) {
    if (!loaded) {
        return 0;
    }
    std::uint8_t bits = 0;
    const int slots = std::min<int>(buttonSlots, buttonCount);
    for (int b = 0; b < slots; ++b) {
        const bool was = (buttonsDown >> b) & 1;
        const bool is = (buttons >> b) & 1;
        ButtonCounter& c = counters[b];
        if (is && !was) {
            ++c.presses;
            c.lastPressX = static_cast<std::uint16_t>(x);
            c.lastPressY = static_cast<std::uint16_t>(y);
            bits |= static_cast<std::uint8_t>(LeftPressed << (2 * b));
        } else if (!is && was) {
            ++c.releases;
            c.lastReleaseX = static_cast<std::uint16_t>(x);
            c.lastReleaseY = static_cast<std::uint16_t>(y);
            bits |= static_cast<std::uint8_t>(LeftReleased << (2 * b));
        }
    }
    buttonsDown = buttons & ((1 << slots) - 1);
    lastMickeyX = lastMickeyY = 0;
    return bits;
}

std::uint8_t MouseDriverDevice::hostReport(std::int32_t dxMickeys, std::int32_t dyMickeys,
                                           std::uint8_t buttons, std::uint64_t nowNs) {
    if (!loaded) {
        return 0;
    }
    // Speed over the time since the last report, a PS/2 mouse's fastest
    // report rate (100 a second) at the least and a second at the most.
    constexpr std::uint64_t shortestReportNs = 10'000'000, longestReportNs = 1'000'000'000;
    const std::uint64_t interval =
        std::clamp(nowNs - lastReportNs_, shortestReportNs, longestReportNs);
    lastReportNs_ = nowNs;
    const std::int64_t fastest = std::max(std::abs(dxMickeys), std::abs(dyMickeys));
    const std::int64_t mickeysPerSecond =
        fastest * 1'000'000'000 / static_cast<std::int64_t>(interval);
    const std::int32_t speed = mickeysPerSecond > doubleSpeedThreshold ? 2 : 1;

    // Pixels from mickeys at the ratio, the remainder kept for the next report.
    const auto pixels = [](std::int32_t mickeys, std::uint16_t per8, std::int32_t& fraction) {
        const std::int32_t ratio = per8 == 0 ? 1 : per8;
        fraction += mickeys * ratioPixels;
        const std::int32_t whole = fraction / ratio;
        fraction -= whole * ratio;
        return whole;
    };
    const std::int32_t dx = pixels(dxMickeys * speed, mickeysPer8X, fractionX_);
    const std::int32_t dy = pixels(dyMickeys * speed, mickeysPer8Y, fractionY_);
    // A position set since (function 04h, a new range) is where the pointer is.
    if (x != placedX_ || y != placedY_) {
        pointerX_ = x;
        pointerY_ = y;
    }
    pointerX_ = std::clamp(pointerX_ + dx, minX, maxX);
    pointerY_ = std::clamp(pointerY_ + dy, minY, maxY);
    const std::int32_t oldX = x, oldY = y;
    x = pointerX_;
    y = pointerY_;
    snapAndClamp();
    placedX_ = x;
    placedY_ = y;
    mickeyX += dxMickeys;
    mickeyY += dyMickeys;
    const bool moved = x != oldX || y != oldY || dxMickeys != 0 || dyMickeys != 0;
    const std::uint8_t bits =
        static_cast<std::uint8_t>((moved ? MouseMoved : 0) | hostButtons(buttons));
    lastMickeyX = dxMickeys;
    lastMickeyY = dyMickeys;
    return bits;
}

MouseRegisters MouseDriverDevice::eventRegisters(std::uint8_t bits) const {
    MouseRegisters r;
    r.ax = bits & eventMask;
    r.bx = buttonsDown;
    r.cx = static_cast<std::uint16_t>(x);
    r.dx = static_cast<std::uint16_t>(y);
    r.di = static_cast<std::uint16_t>(lastMickeyX);
    r.si = static_cast<std::uint16_t>(lastMickeyY);
    return r;
}
