/*
 * Queues keystrokes in a ring and hands them out one byte per call, an extended key over two.
 */
#include "platform/pc/keyboard.h"

namespace {
// Grey keys of an enhanced keyboard give E0h where older keys give 0.
constexpr std::uint8_t enhancedPrefix = 0xE0;
} // namespace

void Keyboard::reset() {
    head_ = tail_ = 0;
    pendingScan_ = -1;
}

void Keyboard::push(std::uint8_t ascii, std::uint8_t scan) {
    if (full()) {
        return;
    }
    ring_[tail_] = {ascii, scan};
    tail_ = (tail_ + 1) % ringSlots;
}

int Keyboard::take() {
    if (pendingScan_ >= 0) {
        int scan = pendingScan_;
        pendingScan_ = -1;
        return scan;
    }
    const Keystroke k = ring_[head_];
    head_ = (head_ + 1) % ringSlots;
    // E0h with scan code 0 passes as the character itself; with a scan code it marks a grey key.
    if (k.ascii == 0 || (k.ascii == enhancedPrefix && k.scan != 0)) {
        pendingScan_ = k.scan;
        return 0;
    }
    return k.ascii;
}
