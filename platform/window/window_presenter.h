// Presentation in the window: the machine's frames drawn by the VGA display
// at the card's 70 Hz refreshes. A new frame goes out at the next refresh,
// the blinking cursor and characters at their phases, and nothing is drawn
// while nothing changes.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/host/real_time_clock.h"
#include "platform/pc/frame.h"
#include "platform/window/sdl_window.h"

class WindowPresenter {
  public:
    WindowPresenter(SdlWindow& window, const RealTimeClock& clock);

    void present(const Frame& frame);
    bool haveFrame() const { return haveFrame_; }
    // The size of the picture last presented (with haveFrame()).
    DisplaySize size() const { return displaySize(frame_); }

    // The machine time by which the window next has something to draw;
    // UINT64_MAX when nothing will change by itself.
    std::uint64_t nextDrawTime() const;
    // At most one picture a refresh: a new frame, or the blink's next phase.
    // `force`: drawn now whatever was drawn (the window was uncovered).
    void drawIfDue(bool force = false);

  private:
    void draw(std::uint64_t refresh);

    SdlWindow& window_;
    const RealTimeClock& clock_;
    std::vector<std::uint32_t> pixels_;
    Frame frame_{};
    bool haveFrame_ = false;
    bool dirty_ = false;
    bool blinks_ = false;
    bool drawnOnce_ = false;
    std::uint64_t drawnRefresh_ = 0;
};
