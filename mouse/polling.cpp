// The main line's side of the mouse: taking events, counting clicks, and the
// button and rectangle queries.
#include "mouse/event_bits.h"
#include "mouse/mouse_device.h"

namespace {

// A button mask 1, 2 or 4 to its slot 0, 1 or 2; -1 for anything else.
int slotOf(std::uint16_t mask) {
    switch (mask) {
    case LeftButton:
        return 0;
    case RightButton:
        return 1;
    case MiddleButton:
        return 2;
    default:
        return -1;
    }
}

// Without a graphics or software shape ever set, the cursor is the text
// cell under the position: 8 by 8 driver pixels from the position.
constexpr std::int32_t textCellSize = 8;

} // namespace

// Takes at most one event per call. On an empty queue the flags and motion are cleared, so an old
// press is not reported again, while buttons and position keep their last values.
void MouseDevice::poll() {
    if (!installed || !enabled) {
        return;
    }
    if (!queue.hasEvents()) {
        current.flags = 0;
        current.mickeysX = 0;
        current.mickeysY = 0;
        return;
    }
    current = queue.pop();
    // recordEvent stamps presses only; its other events carry 0 and leave the click runs alone.
    if (current.time == 0) {
        return;
    }
    for (int b = 0; b < 3; ++b) {
        if ((current.flags & buttonPressBit[b]) == 0) {
            continue;
        }
        ButtonTiming& c = clicks[b];
        // Unsigned subtraction stays right when the stamp wraps: 0x10 after 0xFFFFFFF0 gives 32.
        const std::uint32_t d = current.time - c.lastTime;
        // With the limit at 250, presses stamped 1000, 1200 and 1500 count 1, 2 and 1: the gap of
        // 200 extends the run, the gap of 300 starts a new one. A gap of exactly 250 also starts
        // anew.
        if (d < doubleClickTime) {
            ++c.count;
        } else {
            c.count = 1;
        }
        c.lastTime = current.time;
    }
}

namespace {

std::uint16_t buttonQuery(MouseDevice& m, std::uint16_t mask, bool presses) {
    if (!m.installed || !m.enabled) {
        return 0;
    }
    const int slot = slotOf(mask);
    // With a handler installed the answer is a flag bit of the event poll last took, not a count,
    // and it lasts only until the next poll.
    if (m.handlerInstalled && slot >= 0) {
        return m.current.flags & (presses ? buttonPressBit[slot] : buttonReleaseBit[slot]);
    }
    MouseRegisters r;
    r.ax = presses ? MouseGetPresses : MouseGetReleases;
    // The driver numbers buttons from 0, so masks 1, 2 and 4 become 0, 1 and 2.
    r.bx = static_cast<std::uint16_t>(mask >> 1);
    int33(r);
    m.current.buttons = static_cast<std::uint8_t>(r.ax);
    // A count of zero leaves the known position as it was.
    if (r.bx != 0) {
        m.current.x = r.cx;
        m.current.y = r.dx;
    }
    return r.bx;
}

} // namespace

std::uint16_t MouseDevice::readPresses(std::uint16_t mask) {
    return buttonQuery(*this, mask, true);
}

std::uint16_t MouseDevice::readReleases(std::uint16_t mask) {
    return buttonQuery(*this, mask, false);
}

// Tests the hot spot's last known position, not the image; all four edges belong to the rectangle.
std::uint16_t MouseDevice::inRect(std::uint16_t left, std::uint16_t top, std::uint16_t right,
                                  std::uint16_t bottom) {
    if (!installed || !enabled) {
        return 0;
    }
    return left <= current.x && current.x <= right && top <= current.y && current.y <= bottom ? 1
                                                                                              : 0;
}

void MouseDevice::hideInRect(std::uint16_t left, std::uint16_t top, std::uint16_t right,
                             std::uint16_t bottom) {
    if (!installed || !enabled) {
        return;
    }
    std::int32_t hotX = 0, hotY = 0, width = textCellSize, height = textCellSize;
    if (softCursorActive && softCursor) {
        hotX = softCursor->hotX;
        hotY = softCursor->hotY;
        width = softCursor->width;
        height = softCursor->height;
    } else if (graphicsCursor) {
        hotX = graphicsCursor->hotX;
        hotY = graphicsCursor->hotY;
        width = graphicsCursor->width;
        height = graphicsCursor->height;
    }
    // Signed 32-bit arithmetic lets the image start off the screen: x 3 with hot spot 8 gives -5,
    // where 16 unsigned bits would give 65531 and place it far to the right.
    const std::int32_t imageLeft = static_cast<std::int32_t>(current.x) - hotX;
    const std::int32_t imageTop = static_cast<std::int32_t>(current.y) - hotY;
    // The last pixel is inclusive: 16 pixels from 100 end at 115, so a rectangle starting at 116
    // is apart.
    const std::int32_t imageRight = imageLeft + width - 1;
    const std::int32_t imageBottom = imageTop + height - 1;
    const bool apart =
        imageRight < left || imageBottom < top || imageLeft > right || imageTop > bottom;
    // This also shows a cursor that the caller had hidden earlier, once it is clear of the
    // rectangle.
    if (apart) {
        show();
    } else {
        hide();
    }
}

void MouseDevice::setDoubleClickTime(std::uint16_t ms) {
    doubleClickTime = ms;
}

std::uint16_t MouseDevice::clickCount(std::uint16_t mask) {
    const int slot = slotOf(mask);
    if (!installed || !enabled || slot < 0) {
        return 0;
    }
    return clicks[slot].count;
}

// Only a run of exactly two counts, so a third quick press turns the answer back to 0. Until
// another press is polled or resetClicks runs, repeated calls keep returning 1.
std::uint16_t MouseDevice::isDoubleClick(std::uint16_t mask) {
    const int slot = slotOf(mask);
    if (!installed || !enabled || slot < 0) {
        return 0;
    }
    return clicks[slot].count == 2 ? 1 : 0;
}

// Accepts several buttons at once, unlike clickCount. disable() calls it before clearing enabled,
// as it would otherwise return without effect.
void MouseDevice::resetClicks(std::uint16_t mask) {
    if (!installed || !enabled) {
        return;
    }
    for (int b = 0; b < 3; ++b) {
        if (mask & (1 << b)) {
            clicks[b].count = 0;
        }
    }
}
