// Text memory at B800:0000 as the program wrote it. A real mouse driver
// draws its text cursor into text memory and, when the cursor moves on,
// puts back the cell it saved: a cell written under the cursor would come
// back as it was, and one read there would read inverted. So the program's
// cells are kept here as well: a cell already holding what is written is
// left alone (the menu draws its highlight on every pass, under the
// cursor), one that changes under the cursor is written with the cursor
// hidden, and reads answer from here.
#pragma once

#include <cstdint>

#include "platform/dos/dos_machine.h"

// One console operation's writes: interrupts held, so the cursor cannot
// move between the look at where it is and the writes.
class TextWrite {
  public:
    TextWrite() = default;
    ~TextWrite();
    TextWrite(const TextWrite&) = delete;
    TextWrite& operator=(const TextWrite&) = delete;

    // Character in the low byte, attribute in the high one; 1-based.
    void put(int column, int row, std::uint16_t cell);

  private:
    HeldInterrupts held_;
    bool looked_ = false;
    int cursorCell_ = -1;
    bool hidden_ = false;
};

std::uint16_t readTextCell(int column, int row);

// After DOS or the BIOS wrote the screen: read again from text memory.
void forgetTextMemory();
