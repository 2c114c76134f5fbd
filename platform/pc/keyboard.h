// The BIOS keyboard buffer, as DOS's getch/kbhit see it: each keystroke is an
// ASCII byte and a scan code; an extended key (ASCII 0 or E0h) reads as 0 and
// then its scan code.
#pragma once

#include <cstdint>
#include <deque>

#include "platform/keys.h"

class Keyboard {
  public:
    struct Keystroke {
        std::uint8_t ascii;
        std::uint8_t scan;
    };

    void reset();
    void push(std::uint8_t ascii, std::uint8_t scan);
    bool ready() const { return pendingScan_ >= 0 || !buffer_.empty(); }
    // Takes one byte as getch does. Call only when ready().
    int take();

  private:
    std::deque<Keystroke> buffer_;
    int pendingScan_ = -1;
};
