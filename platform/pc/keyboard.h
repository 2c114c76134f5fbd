// The BIOS keyboard buffer, as DOS's getch/kbhit see it: each keystroke is an
// ASCII byte and a scan code; an extended key (ASCII 0 or E0h) reads as 0 and
// then its scan code.
//
// The buffer is the BIOS's ring of 16 words at 0040:001E, of which one always
// stays empty: it holds 15 keystrokes. The machine keeps what comes while it
// is full (Machine's waiting input) rather than beep it away as a PC does.
#pragma once

#include <array>
#include <cstdint>

#include "platform/keys.h"

class Keyboard {
  public:
    struct Keystroke {
        std::uint8_t ascii;
        std::uint8_t scan;
    };

    static constexpr std::size_t ringSlots = 16;
    static constexpr std::size_t capacity = ringSlots - 1;

    void reset();
    // Call only when !full().
    void push(std::uint8_t ascii, std::uint8_t scan);
    bool full() const { return count() == capacity; }
    bool ready() const { return pendingScan_ >= 0 || head_ != tail_; }
    std::size_t count() const { return (tail_ + ringSlots - head_) % ringSlots; }
    // Takes one byte as getch does. Call only when ready().
    int take();

  private:
    std::array<Keystroke, ringSlots> ring_{};
    std::size_t head_ = 0; // next keystroke to take
    std::size_t tail_ = 0; // next free slot
    int pendingScan_ = -1;
};
