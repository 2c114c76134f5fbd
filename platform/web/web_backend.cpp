// The web machine: the emulated PC in a browser page. The clock is the
// page's real time, input is the page's keyboard and pointer events, and each
// presented frame is drawn by the VGA display into the page's canvas.
//
// The program runs unchanged: its blocking waits end in rest(), which
// suspends the WebAssembly stack (Asyncify) and gives the browser its event
// loop until the deadline or the next input; then the program carries on
// where it stopped. Only waits rest, so the machine's safe points are where
// the page's events are taken.
#include <emscripten.h>

#include <cmath>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/display/picture_changes.h"
#include "platform/display/vga_display.h"
#include "platform/host/real_time_clock.h"
#include "platform/pc/backend.h"
#include "platform/pc/machine.h"
#include "platform/pc/time_units.h"
#include "platform/terminal/cp437.h"
#include "platform/web/browser_input.h"

// Rests until `ms` has passed (negative: no limit) or, with `wakeOnInput`,
// until input has arrived (page_imports.js).
// With `forFrame` the rest is for a frame held for the display's beat: it
// ends with the page's next animation frame, if that comes first.
extern "C" void pageRest(double ms, int wakeOnInput, int forFrame);

namespace {

// Port time owed is paid off (by resting) once this much has gathered, not
// at the clock's spend chunk: a rest gives the page its turn, which costs
// more than a sleep, so it comes about once a display interval during a
// palette fade, and the fade keeps its pace.
constexpr std::uint64_t restChunkNs = 16 * nsPerMs;
// How far a run ahead (below) may take the machine's time past real time:
// two display intervals after input, one otherwise. Port time is owed on
// top of that lead before it is rested off.
constexpr std::uint64_t longestLeadNs = 2 * Machine::displayIntervalNs;

// Nanoseconds as the page's milliseconds.
double msOf(std::uint64_t ns) {
    return static_cast<double>(ns) / static_cast<double>(nsPerMs);
}

// What the page's event queue hands over (page.js, takeEvent).
enum class PageEvent : int {
    None = 0,
    KeyDown = 1,
    KeyUp = 2,
    Pointer = 3, // moved or buttons changed, over the picture
    Blur = 4,    // the page lost the keyboard: every key is up
    Leave = 5,   // the "leave" control
};
enum Modifier : int {
    ModShift = 0x01,
    ModCtrl = 0x02,
    ModAlt = 0x04,
    ModAltGraph = 0x08,
    ModCapsLock = 0x10,
    ModNumLock = 0x20,
    ModScrollLock = 0x40,
};
constexpr int textBytes = 32;
// A text cell's dots on the picture.
constexpr int cellWidth = textDisplaySize.width / TextScreen::columns;
constexpr int cellHeight = textDisplaySize.height / TextScreen::rows;
struct PageEventFields {
    int kind, modifiers, x, y, buttons;
};

EM_JS(int, pageTakeEvent, (PageEventFields * fields, char* code, char* key, int size), {
    const e = Module.page.takeEvent();
    if (!e) {
        return 0;
    }
    HEAP32[(fields >> 2) + 0] = e.kind;
    HEAP32[(fields >> 2) + 1] = e.modifiers | 0;
    HEAP32[(fields >> 2) + 2] = e.x | 0;
    HEAP32[(fields >> 2) + 3] = e.y | 0;
    HEAP32[(fields >> 2) + 4] = e.buttons | 0;
    stringToUTF8(e.code || "", code, size);
    stringToUTF8(e.key || "", key, size);
    return 1;
});

// The page writes how many events it holds at `count` whenever that changes.
EM_JS(void, pageCountQueuedAt, (volatile std::int32_t * count),
      { Module.page.countQueuedAt(count); });

// The picture in `rgba` (width x height), of which the rectangle at (x, y)
// of w x h pixels is new.
EM_JS(void, pageShow,
      (const std::uint32_t* rgba, int width, int height, int x, int y, int w, int h),
      { Module.page.show(rgba, width, height, x, y, w, h); });

// The last picture's blink phases, for the page to go on showing after the
// program has ended (the closing screen's cursor).
EM_JS(void, pageKeepPhase, (const std::uint32_t* rgba, int width, int height),
      { Module.page.keepPhase(HEAPU8.slice(rgba, rgba + width * height * 4), width, height); });

// The frame's text for the page's text mirror: the cells (character, then
// attribute) and the console cursor, 1-based; in graphics mode no cells.
EM_JS(void, pageScreenText, (const std::uint8_t* cells, int count, int cursorColumn, int cursorRow),
      { Module.page.screenText(HEAPU8.subarray(cells, cells + count), cursorColumn, cursorRow); });

// The glyph of each of the 256 bytes, as UTF-8, one code point each: how the
// page reads the cells and which typed characters the PC can take.
EM_JS(void, pageCodePage, (const char* glyphs), { Module.page.codePage(UTF8ToString(glyphs)); });

EM_JS(void, pageBell, (), { Module.page.bell(); });

EM_JS(double, pageTimeOfDay, (), {
    const d = new Date();
    return d.getHours() * 3600 + d.getMinutes() * 60 + d.getSeconds() + d.getMilliseconds() / 1000;
});

class WebBackend final : public Backend {
  public:
    WebBackend() {
        std::string glyphs;
        for (int byte = 0; byte < 256; ++byte) {
            glyphs += cp437::toUtf8(static_cast<std::uint8_t>(byte));
        }
        pageCodePage(glyphs.c_str());
        pageCountQueuedAt(&pageQueued_);
    }

    // Port time not yet rested off already counts: the clock never lags the
    // work the machine has done. The real time is read once a wake of the
    // page (at the end of each rest) and held until the next rest: the
    // machine's work in one turn of the page is done in no time, as it runs
    // ahead of real time anyway, and the clock is not read a dozen times.
    std::uint64_t now() override { return clock_.now(); }

    void spend(std::uint64_t ns) override {
        // Paid in full, whatever arrives meanwhile: the machine may be
        // unable to take input here (at interrupt time, or masked).
        if (const std::uint64_t owed = clock_.owe(ns); owed >= restChunkNs + longestLeadNs) {
            rest(msOf(owed), false);
        }
    }

    void wait(std::uint64_t deadline) override {
        while (pending_.empty() && pageQueued_ == 0) {
            if (deadline == UINT64_MAX) {
                rest(-1);
                continue;
            }
            if (now() >= deadline || runAheadTo(deadline)) {
                return;
            }
            // The clock may be ahead of real time (time owed): the deadline
            // comes when real time reaches it.
            rest(msOf(clock_.realTimeUntil(deadline)));
        }
        inputArrived_ = true;
    }

    // The page rests until input (or the next blink phase) instead of waking
    // 18 times a second for a tick that does nothing.
    void waitIdle(std::uint64_t tick) override { wait(machine().idleWaitEnd(tick)); }

    bool takeInput(HostInput& input) override {
        while (pending_.empty() && takePageEvent()) {
        }
        if (pending_.empty()) {
            return false;
        }
        input = pending_.front();
        pending_.pop_front();
        return true;
    }

    // A frame is drawn at once when the display's beat allows (the first
    // after a quiet spell, or an interval after the last); sooner, it is held
    // for the next slot, and a later frame takes its place. An answer to
    // input is drawn at once.
    void present(const Frame& frame) override {
        const bool newText = !drawnOnce_ || textChanged(frame);
        shown_ = frame;
        blinks_ = blinks(frame);
        held_ = true;
        if (!drawnOnce_ || clock_.realNow() >= nextSlotNs_) {
            drawHeld();
        }
        if (newText) {
            const bool text = frame.videoMode == TextMode80x25;
            pageScreenText(frame.cells.data(), text ? static_cast<int>(frame.cells.size()) : 0,
                           frame.cursorColumn, frame.cursorRow);
        }
    }

    void answerInput() override { drawHeld(); }

    // The program's standard output is the page's console, as DOS's is.
    bool stdoutIsConsole() override { return true; }
    void writeRedirectedStdout(const char*, std::size_t) override {}
    void bell() override { pageBell(); }
    double startTimeOfDay() override { return pageTimeOfDay(); }

    // The page keeps showing the last picture; when something in it blinks,
    // each of the phases of one whole blink cycle.
    void shutdown() override {
        drawHeld();
        if (!blinks_) {
            return;
        }
        for (std::uint64_t refresh = 0; refresh < characterBlinkRefreshes * 2;
             refresh += cursorBlinkRefreshes) {
            render(refresh);
            pageKeepPhase(pixels_.data(), size_.width, size_.height);
        }
    }

  private:
    // What the machine does before the next frame is drawn cannot be seen: a
    // short wait (the field editors' key test between spinner steps) is taken
    // as time owed, and the machine goes on at once, no more than a display
    // interval ahead of real time. It rests once an interval instead of once
    // a wait, and the frame then shows the machine as far as it has run.
    // After input, one interval further, so that the program takes the input
    // at once and its echo is drawn in the same turn of the page.
    bool runAheadTo(std::uint64_t deadline) {
        const std::uint64_t ahead = inputArrived_ ? longestLeadNs : Machine::displayIntervalNs;
        if (clock_.realAt(deadline) > clock_.realNow() + ahead) {
            return false;
        }
        inputArrived_ = false;
        clock_.oweUntil(deadline);
        return true;
    }

    // Whether the page's text mirror has anything new in `frame` against the
    // frame shown: another mode, the cursor moved, or a cell changed other
    // than the character under the cursor, where a field's spinner turns
    // (the mirror shows the field's dot there). Only the rows the machine
    // says may have changed since the frame shown are looked at: with the
    // spinner turning, that is the spinner's row alone.
    bool textChanged(const Frame& frame) const {
        if (frame.videoMode != shown_.videoMode || frame.cursorColumn != shown_.cursorColumn ||
            frame.cursorRow != shown_.cursorRow) {
            return true;
        }
        const int column = frame.cursorColumn - 1;
        const int row = frame.cursorRow - 1;
        const bool onScreen =
            column >= 0 && column < TextScreen::columns && row >= 0 && row < TextScreen::rows;
        const std::size_t spinner =
            onScreen ? static_cast<std::size_t>(row * TextScreen::columns + column) * bytesPerCell
                     : frame.cells.size();
        constexpr std::size_t rowBytes = TextScreen::columns * bytesPerCell;
        for (int r = 1; r <= TextScreen::rows; ++r) {
            if ((frame.rowsChanged & TextScreen::rowBit(r)) == 0) {
                continue;
            }
            const std::size_t first = static_cast<std::size_t>(r - 1) * rowBytes;
            for (std::size_t i = first; i < first + rowBytes; ++i) {
                if (frame.cells[i] != shown_.cells[i] && i != spinner) {
                    return true;
                }
            }
        }
        return false;
    }

    // Whether the picture changes with the blink phases alone: the hardware
    // cursor shown in text mode, or a cell with the blink bit.
    static bool blinks(const Frame& frame) {
        if (frame.videoMode != TextMode80x25) {
            return false;
        }
        if (frame.cursorVisible) {
            return true;
        }
        for (std::size_t i = 1; frame.blinkEnabled && i < frame.cells.size(); i += 2) {
            if (TextAttribute{frame.cells[i]}.blinkBitSet()) {
                return true;
            }
        }
        return false;
    }

    void render(std::uint64_t refresh) {
        size_ = displaySize(shown_);
        pixels_.resize(static_cast<std::size_t>(size_.width) * size_.height);
        drawFrame(shown_, refresh, pixels_.data(), PixelFormat::Rgba8888);
    }

    void drawHeld() {
        if (held_) {
            draw(refreshAt(now()));
        }
    }

    // Draws what changed since the picture last drawn, and shows it; nothing
    // when nothing did. The page keeps the rest of the picture.
    void draw(std::uint64_t refresh) {
        held_ = false;
        drawnPhase_ = refresh / cursorBlinkRefreshes;
        ChangedArea area{true, true, {}};
        if (drawnOnce_) {
            area = changedArea(drawn_, drawnRefresh_, shown_, refresh);
            if (area.whole && shown_.videoMode != TextMode80x25 && shown_ == drawn_) {
                area.any = false; // mode 10h: the same planes and cursor
            }
        }
        if (!area.any) {
            return;
        }
        if (area.whole) {
            render(refresh);
            pageShow(pixels_.data(), size_.width, size_.height, 0, 0, size_.width, size_.height);
        } else {
            const CellRect& c = area.cells;
            drawFrameCells(shown_, refresh, pixels_.data(), c, PixelFormat::Rgba8888);
            pageShow(pixels_.data(), size_.width, size_.height, c.left * cellWidth,
                     c.top * cellHeight, (c.right - c.left) * cellWidth,
                     (c.bottom - c.top) * cellHeight);
        }
        // Frames that follow each other keep the display's beat; any other
        // (the first after a quiet spell, an answer to input) starts it again.
        const std::uint64_t real = clock_.realNow();
        const bool inSlot =
            drawnOnce_ && real >= nextSlotNs_ && real < nextSlotNs_ + Machine::displayIntervalNs;
        nextSlotNs_ = (inSlot ? nextSlotNs_ : real) + Machine::displayIntervalNs;
        drawn_ = shown_;
        drawnRefresh_ = refresh;
        drawnOnce_ = true;
    }

    // Gives the page its turn for `ms` (negative: no limit), or less: up to
    // the next input when `wakeOnInput`, up to the slot of a frame held (the
    // page's next animation frame), and, while the picture blinks, up to its
    // next blink phase; those are then drawn. A short rest for time alone
    // (the key test between spinner steps, the machine ahead of real time by
    // more than its lead) ends with the next animation frame too: the
    // machine runs ahead again from there, and the frames it makes keep the
    // display's beat. Were it timed, each of its wakes would take a frame at
    // once, and the page would go on waking by timer, a frame at each, out of
    // step with the display.
    void rest(double ms, bool wakeOnInput = true) {
        // (A rest to a blink phase alone is timed: it comes a few times a
        // second, and the phase is drawn when its time comes.)
        bool forFrame = wakeOnInput && ms >= 0 && ms <= msOf(longestLeadNs);
        if (held_) {
            const std::uint64_t real = clock_.realNow();
            const double slotMs = nextSlotNs_ > real ? msOf(nextSlotNs_ - real) : 0;
            if (ms < 0 || slotMs <= ms) {
                // A hidden page gets no animation frames: an interval after
                // the slot, the frame is drawn by the time.
                ms = slotMs + msOf(Machine::displayIntervalNs);
                forFrame = true;
            }
        }
        if (blinks_) {
            const std::uint64_t nextPhase = (drawnPhase_ + 1) * cursorBlinkRefreshes;
            const double phaseMs =
                static_cast<double>(nextPhase) * 1000.0 / refreshHz - msOf(now());
            if (ms < 0 || phaseMs < ms) {
                ms = phaseMs > 0 ? phaseMs : 0;
            }
        }
        clock_.letGoOfReal();
        pageRest(ms, wakeOnInput ? 1 : 0, forFrame ? 1 : 0);
        clock_.holdReal(real_time::monotonicNs());
        // The page's animation frame is the display's beat.
        if (held_ && (forFrame || clock_.realNow() >= nextSlotNs_)) {
            drawHeld();
        }
        if (blinks_ && refreshAt(now()) / cursorBlinkRefreshes != drawnPhase_) {
            draw(refreshAt(now()));
        }
    }

    // One event from the page, turned into what the machine takes; false
    // when the page has none.
    bool takePageEvent() {
        if (pageQueued_ == 0) {
            return false;
        }
        PageEventFields e{};
        char code[textBytes] = {};
        char key[textBytes] = {};
        if (!pageTakeEvent(&e, code, key, textBytes)) {
            return false;
        }
        const ShiftState::Locks locks{(e.modifiers & ModScrollLock) != 0,
                                      (e.modifiers & ModNumLock) != 0,
                                      (e.modifiers & ModCapsLock) != 0};
        switch (static_cast<PageEvent>(e.kind)) {
        case PageEvent::KeyDown: {
            if (shift_.keyDown(code, locks)) {
                pushShiftFlags();
            }
            const BrowserKey k{code,
                               key,
                               (e.modifiers & ModShift) != 0,
                               (e.modifiers & ModCtrl) != 0,
                               (e.modifiers & ModAlt) != 0,
                               (e.modifiers & ModAltGraph) != 0};
            if (const std::optional<PcKeystroke> stroke = pcKeystroke(k)) {
                HostInput in;
                in.kind = HostInput::Kind::Key;
                in.ascii = stroke->ascii;
                in.scan = stroke->scan;
                pending_.push_back(in);
            }
            break;
        }
        case PageEvent::KeyUp:
            if (shift_.keyUp(code, locks)) {
                pushShiftFlags();
            }
            break;
        case PageEvent::Blur:
            if (shift_.releaseAll()) {
                pushShiftFlags();
            }
            break;
        case PageEvent::Pointer: {
            const DriverPoint p = driverPoint(shown_.videoMode, e.x, e.y);
            HostInput in;
            in.x = p.x;
            in.y = p.y;
            if (e.buttons != buttons_) {
                buttons_ = e.buttons;
                in.kind = HostInput::Kind::MouseButtons;
                in.value = static_cast<std::uint8_t>(e.buttons);
            } else {
                in.kind = HostInput::Kind::MouseMove;
            }
            pending_.push_back(in);
            break;
        }
        case PageEvent::Leave: {
            HostInput in;
            in.kind = HostInput::Kind::Break;
            pending_.push_back(in);
            break;
        }
        case PageEvent::None:
            break;
        }
        return true;
    }

    void pushShiftFlags() {
        HostInput in;
        in.kind = HostInput::Kind::ShiftFlags;
        in.value = shift_.flags();
        pending_.push_back(in);
    }

    RealTimeClock clock_;
    // The events the page holds, written by the page: the machine's safe
    // points look here rather than call out to the page each time.
    volatile std::int32_t pageQueued_ = 0;
    std::deque<HostInput> pending_;
    ShiftState shift_;
    int buttons_ = 0;
    Frame shown_{};
    // The picture in pixels_ and the page: its frame and refresh.
    Frame drawn_{};
    std::uint64_t drawnRefresh_ = 0;
    bool drawnOnce_ = false;
    bool held_ = false;            // shown_ is newer than the picture drawn
    std::uint64_t nextSlotNs_ = 0; // real time the next frame may be drawn
    bool blinks_ = false;
    bool inputArrived_ = false; // the last wait ended for input
    std::uint64_t drawnPhase_ = 0;
    DisplaySize size_{};
    std::vector<std::uint32_t> pixels_;
};

} // namespace

Backend& backend() {
    // Never destroyed: static destructors that run after ours still reach
    // the machine, and through it this back end.
    static WebBackend* const instance = new WebBackend();
    return *instance;
}
