// Button auto-repeat from the timer tick: while a button in repeatMask stays
// down, further presses are queued, the first after repeatDelay from the
// press, then every repeatInterval.
#include "mouse/event_bits.h"
#include "mouse/mouse_device.h"

namespace {

// The tick's own temporaries, apart from those of recordEvent.
std::uint32_t tickNow;
int tickSlot;
MouseRegisters tickState;
std::uint8_t tickShift;

} // namespace

// INT 1Ch: the previous handler first, as an interrupt routine is called,
// then the repeat work.
void timerTickEntry() {
    if (previousTimerHandler) {
        previousTimerHandler();
    }
    theMouse.onTimerTick();
}

// Runs at interrupt time. Interrupts never nest on this machine, so the
// check-and-push below cannot overlap recordEvent's.
void MouseDevice::onTimerTick() {
    if (repeatInterval == 0) {
        return;
    }
    if (queue.isFull()) {
        return;
    }
    tickNow = eventTimeStamp();
    tickState = MouseRegisters();
    tickState.ax = MouseGetState;
    int33(tickState);
    const std::uint8_t held = static_cast<std::uint8_t>(tickState.bx & repeatMask);
    tickSlot = -1;
    for (int b = 0; b < 3; ++b) {
        if (held & (1 << b)) {
            tickSlot = b;
            break;
        }
    }
    if (tickSlot < 0) {
        return;
    }
    ButtonTiming& slot = repeats[tickSlot];
    const std::int32_t elapsed = static_cast<std::int32_t>(tickNow - slot.lastTime);
    const std::int32_t due = slot.count == 0 ? repeatDelay : repeatInterval;
    if (elapsed < due) {
        return;
    }
    tickShift = biosShiftFlags();
    queue.push(buttonPressBit[tickSlot], pressButtons(tickState.bx, tickShift), tickState.cx,
               tickState.dx, 0, 0, tickNow);
    ++slot.count;
    slot.lastTime = tickNow;
}

void MouseDevice::setAutoRepeat(std::uint8_t mask, std::uint16_t delay, std::uint16_t interval) {
    repeatMask = mask;
    repeatDelay = delay;
    repeatInterval = interval;
}
