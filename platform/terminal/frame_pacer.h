// Presentation on the terminal: the machine's frames through the renderer,
// one a display interval in real time, on the display's beat. A frame that
// comes sooner is held until its slot, and a later one takes its place; the
// first after a quiet spell, and the machine's answer to input, go out at
// once.
#pragma once

#include <cstdint>
#include <string>

#include "platform/host/real_time_clock.h"
#include "platform/pc/frame.h"
#include "platform/terminal/renderer.h"
#include "platform/terminal/terminal_colours.h"
#include "platform/terminal/terminal_link.h"

class FramePacer {
  public:
    FramePacer(TerminalLink& link, const RealTimeClock& clock)
        : link_(link), clock_(clock), renderer_(ColourDepth::Ansi16) {}

    Renderer& renderer() { return renderer_; }
    // The colours the terminal was found to show (set once at start).
    TerminalColours& colours() { return colours_; }

    // The machine's latest frame, kept where the machine keeps it (a
    // presented frame stays as it is until the next one): hold() marks it
    // not yet on the terminal.
    void take(const Frame& frame) {
        lastFrame_ = &frame;
        rowsToRender_ |= frame.rowsChanged;
    }
    void hold() { frameHeld_ = true; }
    bool haveFrame() const { return lastFrame_ != nullptr; }

    // Real time at which the held frame goes out (0: at once; UINT64_MAX:
    // none is held).
    std::uint64_t heldFrameDue() const;
    void writeHeldFrameWhenDue();
    // A frame ahead of real time by more than a display interval waits for
    // it (Paid), or goes out as it is (Shown: an answer to input).
    enum class Lead { Paid, Shown };
    void writeHeldFrame(Lead lead = Lead::Paid);

    // The terminal lost its picture (resize, resume, Ctrl+L): drawn again at
    // once.
    void redraw();

    // In palette mode the picture's colours live in the terminal's palette,
    // which is about to be given back: the picture is drawn once more in
    // colours of its own, so that what stays on the terminal keeps them.
    void drawClosingColours();

  private:
    TerminalLink& link_;
    const RealTimeClock& clock_;
    Renderer renderer_;
    // A frame's bytes; its room is kept from frame to frame.
    std::string bytes_;
    TerminalColours colours_;
    const Frame* lastFrame_ = nullptr;
    bool frameHeld_ = false; // lastFrame_ is not yet on the terminal
    bool frameWritten_ = false;
    std::uint64_t nextSlotNs_ = 0; // real time the next frame may go out
    // Rows changed in the frames taken since the renderer last drew one.
    std::uint32_t rowsToRender_ = TextScreen::allRows;
};
