// The path of an event from the driver into the queue. driverEventEntry and
// recordEvent run at interrupt time, inside the driver's event processing.
#include "mouse/event_bits.h"
#include "mouse/mouse_device.h"
#include "mouse/soft_cursor.h"

// The driver's far call. Its registers arrive as a record; the routine
// always records into the one global object, whoever installed it.
void driverEventEntry(const MouseRegisters& regs) {
    theMouse.recordEvent(regs.ax, regs.bx, regs.cx, regs.dx, regs.di, regs.si);
}

// Interrupt-time work on the queue: the machine delivers interrupts one at a
// time and never nests them, so this check-and-push cannot overlap the timer
// tick's (onTimerTick), the other producer.
void MouseDevice::recordEvent(std::uint16_t mask, std::uint16_t buttons, std::uint16_t x,
                              std::uint16_t y, std::uint16_t motionDi, std::uint16_t motionSi) {
    if (softCursorActive && (mask & MouseMoved)) {
        softCursorX = static_cast<std::int16_t>(x);
        softCursorY = static_cast<std::int16_t>(y);
        if (visible) {
            restoreUnder(*softCursor);
            saveUnder(*softCursor);
            drawSoftCursor(*softCursor);
        }
        // The driver reports movement only for the cursor's sake: the
        // handler did not ask for it, so the whole event goes.
        if ((handler.eventMask & MouseMoved) == 0) {
            return;
        }
    }
    if (queue.isFull()) {
        return;
    }
    std::uint32_t stamp = 0;
    if (mask & anyPressBits) {
        stamp = eventTimeStamp();
        buttons = pressButtons(buttons, biosShiftFlags());
        for (int b = 0; b < 3; ++b) {
            if (mask & buttonPressBit[b]) {
                repeats[b].count = 0;
                repeats[b].lastTime = stamp;
            }
        }
    }
    queue.push(static_cast<std::uint8_t>(mask), static_cast<std::uint8_t>(buttons), x, y,
               static_cast<std::int16_t>(motionDi), static_cast<std::int16_t>(motionSi), stamp);
}

void MouseDevice::clearCurrent() {
    current.flags = 0;
    current.buttons = 0;
    current.x = 0;
    current.y = 0;
    current.mickeysX = 0;
    current.mickeysY = 0;
}

void MouseDevice::clearQueue() {
    queue.clear();
}
