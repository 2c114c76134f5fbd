// The window machine: the emulated PC in a desktop window, through SDL2.
// The clock is real time; the window is the monitor (sdl_window.h), drawn by
// the VGA display at the card's 70 Hz (window_presenter.h); the keyboard is
// a PC keyboard, and the desktop's pointer over the picture is the PC's
// mouse, as a tablet is, never held in the window (window_input.h). The
// back end ties them: events waited for between refreshes and timer ticks,
// and the end of the run.
#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>

#include <unistd.h>

#include "platform/host/real_time_clock.h"
#include "platform/pc/backend.h"
#include "platform/pc/driver_position.h"
#include "platform/pc/machine.h"
#include "platform/pc/process_arguments.h"
#include "platform/pc/time_units.h"
#include "platform/window/display_loss.h"
#include "platform/window/sdl_window.h"
#include "platform/window/window_input.h"
#include "platform/window/window_options.h"
#include "platform/window/window_presenter.h"

namespace {

// At safe points the window's events are read at most this often (a
// program that polls for keys waits between its looks, and the waits read
// them at once).
constexpr std::uint64_t pumpIntervalNs = 4 * nsPerMs;
// The longest one wait for events lasts, so that a display gone while
// nothing was due is noticed within a second.
constexpr std::uint64_t longestWaitNs = 250 * nsPerMs;
// Once the display is gone the machine is on its way out: its waits rest
// this long at most, with no window to look at.
constexpr std::uint64_t restWithoutDisplayNs = 10 * nsPerMs;
constexpr int breakStatus = 130;
constexpr int displayLostStatus = 1;
constexpr int usageStatus = 2;
constexpr char endedTitle[] = "zorvapp: ended (a key or closing the window closes it)";

// The command line, answered before anything else: --version and --help
// (or a bad argument) end the program here.
WindowOptions readOptions() {
    std::string error;
    bool help = false;
    bool version = false;
    const WindowOptions options = parseWindowOptions(processArguments(), error, help, version);
    if (version && !help && error.empty()) {
        std::printf("zorvapp-window %s\n", programVersion());
        std::fflush(nullptr);
        _exit(0);
    }
    if (help || !error.empty()) {
        if (!error.empty()) {
            std::fprintf(stderr, "zorvapp-window: %s\n\n", error.c_str());
        }
        std::fputs(windowUsage, help && error.empty() ? stdout : stderr);
        std::fflush(nullptr);
        // Static objects are half built: nothing of them may run.
        _exit(error.empty() ? 0 : usageStatus);
    }
    return options;
}

class WindowBackend final : public Backend {
  public:
    WindowBackend() : window_(readOptions()) {}

    std::uint64_t now() override { return clock_.now(); }

    void spend(std::uint64_t ns) override {
        if (clock_.owe(ns) >= RealTimeClock::spendChunkNs) {
            clock_.pay();
        }
    }

    // One sleep in SDL a wakeup, until the deadline, the next picture or an
    // event. A deadline that comes within a display interval is run ahead
    // to (owed, as port time is), so a field's spinner with its three short
    // waits a frame costs one wakeup a frame.
    void wait(std::uint64_t deadline) override {
        for (;;) {
            if (noteDisplayLost()) {
                restWithoutDisplay(deadline);
                return;
            }
            if ((!input_.empty() && machine().acceptsInput()) || breakRequested_) {
                inputArrived_ = true;
                return;
            }
            presenter_.drawIfDue();
            if (now() >= deadline || runAheadTo(deadline)) {
                return;
            }
            waitForEvent(clock_.realTimeUntil(std::min(deadline, presenter_.nextDrawTime())));
        }
    }

    // Rests until input (or a blink phase) rather than waking for a tick
    // that does nothing.
    void waitIdle(std::uint64_t tick) override { wait(machine().idleWaitEnd(tick)); }

    bool takeInput(HostInput& input) override {
        if (real_time::monotonicNs() - lastPumpNs_ >= pumpIntervalNs) {
            pumpEvents();
        }
        presenter_.drawIfDue();
        if (!input_.take(input)) {
            return false;
        }
        if (input.kind != HostInput::Kind::ShiftFlags) {
            presenter_.noteInput();
        }
        return true;
    }

    void present(const Frame& frame) override { presenter_.present(frame); }

    // The PC's standard output is its screen, the window, wherever the
    // process's own goes (a launcher's log, a pipe): a window has no shell
    // to redirect it.
    bool stdoutIsConsole() override { return true; }
    void writeRedirectedStdout(const char*, std::size_t) override {}

    // The window machine has no speaker.
    void bell() override {}

    // Closing the window, Ctrl+Break and Ctrl+C end the run as Ctrl+Break
    // does: through the normal exit, the answers on disk.
    // A display gone ends the run the same way, with status 1; a close
    // taken before it went is still a close.
    void atSafePoint() override {
        if (breakRequested_) {
            machine().requestExit(breakStatus);
        }
        if (noteDisplayLost()) {
            machine().requestExit(displayLostStatus);
        }
    }

    void configure(MachineConfig& config) override {
        if (!window_.isOpen() && !displayLost_) {
            window_.open();
        }
        input_.setMouse(config.mouseDriverLoaded);
    }

    void shutdown() override {
        if (noteDisplayLost()) {
            return;
        }
        holdLastPicture();
        window_.close();
    }

  private:
    // After a run that ended by itself, the last picture (the closing screen
    // and its instructions) stays, as it stays on a PC's monitor once the
    // program is back in DOS, until a key or closing the window. The file is
    // on disk by now. A run broken off by closing the window just ends.
    void holdLastPicture() {
        if (!window_.isOpen() || breakRequested_) {
            return;
        }
        window_.setTitle(endedTitle);
        input_.setMouse(false);
        window_.showPointer(true);
        // Keys typed ahead of the end are not an answer to it.
        SDL_PumpEvents();
        SDL_FlushEvent(SDL_KEYDOWN);
        ended_ = true;
        presenter_.redrawWindow();
        while (!breakRequested_ && !leave_ && !noteDisplayLost()) {
            presenter_.drawIfDue();
            waitForEvent(
                std::max<std::uint64_t>(clock_.realTimeUntil(presenter_.nextDrawTime()), 1));
        }
    }

    // Sleeps in SDL until an event or `ns` has passed (at most
    // longestWaitNs), then takes whatever else has come with it.
    void waitForEvent(std::uint64_t ns) {
        ns = std::min(ns, longestWaitNs);
        SDL_Event event;
        const int got =
            SDL_WaitEventTimeout(&event, static_cast<int>((ns + nsPerMs - 1) / nsPerMs));
        lastPumpNs_ = real_time::monotonicNs();
        if (got == 1) {
            handle(event);
            pumpEvents();
        }
        followPointerOverNewLayout();
    }

    // One look at the display for all that has come (SDL_PollEvent would
    // look again for each event).
    void pumpEvents() {
        lastPumpNs_ = real_time::monotonicNs();
        if (noteDisplayLost()) {
            return;
        }
        SDL_PumpEvents();
        SDL_Event event;
        while (!noteDisplayLost() &&
               SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1) {
            handle(event);
        }
        followPointerOverNewLayout();
    }

    // The picture moved under a pointer that stayed (a new window size, full
    // screen, the first picture): no motion tells of it.
    void followPointerOverNewLayout() {
        if (!noteDisplayLost() && window_.laidOutAnew()) {
            pointerMoved(window_.pointerNow());
        }
    }

    // Whether the display is gone; the first time, the window is let go
    // without a word to SDL.
    bool noteDisplayLost() {
        if (!displayLost_ && display_loss::happened()) {
            displayLost_ = true;
            window_.displayLost();
        }
        return displayLost_;
    }

    // After input the machine may run a further interval ahead: the wait
    // it came in (a spinner's short wait begun ahead of real time) ends at
    // once, so the key's echo is not held back by it.
    bool runAheadTo(std::uint64_t deadline) {
        const std::uint64_t ahead = (inputArrived_ ? 2 : 1) * Machine::displayIntervalNs;
        if (deadline == UINT64_MAX || clock_.realAt(deadline) > real_time::monotonicNs() + ahead) {
            return false;
        }
        inputArrived_ = false;
        clock_.oweUntil(deadline);
        return true;
    }

    // The machine's wait with no display: time passes, nothing comes.
    void restWithoutDisplay(std::uint64_t deadline) {
        const std::uint64_t t = now();
        if (t < deadline) {
            real_time::sleepUntil(real_time::monotonicNs() +
                                  std::min(deadline - t, restWithoutDisplayNs));
        }
    }

    void handle(const SDL_Event& e) {
        switch (e.type) {
        case SDL_QUIT:
            breakRequested_ = true;
            break;
        case SDL_WINDOWEVENT:
            window_.placeAgainIfFramedLate();
            if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
                breakRequested_ = true;
            } else if (e.window.event == SDL_WINDOWEVENT_ENTER) {
                // SDL drops the motion that comes with entering.
                pointerMoved(window_.pointerNow());
            } else if (e.window.event == SDL_WINDOWEVENT_EXPOSED ||
                       e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                presenter_.redrawWindow();
            }
            break;
        case SDL_KEYDOWN:
            keyDown(e.key.keysym);
            break;
        case SDL_KEYUP:
            input_.keyUp(e.key.keysym);
            break;
        case SDL_MOUSEMOTION:
            pointerMoved(window_.pointerAt(e.motion.x, e.motion.y));
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            pointerButton(e.button);
            break;
        case SDL_SYSWMEVENT:
            display_loss::noteSystemEvent(e);
            break;
        default:
            break;
        }
    }

    // Over the picture the PC's mouse follows the desktop's pointer, which
    // is hidden there while the PC has a mouse; off it the PC's mouse stays
    // where the pointer left, but for a drag, which goes on along the edge.
    void pointerMoved(const PointerOnPicture& at) {
        window_.showPointer(!(at.inside && input_.mouse()));
        if (at.inside || input_.buttonsDown()) {
            input_.mouseMoveTo(driverPositionOf(at));
        }
    }

    // A press off the picture is nobody's; a release always counts, so that
    // no button stays down.
    void pointerButton(const SDL_MouseButtonEvent& b) {
        const PointerOnPicture at = window_.pointerAt(b.x, b.y);
        if (b.type == SDL_MOUSEBUTTONDOWN && !at.inside) {
            return;
        }
        if (at.inside) {
            input_.mouseMoveTo(driverPositionOf(at));
        }
        input_.mouseButton(b, input_.mousePosition());
    }

    DriverPosition driverPositionOf(const PointerOnPicture& at) const {
        const DisplaySize picture = window_.pictureSize();
        return driverPosition(presenter_.videoMode(), picture.width, picture.height, at.dotX,
                              at.dotY);
    }

    void keyDown(const SDL_Keysym& k) {
        if (ended_) {
            // Shift, Ctrl, Alt and the like alone (Alt+Tab away) are no key.
            leave_ = leave_ || k.scancode < SDL_SCANCODE_LCTRL || k.scancode > SDL_SCANCODE_RGUI;
            return;
        }
        switch (input_.keyDown(k)) {
        case WindowInput::KeyAction::ToggleFullScreen:
            window_.toggleFullScreen();
            presenter_.redrawWindow();
            break;
        case WindowInput::KeyAction::Break:
            breakRequested_ = true;
            break;
        case WindowInput::KeyAction::None:
            break;
        }
    }

    RealTimeClock clock_;
    SdlWindow window_;
    WindowPresenter presenter_{window_, clock_};
    WindowInput input_;
    std::uint64_t lastPumpNs_ = 0;
    bool breakRequested_ = false;
    bool inputArrived_ = false; // a wait ended for input since the last run ahead
    bool displayLost_ = false;
    bool ended_ = false; // the run is over, its last picture held
    bool leave_ = false; // a key was pressed on the held picture
};

} // namespace

Backend& backend() {
    static WindowBackend* const instance = new WindowBackend();
    return *instance;
}
