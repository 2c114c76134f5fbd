#include "platform/pc/keyboard.h"

namespace {
// Grey keys of an enhanced keyboard give E0h where older keys give 0.
constexpr std::uint8_t enhancedPrefix = 0xE0;
} // namespace

void Keyboard::reset() {
    buffer_.clear();
    pendingScan_ = -1;
}

void Keyboard::push(std::uint8_t ascii, std::uint8_t scan) {
    buffer_.push_back({ascii, scan});
}

int Keyboard::take() {
    if (pendingScan_ >= 0) {
        int scan = pendingScan_;
        pendingScan_ = -1;
        return scan;
    }
    Keystroke k = buffer_.front();
    buffer_.pop_front();
    if (k.ascii == 0 || (k.ascii == enhancedPrefix && k.scan != 0)) {
        pendingScan_ = k.scan;
        return 0;
    }
    return k.ascii;
}
