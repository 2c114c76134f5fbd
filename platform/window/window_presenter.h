// Presentation in the window: the machine's frames drawn by the VGA display
// at the card's 70 Hz refreshes. A new frame goes out at the next refresh,
// or at once when it answers input; the blinking cursor and characters at
// their phases; nothing is drawn while nothing changes, and only the cells
// that changed are drawn again and sent.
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
    // The machine took input: the frame that shows its effect goes out as
    // soon as it is presented, not at the next refresh.
    void noteInput() { inputTaken_ = true; }

    // The machine time by which the window next has something to draw;
    // UINT64_MAX when nothing will change by itself.
    std::uint64_t nextDrawTime() const;
    // At most one picture a refresh (and one more for input): a new frame,
    // or the blink's next phase.
    void drawIfDue();
    // The video mode of the picture in the window.
    std::uint8_t videoMode() const { return drawn_.videoMode; }
    // The whole window drawn again now (resized, uncovered, full screen).
    void redrawWindow();

  private:
    void draw(std::uint64_t refresh, bool wholeWindow);

    SdlWindow& window_;
    const RealTimeClock& clock_;
    std::vector<std::uint32_t> pixels_; // the picture last drawn
    Frame frame_{};                     // the latest frame
    Frame drawn_{};                     // the frame that picture shows
    bool haveFrame_ = false;
    bool dirty_ = false;
    bool blinks_ = false;
    bool drawnOnce_ = false;
    bool inputTaken_ = false;
    std::uint64_t drawnRefresh_ = 0;
};
