/*
 * Decides when the latest frame is drawn and which parts of it go to the window. present() stores
 * a frame and draws it at once or leaves it dirty; nextDrawTime() tells the caller when to come
 * back, and drawIfDue() then draws if the refresh has moved on and something changed. The frame,
 * pixels and refresh last drawn are kept together as the base for finding the next changes.
 */
#include "platform/window/window_presenter.h"

#include "platform/console.h"
#include "platform/pc/time_units.h"
#include "platform/video.h"
#include "platform/display/picture_changes.h"

namespace {

// The machine time at which the card starts refresh `n`.
std::uint64_t refreshTime(std::uint64_t n) {
    // Rounded up, so the time is never before the refresh starts: at 70 Hz refresh 1 begins at
    // 14285714.3 ns and gives 14285715.
    return (n * nsPerSecond + refreshHz - 1) / refreshHz;
}

// What the picture's blinking shows at refresh `n`: the cursor's phase and
// the characters' phase.
unsigned blinkPhases(std::uint64_t n) {
    // Bit 0 is the cursor's phase, bit 1 the characters'. With phases of 8 and 16 refreshes,
    // refresh 8 gives 1, 16 gives 2 and 24 gives 3.
    return static_cast<unsigned>((n / cursorBlinkRefreshes) % 2 |
                                 ((n / characterBlinkRefreshes) % 2) << 1);
}

// Whether the picture changes with the blink phases at all.
bool blinks(const Frame& frame) {
    if (frame.videoMode != TextMode80x25) {
        return false;
    }
    if (frame.cursorVisible) {
        return true;
    }
    if (!frame.blinkEnabled) {
        return false;
    }
    // Cells are pairs of character and attribute, so the odd bytes are the attributes.
    for (std::size_t i = 1; i < frame.cells.size(); i += 2) {
        if (TextAttribute{frame.cells[i]}.blinkBitSet()) {
            return true;
        }
    }
    return false;
}

constexpr int cellWidth = textDisplaySize.width / TextScreen::columns;
constexpr int cellHeight = textDisplaySize.height / TextScreen::rows;

} // namespace

WindowPresenter::WindowPresenter(SdlWindow& window, const RealTimeClock& clock)
    : window_(window), clock_(clock),
      pixels_(static_cast<std::size_t>(maxDisplayWidth) * maxDisplayHeight) {}

void WindowPresenter::present(const Frame& frame) {
    frame_ = frame;
    haveFrame_ = true;
    dirty_ = true;
    blinks_ = blinks(frame_);
    if (inputTaken_ && drawnOnce_) {
        // One input buys one early picture; later frames wait for their refresh again.
        inputTaken_ = false;
        draw(refreshAt(clock_.now()), false);
        return;
    }
    drawIfDue();
}

std::uint64_t WindowPresenter::nextDrawTime() const {
    if (!haveFrame_) {
        return UINT64_MAX;
    }
    if (dirty_) {
        return drawnOnce_ ? refreshTime(drawnRefresh_ + 1) : 0;
    }
    if (blinks_) {
        // The next multiple of the cursor's phase length: with 8, a picture drawn at refresh 13 is
        // followed at 16. Character phases of 16 change on these multiples too.
        const std::uint64_t next =
            (drawnRefresh_ / cursorBlinkRefreshes + 1) * cursorBlinkRefreshes;
        return refreshTime(next);
    }
    return UINT64_MAX;
}

void WindowPresenter::drawIfDue() {
    if (!haveFrame_ || !window_.isOpen()) {
        return;
    }
    const std::uint64_t refresh = refreshAt(clock_.now());
    if (drawnOnce_ && refresh == drawnRefresh_) {
        return;
    }
    // The cursor's bit counts even when only characters blink, so drawnRefresh_ advances at each
    // wake-up and nextDrawTime() moves on with it.
    const bool phaseMoved = blinks_ && blinkPhases(refresh) != blinkPhases(drawnRefresh_);
    if (drawnOnce_ && !dirty_ && !phaseMoved) {
        return;
    }
    draw(refresh, false);
}

void WindowPresenter::redrawWindow() {
    if (haveFrame_ && window_.isOpen()) {
        draw(refreshAt(clock_.now()), true);
    }
}

// The cells that changed since the picture last drawn, or all of it.
void WindowPresenter::draw(std::uint64_t refresh, bool wholeWindow) {
    const DisplaySize size = displaySize(frame_);
    std::vector<SDL_Rect> changed;
    const PictureChanges changes = drawnOnce_
                                       ? pictureChanges(drawn_, drawnRefresh_, frame_, refresh)
                                       : PictureChanges{true, {}};
    if (changes.whole) {
        drawFrame(frame_, refresh, pixels_.data(), PixelFormat::Xrgb8888);
        changed.push_back(SDL_Rect{0, 0, size.width, size.height});
    } else {
        for (const CellRect& cells : changes.rows) {
            drawFrameCells(frame_, refresh, pixels_.data(), cells, PixelFormat::Xrgb8888);
            // right and bottom are exclusive: columns 4 to 6 at 9 dots a cell give x 36, width 18.
            changed.push_back(SDL_Rect{cells.left * cellWidth, cells.top * cellHeight,
                                       (cells.right - cells.left) * cellWidth,
                                       (cells.bottom - cells.top) * cellHeight});
        }
    }
    window_.show(pixels_.data(), size, changed, wholeWindow || !drawnOnce_);
    // Must follow the comparison above, and must match pixels_, since the next partial draw
    // changes only the cells that differ from drawn_.
    drawn_ = frame_;
    dirty_ = false;
    drawnOnce_ = true;
    drawnRefresh_ = refresh;
}
