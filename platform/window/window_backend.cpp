// The window machine: the emulated PC in a desktop window, through SDL2.
// The clock is real time; the window is the monitor, drawn by the VGA
// display at the card's 70 Hz; the keyboard is a PC keyboard and the mouse a
// PS/2 mouse giving motion in mickeys.
#include <SDL.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "platform/bios.h"
#include "platform/display/vga_display.h"
#include "platform/pc/backend.h"
#include "platform/pc/machine.h"
#include "platform/pc/process_arguments.h"
#include "platform/window/pc_keyboard.h"
#include "platform/window/window_options.h"

namespace {

constexpr std::uint64_t nsPerMs = 1'000'000;
constexpr std::uint64_t nsPerSecond = 1'000'000'000;
// Port-access time is slept off once this much is owed (as on the terminal).
constexpr std::uint64_t spendChunkNs = 2 * nsPerMs;
// At safe points the window's events are read at most this often.
constexpr std::uint64_t pumpIntervalNs = 500'000;
constexpr int breakStatus = 130;
constexpr int usageStatus = 2;
constexpr char windowTitle[] = "zorvapp";
constexpr char endedTitle[] = "zorvapp: ended (a key or closing the window closes it)";

std::uint64_t monotonicNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::uint64_t>(ts.tv_sec) * nsPerSecond +
           static_cast<std::uint64_t>(ts.tv_nsec);
}

// The machine time at which the card starts refresh `n`.
std::uint64_t refreshTime(std::uint64_t n) {
    return (n * nsPerSecond + refreshHz - 1) / refreshHz;
}

// What the picture's blinking shows at refresh `n`: the cursor's phase and
// the characters' phase.
unsigned blinkPhases(std::uint64_t n) {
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
    for (std::size_t i = 1; i < frame.cells.size(); i += 2) {
        if (frame.cells[i] & attributeBlinkBit) {
            return true;
        }
    }
    return false;
}

// Standard output is the window's console unless the shell sent it to a
// file or a pipe.
bool stdoutRedirected() {
    struct stat out {};
    return fstat(STDOUT_FILENO, &out) == 0 && (S_ISREG(out.st_mode) || S_ISFIFO(out.st_mode));
}

class WindowBackend final : public Backend {
  public:
    WindowBackend() {
        std::string error;
        bool help = false;
        bool version = false;
        options_ = parseWindowOptions(processArguments(), error, help, version);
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
        startNs_ = monotonicNs();
        payUntilNs_ = startNs_;
        fullScreen_ = options_.fullScreen;
        console_ = !stdoutRedirected();
    }

    std::uint64_t now() override {
        const std::uint64_t real = monotonicNs();
        return (payUntilNs_ > real ? payUntilNs_ : real) - startNs_;
    }

    void spend(std::uint64_t ns) override {
        const std::uint64_t real = monotonicNs();
        payUntilNs_ = std::max(payUntilNs_, real) + ns;
        if (payUntilNs_ - real >= spendChunkNs) {
            timespec until{};
            until.tv_sec = static_cast<time_t>(payUntilNs_ / nsPerSecond);
            until.tv_nsec = static_cast<long>(payUntilNs_ % nsPerSecond);
            while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
            }
        }
    }

    void wait(std::uint64_t deadline) override {
        for (;;) {
            pumpEvents();
            if ((!input_.empty() && machine().acceptsInput()) || breakRequested_) {
                return;
            }
            drawIfDue();
            const std::uint64_t t = now();
            if (t >= deadline) {
                return;
            }
            waitForEvent(std::min(deadline, nextDrawTime()) - t);
        }
    }

    bool takeInput(HostInput& input) override {
        if (monotonicNs() - lastPumpNs_ >= pumpIntervalNs) {
            pumpEvents();
        }
        drawIfDue();
        if (input_.empty()) {
            return false;
        }
        input = input_.front();
        input_.pop_front();
        return true;
    }

    void present(const Frame& frame) override {
        frame_ = frame;
        haveFrame_ = true;
        dirty_ = true;
        blinks_ = blinks(frame_);
        drawIfDue();
    }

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
        if (window_ == nullptr) {
            open();
        }
        mouse_ = config.mouseDriverLoaded;
        grabMouse(mouse_);
    }

    void shutdown() override {
        holdLastPicture();
        if (texture_ != nullptr) {
            SDL_DestroyTexture(texture_);
        }
        if (renderer_ != nullptr) {
            SDL_DestroyRenderer(renderer_);
        }
        if (window_ != nullptr) {
            SDL_DestroyWindow(window_);
        }
        texture_ = nullptr;
        renderer_ = nullptr;
        window_ = nullptr;
        SDL_Quit();
    }

  private:
    // After a run that ended by itself, the last picture (the closing screen
    // and its instructions) stays, as it stays on a PC's monitor once the
    // program is back in DOS, until a key or closing the window. The file is
    // on disk by now. A run broken off by closing the window just ends.
    void holdLastPicture() {
        if (window_ == nullptr || breakRequested_) {
            return;
        }
        SDL_SetWindowTitle(window_, endedTitle);
        mouse_ = false;
        grabMouse(false);
        // Keys typed ahead of the end are not an answer to it.
        SDL_PumpEvents();
        SDL_FlushEvent(SDL_KEYDOWN);
        ended_ = true;
        drawIfDue(true);
        while (!breakRequested_ && !leave_) {
            drawIfDue();
            const std::uint64_t next = nextDrawTime();
            const std::uint64_t t = now();
            waitForEvent(next == UINT64_MAX ? UINT64_MAX : next > t ? next - t : 1);
        }
    }

    void open() {
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
        // The PC's keys are the PC's: Alt+Tab and the like stay the desktop's.
        SDL_SetHint(SDL_HINT_GRAB_KEYBOARD, "0");
        if (SDL_Init(SDL_INIT_VIDEO) != 0) {
            fail("cannot start SDL");
        }
        if (offScreen()) {
            SDL_SetError("no display to show it on (DISPLAY and WAYLAND_DISPLAY are not set)");
            fail("cannot open a window");
        }
        const DisplaySize size = textDisplaySize;
        window_ = SDL_CreateWindow(windowTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                   windowWidth(size), windowHeight(size),
                                   fullScreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
        if (window_ == nullptr) {
            fail("cannot open a window");
        }
        renderer_ = SDL_CreateRenderer(window_, -1, 0);
        if (renderer_ == nullptr) {
            fail("cannot draw in the window");
        }
        pixels_.resize(static_cast<std::size_t>(maxDisplayWidth) * maxDisplayHeight);
        // The machine gives the window back through shutdown(); this is for
        // an exit before the machine was ever built.
        std::atexit([] { SDL_Quit(); });
    }

    // With no desktop to go to, SDL falls back on drawing off the screen: a
    // window nobody sees and nobody can type into. Only when asked for by
    // name (SDL_VIDEODRIVER) is that what the user wants.
    static bool offScreen() {
        const char* driver = SDL_GetCurrentVideoDriver();
        const bool invisible = driver != nullptr && (std::strcmp(driver, "offscreen") == 0 ||
                                                     std::strcmp(driver, "dummy") == 0);
        return invisible && std::getenv("SDL_VIDEODRIVER") == nullptr;
    }

    [[noreturn]] static void fail(const char* what) {
        std::fprintf(stderr, "zorvapp-window: %s: %s\n", what, SDL_GetError());
        std::fflush(nullptr);
        _exit(1);
    }

    int windowWidth(DisplaySize size) const { return options_.scale * size.width; }
    int windowHeight(DisplaySize size) const {
        return options_.squarePixels ? options_.scale * size.height
                                     : options_.scale * size.width * 3 / 4;
    }

    // The picture in the window: an integer number of window pixels a dot
    // across (the scale, or in full screen the largest that fits), the
    // height that of a 4:3 monitor (or square dots), centred.
    SDL_Rect pictureRect(DisplaySize size) const {
        int outW = 0, outH = 0;
        SDL_GetRendererOutputSize(renderer_, &outW, &outH);
        int scale = options_.scale;
        if (fullScreen_) {
            const int byHeight =
                options_.squarePixels ? outH / size.height : outH * 4 / 3 / size.width;
            scale = std::max(1, std::min(outW / size.width, byHeight));
        }
        const int w = scale * size.width;
        const int h = options_.squarePixels ? scale * size.height : w * 3 / 4;
        return SDL_Rect{(outW - w) / 2, (outH - h) / 2, w, h};
    }

    void grabMouse(bool on) {
        if (window_ != nullptr) {
            SDL_SetRelativeMouseMode(on ? SDL_TRUE : SDL_FALSE);
        }
    }

    // The machine time by which the window next has something to draw.
    std::uint64_t nextDrawTime() const {
        if (!haveFrame_) {
            return UINT64_MAX;
        }
        if (dirty_) {
            return drawnOnce_ ? refreshTime(drawnRefresh_ + 1) : 0;
        }
        if (blinks_) {
            const std::uint64_t next =
                (drawnRefresh_ / cursorBlinkRefreshes + 1) * cursorBlinkRefreshes;
            return refreshTime(next);
        }
        return UINT64_MAX;
    }

    // At most one picture a refresh: a new frame, or the blink's next phase.
    void drawIfDue(bool force = false) {
        if (!haveFrame_ || renderer_ == nullptr) {
            return;
        }
        const std::uint64_t refresh = refreshAt(now());
        if (!force) {
            if (drawnOnce_ && refresh == drawnRefresh_) {
                return;
            }
            const bool phaseMoved = blinks_ && blinkPhases(refresh) != blinkPhases(drawnRefresh_);
            if (drawnOnce_ && !dirty_ && !phaseMoved) {
                return;
            }
        }
        draw(refresh);
    }

    void draw(std::uint64_t refresh) {
        const DisplaySize size = displaySize(frame_);
        if (texture_ == nullptr || !(size == textureSize_)) {
            if (texture_ != nullptr) {
                SDL_DestroyTexture(texture_);
            }
            texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888,
                                         SDL_TEXTUREACCESS_STREAMING, size.width, size.height);
            textureSize_ = size;
            if (!fullScreen_) {
                SDL_SetWindowSize(window_, windowWidth(size), windowHeight(size));
            }
        }
        drawFrame(frame_, refresh, pixels_.data(), PixelFormat::Xrgb8888);
        SDL_UpdateTexture(texture_, nullptr, pixels_.data(),
                          size.width * static_cast<int>(sizeof(std::uint32_t)));
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
        const SDL_Rect rect = pictureRect(size);
        SDL_RenderCopy(renderer_, texture_, nullptr, &rect);
        SDL_RenderPresent(renderer_);
        dirty_ = false;
        drawnOnce_ = true;
        drawnRefresh_ = refresh;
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
        lastPumpNs_ = monotonicNs();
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
                grabMouse(mouse_);
            } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                grabMouse(false);
            } else if (e.window.event == SDL_WINDOWEVENT_EXPOSED ||
                       e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                drawIfDue(true);
            }
            break;
        case SDL_KEYDOWN:
            keyDown(e.key.keysym);
            break;
        case SDL_KEYUP:
            keyUp(e.key.keysym);
            break;
        case SDL_MOUSEMOTION:
            mouseReport(e.motion.xrel, e.motion.yrel);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            const std::uint8_t bit = e.button.button == SDL_BUTTON_LEFT     ? LeftButton
                                     : e.button.button == SDL_BUTTON_RIGHT  ? RightButton
                                     : e.button.button == SDL_BUTTON_MIDDLE ? MiddleButton
                                                                            : 0;
            if (e.type == SDL_MOUSEBUTTONDOWN) {
                buttons_ |= bit;
            } else {
                buttons_ &= static_cast<std::uint8_t>(~bit);
            }
            mouseReport(0, 0);
            break;
        }
        default:
            break;
        }
    }

    void mouseReport(std::int32_t dx, std::int32_t dy) {
        if (!mouse_) {
            return;
        }
        HostInput in;
        in.kind = HostInput::Kind::MouseReport;
        in.x = dx;
        in.y = dy;
        in.value = buttons_;
        input_.push_back(in);
    }

    void noteShiftFlags(SDL_Keymod modifiers) {
        const std::uint8_t flags = pcShiftFlags(modifiers, insertOn_);
        if (flags == shiftFlags_) {
            return;
        }
        shiftFlags_ = flags;
        HostInput in;
        in.kind = HostInput::Kind::ShiftFlags;
        in.value = flags;
        input_.push_back(in);
    }

    void keyDown(const SDL_Keysym& k) {
        if (ended_) {
            // Shift, Ctrl, Alt and the like alone (Alt+Tab away) are no key.
            leave_ = leave_ || k.scancode < SDL_SCANCODE_LCTRL || k.scancode > SDL_SCANCODE_RGUI;
            return;
        }
        const SDL_Keymod mod = static_cast<SDL_Keymod>(k.mod);
        if ((mod & KMOD_ALT) && (k.scancode == SDL_SCANCODE_RETURN)) {
            toggleFullScreen();
            return;
        }
        if ((mod & KMOD_CTRL) &&
            (k.scancode == SDL_SCANCODE_PAUSE || k.scancode == SDL_SCANCODE_C)) {
            breakRequested_ = true;
            return;
        }
        if (k.scancode == SDL_SCANCODE_INSERT && !(mod & (KMOD_CTRL | KMOD_ALT))) {
            insertOn_ = !insertOn_;
        }
        noteShiftFlags(mod);
        // Alt and keypad digits: the character of that code when Alt is let go.
        const int digit = keypadDigit(k.scancode);
        if ((mod & KMOD_ALT) && digit >= 0) {
            altCode_ = altCode_ * 10 + digit;
            altDigits_ = true;
            return;
        }
        if (const auto stroke = pcKeystroke(k.scancode, shiftFlags_)) {
            key(stroke->ascii, stroke->scan);
        }
    }

    void keyUp(const SDL_Keysym& k) {
        noteShiftFlags(static_cast<SDL_Keymod>(k.mod));
        const bool altKey = k.scancode == SDL_SCANCODE_LALT || k.scancode == SDL_SCANCODE_RALT;
        if (altKey && altDigits_) {
            key(static_cast<std::uint8_t>(altCode_ & 0xFF), 0);
            altCode_ = 0;
            altDigits_ = false;
        }
    }

    void key(std::uint8_t ascii, std::uint8_t scan) {
        HostInput in;
        in.kind = HostInput::Kind::Key;
        in.ascii = ascii;
        in.scan = scan;
        input_.push_back(in);
    }

    void toggleFullScreen() {
        fullScreen_ = !fullScreen_;
        SDL_SetWindowFullscreen(window_, fullScreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
        if (!fullScreen_ && haveFrame_) {
            const DisplaySize size = displaySize(frame_);
            SDL_SetWindowSize(window_, windowWidth(size), windowHeight(size));
        }
        drawIfDue(true);
    }

    WindowOptions options_;
    std::uint64_t startNs_ = 0;
    std::uint64_t payUntilNs_ = 0;
    std::uint64_t lastPumpNs_ = 0;
    bool console_ = true;
    bool fullScreen_ = false;
    bool mouse_ = false;
    bool breakRequested_ = false;
    bool ended_ = false; // the run is over, its last picture held
    bool leave_ = false; // a key was pressed on the held picture

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    DisplaySize textureSize_{0, 0};
    std::vector<std::uint32_t> pixels_;

    Frame frame_{};
    bool haveFrame_ = false;
    bool dirty_ = false;
    bool blinks_ = false;
    bool drawnOnce_ = false;
    std::uint64_t drawnRefresh_ = 0;

    std::deque<HostInput> input_;
    std::uint8_t shiftFlags_ = 0;
    bool insertOn_ = false;
    std::uint8_t buttons_ = 0;
    int altCode_ = 0;
    bool altDigits_ = false;
};

} // namespace

Backend& backend() {
    static WindowBackend* const instance = new WindowBackend();
    return *instance;
}
