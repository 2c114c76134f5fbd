// The BIOS keyboard buffer, as DOS's getch/kbhit see it: each keystroke is an
// ASCII byte and a scan code; an extended key (ASCII 0 or E0h) reads as 0 and
// then its scan code.
#pragma once

#include <cstdint>
#include <deque>

// Scan codes of the extended keys the program and its tests use.
enum ScanCode : std::uint8_t {
    ScanF1 = 59,
    ScanF10 = 68,
    ScanHome = 71,
    ScanUp = 72,
    ScanPageUp = 73,
    ScanLeft = 75,
    ScanRight = 77,
    ScanEnd = 79,
    ScanDown = 80,
    ScanPageDown = 81,
    ScanInsert = 82,
    ScanDelete = 83,
    ScanF11 = 133,
    ScanF12 = 134,
};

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
