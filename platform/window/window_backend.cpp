// The window machine: the emulated PC in a desktop window, through SDL2.
// The clock is real time; the window is the monitor (sdl_window.h), drawn by
// the VGA display at the card's 70 Hz (window_presenter.h); the keyboard is
// a PC keyboard and the mouse a PS/2 mouse giving motion in mickeys
// (window_input.h). The back end ties them: events waited for between
// refreshes and timer ticks, and the end of the run.
#include <SDL.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/host/real_time_clock.h"
#include "platform/pc/backend.h"
#include "platform/pc/machine.h"
#include "platform/pc/process_arguments.h"
#include "platform/window/sdl_window.h"
#include "platform/window/window_input.h"
#include "platform/window/window_options.h"
#include "platform/window/window_presenter.h"

namespace {

using real_time::nsPerMs;

// At safe points the window's events are read at most this often.
constexpr std::uint64_t pumpIntervalNs = 500'000;
constexpr int breakStatus = 130;
constexpr int usageStatus = 2;
constexpr char endedTitle[] = "zorvapp: ended (a key or closing the window closes it)";

// Standard output is the window's console unless the shell sent it to a
// file or a pipe.
bool stdoutRedirected() {
    struct stat out {};
    return fstat(STDOUT_FILENO, &out) == 0 && (S_ISREG(out.st_mode) || S_ISFIFO(out.st_mode));
}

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
    WindowBackend() : window_(readOptions()), console_(!stdoutRedirected()) {}

    std::uint64_t now() override { return clock_.now(); }

    void spend(std::uint64_t ns) override {
        if (clock_.owe(ns) >= RealTimeClock::spendChunkNs) {
            clock_.pay();
        }
    }

    void wait(std::uint64_t deadline) override {
        for (;;) {
            pumpEvents();
            if ((!input_.empty() && machine().acceptsInput()) || breakRequested_) {
                return;
            }
            presenter_.drawIfDue();
            const std::uint64_t t = now();
            if (t >= deadline) {
                return;
            }
            waitForEvent(std::min(deadline, presenter_.nextDrawTime()) - t);
        }
    }

    bool takeInput(HostInput& input) override {
        if (real_time::monotonicNs() - lastPumpNs_ >= pumpIntervalNs) {
            pumpEvents();
        }
        presenter_.drawIfDue();
        return input_.take(input);
    }

    void present(const Frame& frame) override { presenter_.present(frame); }

    bool stdoutIsConsole() override { return console_; }

    void writeRedirectedStdout(const char* bytes, std::size_t count) override {
        while (count > 0) {
            const ssize_t n = ::write(STDOUT_FILENO, bytes, count);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                return;
            }
            bytes += n;
            count -= static_cast<std::size_t>(n);
        }
    }

    // The window machine has no speaker.
    void bell() override {}

    // Closing the window, Ctrl+Break and Ctrl+C end the run as Ctrl+Break
    // does: through the normal exit, the answers on disk.
    void atSafePoint() override {
        if (breakRequested_) {
            machine().requestExit(breakStatus);
        }
    }

    void configure(MachineConfig& config) override {
        if (!window_.isOpen()) {
            window_.open();
        }
        input_.setMouse(config.mouseDriverLoaded);
        window_.grabMouse(input_.mouse());
    }

    void shutdown() override {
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
        window_.grabMouse(false);
        // Keys typed ahead of the end are not an answer to it.
        SDL_PumpEvents();
        SDL_FlushEvent(SDL_KEYDOWN);
        ended_ = true;
        presenter_.drawIfDue(true);
        while (!breakRequested_ && !leave_) {
            presenter_.drawIfDue();
            const std::uint64_t next = presenter_.nextDrawTime();
            const std::uint64_t t = now();
            waitForEvent(next == UINT64_MAX ? UINT64_MAX : next > t ? next - t : 1);
        }
    }

    void waitForEvent(std::uint64_t ns) {
        if (ns == 0) {
            return;
        }
        SDL_Event event;
        const int got =
            ns >= static_cast<std::uint64_t>(INT32_MAX) * nsPerMs
                ? SDL_WaitEvent(&event)
                : SDL_WaitEventTimeout(&event, static_cast<int>((ns + nsPerMs - 1) / nsPerMs));
        if (got == 1) {
            handle(event);
        }
        pumpEvents();
    }

    void pumpEvents() {
        lastPumpNs_ = real_time::monotonicNs();
        SDL_Event event;
        while (SDL_PollEvent(&event) == 1) {
            handle(event);
        }
    }

    void handle(const SDL_Event& e) {
        switch (e.type) {
        case SDL_QUIT:
            breakRequested_ = true;
            break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
                breakRequested_ = true;
            } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
                window_.grabMouse(input_.mouse());
            } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                window_.grabMouse(false);
            } else if (e.window.event == SDL_WINDOWEVENT_EXPOSED ||
                       e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                presenter_.drawIfDue(true);
            }
            break;
        case SDL_KEYDOWN:
            keyDown(e.key.keysym);
            break;
        case SDL_KEYUP:
            input_.keyUp(e.key.keysym);
            break;
        case SDL_MOUSEMOTION:
            input_.mouseMotion(e.motion.xrel, e.motion.yrel);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            input_.mouseButton(e.button);
            break;
        default:
            break;
        }
    }

    void keyDown(const SDL_Keysym& k) {
        if (ended_) {
            // Shift, Ctrl, Alt and the like alone (Alt+Tab away) are no key.
            leave_ = leave_ || k.scancode < SDL_SCANCODE_LCTRL || k.scancode > SDL_SCANCODE_RGUI;
            return;
        }
        switch (input_.keyDown(k)) {
        case WindowInput::KeyAction::ToggleFullScreen: {
            const DisplaySize size = presenter_.size();
            window_.toggleFullScreen(presenter_.haveFrame() ? &size : nullptr);
            presenter_.drawIfDue(true);
            break;
        }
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
    bool console_ = true;
    bool breakRequested_ = false;
    bool ended_ = false; // the run is over, its last picture held
    bool leave_ = false; // a key was pressed on the held picture
};

} // namespace

Backend& backend() {
    static WindowBackend* const instance = new WindowBackend();
    return *instance;
}
