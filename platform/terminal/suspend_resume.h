// Suspend, continue and resize on the terminal: job control's stop gives the
// terminal back and takes it again once the shell continues us; after a
// stop or a resize the size is checked, and below 80x25 the program is held
// (the terminal read meanwhile for Ctrl+C) until the terminal is large
// enough, then everything is drawn anew. Termination is left to the
// machine's safe points.
#pragma once

#include "platform/terminal/frame_pacer.h"
#include "platform/terminal/input_reading.h"
#include "platform/terminal/terminal_link.h"

class SuspendResume {
  public:
    SuspendResume(TerminalLink& link, FramePacer& pacer, TerminalReader& reader)
        : link_(link), pacer_(pacer), reader_(reader) {}

    // Acts on the signals noted since the last call (and on the first call,
    // checks the size).
    void handleNotedSignals();

    // Raw mode, the machine's modes, every cell drawn anew on the next frame.
    void enter();
    // Ctrl+Z typed: stopped until continued, then the size checked.
    void suspend();
    // After a stop the shell may have put the terminal in line mode: raw mode
    // and the whole picture come back, before anything more is read.
    void resume();
    // A read of the terminal, resuming first when we were continued.
    void readTerminal();
    void checkSize();

  private:
    void stopUntilContinued();
    void finishForNow();
    void showTooSmall();

    TerminalLink& link_;
    FramePacer& pacer_;
    TerminalReader& reader_;
    bool sizeUnchecked_ = true;
};
