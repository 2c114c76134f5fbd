// The ring the driver's call-back and the timer tick fill and poll empties.
// head belongs to the producers, tail to the consumer; each moves only after
// its slot is complete.
#include "mouse/mouse_event.h"

namespace {
std::uint8_t nextSlot(std::uint8_t i) {
    return static_cast<std::uint8_t>(i + 1 == EventQueue::slotCount ? 0 : i + 1);
}
} // namespace

int EventQueue::isFull() const {
    return nextSlot(head.load(std::memory_order_relaxed)) == tail.load(std::memory_order_acquire)
               ? 1
               : 0;
}

int EventQueue::hasEvents() const {
    return head.load(std::memory_order_acquire) != tail.load(std::memory_order_relaxed) ? 1 : 0;
}

void EventQueue::push(std::uint8_t flags, std::uint8_t buttons, std::uint16_t x, std::uint16_t y,
                      std::int16_t mickeysX, std::int16_t mickeysY, std::uint32_t time) {
    const std::uint8_t h = head.load(std::memory_order_relaxed);
    MouseEvent& slot = slots[h];
    slot.flags = flags;
    slot.buttons = buttons;
    slot.x = x;
    slot.y = y;
    slot.mickeysX = mickeysX;
    slot.mickeysY = mickeysY;
    slot.time = time;
    head.store(nextSlot(h), std::memory_order_release);
}

MouseEvent EventQueue::pop() {
    const std::uint8_t t = tail.load(std::memory_order_relaxed);
    const MouseEvent copy = slots[t];
    tail.store(nextSlot(t), std::memory_order_release);
    return copy;
}

void EventQueue::clear() {
    head.store(0, std::memory_order_relaxed);
    tail.store(0, std::memory_order_relaxed);
}
