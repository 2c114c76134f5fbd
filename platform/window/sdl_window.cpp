#include "platform/window/sdl_window.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

#include "platform/window/display_loss.h"
#include "platform/window/window_icon.h"
#include "platform/window/x_desktop.h"

namespace {

constexpr char windowTitle[] = "zorvapp";
// The window manager puts its frame round a new window a moment after it
// appears; this long at most is waited for its size.
constexpr int frameWaitMs = 200;
constexpr int frameWaitStepMs = 10;
// The smallest window, a quarter of scale 1 each way.
constexpr int smallestFraction = 4;

bool givenBack = false;

// The exit path's last word on SDL, unless the display is gone (SDL_Quit
// would talk to it).
void quitSdl() {
    if (!givenBack && !display_loss::happened()) {
        givenBack = true;
        SDL_Quit();
    }
}

// The window manager's frame round the window: title bar and borders.
struct Borders {
    int top = 0, left = 0, bottom = 0, right = 0;
};

Borders windowBorders(SDL_Window* window) {
    Borders b;
    if (SDL_GetWindowBordersSize(window, &b.top, &b.left, &b.bottom, &b.right) != 0) {
        return Borders{};
    }
    return b;
}

// Whether the surface's pixels are 32-bit 0x00RRGGBB, as the display draws.
bool takesXrgb(const SDL_Surface* s) {
    return s->format->format == SDL_PIXELFORMAT_RGB888 ||
           s->format->format == SDL_PIXELFORMAT_ARGB8888;
}

// Why SDL found no desktop: the variables unset, or naming none it reached.
std::string noDisplayReason() {
    std::string named;
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0') {
            named += (named.empty() ? "" : " or ") + std::string(variable) + "=" + value;
        }
    }
    if (named.empty()) {
        return "no display to show it on (DISPLAY and WAYLAND_DISPLAY are not set)";
    }
    return "no display to show it on (" + named + " cannot be reached)";
}

} // namespace

void SdlWindow::open() {
    // The window's own surface (shared memory with the X server) rather than
    // a renderer: without a GPU SDL's GL renders through llvmpipe, a dozen
    // threads for a picture that changes a cell at a time.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // The PC's keys are the PC's: Alt+Tab and the like stay the desktop's.
    SDL_SetHint(SDL_HINT_GRAB_KEYBOARD, "0");
    display_loss::takeOverFailedRequests();
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        fail("cannot start SDL");
    }
    if (offScreen()) {
        SDL_SetError("%s", noDisplayReason().c_str());
        fail("cannot open a window");
    }
    const Area first = scaledSize(aspect(textDisplaySize), 1);
    window_ = SDL_CreateWindow(windowTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               first.width, first.height, SDL_WINDOW_RESIZABLE);
    if (window_ == nullptr) {
        fail("cannot open a window");
    }
    display_loss::watch(window_);
    setIcon();
    SDL_SetWindowMinimumSize(window_, std::max(1, first.width / smallestFraction),
                             std::max(1, first.height / smallestFraction));
    placeOnDesktop();
    if (fullScreen_) {
        // Leaving full screen goes back to the window placed above.
        applyFullScreen();
    }
    // The machine gives the window back through shutdown(); this is for an
    // exit before the machine was ever built.
    std::atexit(quitSdl);
}

// The panel, the task switcher and the window's title bar show the
// program's own icon rather than the manager's generic one.
void SdlWindow::setIcon() {
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<std::uint32_t*>(windowIconPixels), windowIconWidth, windowIconHeight, 32,
        windowIconWidth * static_cast<int>(sizeof(std::uint32_t)), SDL_PIXELFORMAT_ARGB8888);
    if (icon != nullptr) {
        SDL_SetWindowIcon(window_, icon);
        SDL_FreeSurface(icon);
    }
}

// The window's size and place: inside the display's work area (the screen
// less the desktop's panels) with its frame, centred there.
void SdlWindow::placeOnDesktop() {
    const int display = std::max(0, SDL_GetWindowDisplayIndex(window_));
    SDL_Rect work{};
    if (SDL_GetDisplayUsableBounds(display, &work) != 0 || work.w <= 0 || work.h <= 0) {
        SDL_GetDisplayBounds(display, &work);
    }
    Borders frame = windowBorders(window_);
    for (int waited = 0; frame.top == 0 && waited < frameWaitMs; waited += frameWaitStepMs) {
        SDL_Delay(frameWaitStepMs);
        SDL_PumpEvents(); // the frame's size comes as a property change
        frame = windowBorders(window_);
    }
    // A manager slower than that (a loaded machine, one still starting)
    // frames it later: placed again then (placeAgainIfFramedLate).
    awaitingFrame_ = frame.top == 0;
    const Area room{std::max(1, work.w - frame.left - frame.right),
                    std::max(1, work.h - frame.top - frame.bottom)};
    const Area shape = aspect(textDisplaySize);
    Area size = firstWindowSize(room, shape);
    if (options_.scale > 0) {
        std::string said;
        size = askedWindowSize(room, shape, options_.scale, said);
        if (!said.empty()) {
            std::fprintf(stderr, "zorvapp-window: %s\n", said.c_str());
        }
    }
    SDL_SetWindowSize(window_, size.width, size.height);
    SDL_SetWindowPosition(
        window_, work.x + (work.w - size.width - frame.left - frame.right) / 2 + frame.left,
        work.y + (work.h - size.height - frame.top - frame.bottom) / 2 + frame.top);
}

// The manager's frame came after the window was placed without it: the
// window placed again, as it would have been had the frame come in time.
// On a bare X server no frame ever comes.
void SdlWindow::placeAgainIfFramedLate() {
    if (window_ == nullptr || !awaitingFrame_ || windowBorders(window_).top == 0) {
        return;
    }
    awaitingFrame_ = false;
    if (!fullScreen_) {
        placeOnDesktop();
    }
}

void SdlWindow::close() {
    if (window_ != nullptr) {
        display_loss::forget();
        SDL_DestroyWindow(window_);
    }
    window_ = nullptr;
    surface_ = nullptr;
    quitSdl();
}

void SdlWindow::displayLost() {
    window_ = nullptr;
    surface_ = nullptr;
}

void SdlWindow::setTitle(const char* title) {
    if (window_ != nullptr) {
        SDL_SetWindowTitle(window_, title);
    }
}

// With no desktop to go to, SDL falls back on drawing off the screen: a
// window nobody sees and nobody can type into. Only when asked for by name
// (SDL_VIDEODRIVER) is that what the user wants.
bool SdlWindow::offScreen() {
    const char* driver = SDL_GetCurrentVideoDriver();
    const bool invisible = driver != nullptr && (std::strcmp(driver, "offscreen") == 0 ||
                                                 std::strcmp(driver, "dummy") == 0);
    return invisible && std::getenv("SDL_VIDEODRIVER") == nullptr;
}

void SdlWindow::fail(const char* what) {
    std::fprintf(stderr, "zorvapp-window: %s: %s\n", what, SDL_GetError());
    std::fflush(nullptr);
    _exit(1);
}

Area SdlWindow::aspect(DisplaySize size) const {
    return pictureAspect(size, options_.squarePixels);
}

PointerOnPicture SdlWindow::pointerAt(int x, int y) const {
    // SDL puts a motion outside the window on its border (the motion that
    // comes with leaving it too): there the pointer's true place is asked.
    if (x <= 0 || y <= 0 || x >= surfaceSize_.width - 1 || y >= surfaceSize_.height - 1) {
        x_desktop::pointerInWindow(window_, x, y);
    }
    return pointerOnPicture(placement_, pictureSize_, x, y);
}

PointerOnPicture SdlWindow::pointerNow() const {
    // SDL's own global mouse state is only kept in relative mode.
    int x = -1, y = -1;
    x_desktop::pointerInWindow(window_, x, y);
    return pointerOnPicture(placement_, pictureSize_, x, y);
}

void SdlWindow::showPointer(bool shown) {
    if (window_ != nullptr && shown != pointerShown_) {
        pointerShown_ = shown;
        // The cursor of SDL's own window: elsewhere the desktop's stays.
        SDL_ShowCursor(shown ? SDL_ENABLE : SDL_DISABLE);
    }
}

void SdlWindow::toggleFullScreen() {
    if (window_ == nullptr) {
        return;
    }
    fullScreen_ = !fullScreen_;
    applyFullScreen();
}

// SDL asks the window manager for full screen, and lays the picture out
// for it whether or not one answers. With none (a bare X server, a kiosk)
// the window itself is made to cover the screen, and given back its place
// after.
void SdlWindow::applyFullScreen() {
    if (covering_ || (fullScreen_ && !x_desktop::managerRuns(window_))) {
        coverScreen(fullScreen_);
        return;
    }
    SDL_SetWindowFullscreen(window_, fullScreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

void SdlWindow::coverScreen(bool on) {
    if (on) {
        SDL_GetWindowPosition(window_, &windowed_.x, &windowed_.y);
        SDL_GetWindowSize(window_, &windowed_.w, &windowed_.h);
        SDL_Rect screen{};
        SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(window_)), &screen);
        SDL_SetWindowPosition(window_, screen.x, screen.y);
        SDL_SetWindowSize(window_, screen.w, screen.h);
        SDL_RaiseWindow(window_);
    } else {
        SDL_SetWindowSize(window_, windowed_.w, windowed_.h);
        SDL_SetWindowPosition(window_, windowed_.x, windowed_.y);
    }
    covering_ = on;
}

// The picture's place in the surface and the dot behind each pixel there.
void SdlWindow::layOut(const SDL_Surface* surface, DisplaySize size) {
    surface_ = surface;
    surfaceSize_ = Area{surface->w, surface->h};
    pictureSize_ = size;
    const Placement before = placement_;
    placement_ = fitPicture(surfaceSize_, aspect(size));
    laidOutAnew_ = laidOutAnew_ || !(placement_ == before);
    // Each pixel shows the dot under its centre.
    const auto dotUnder = [](int pixel, int placed, int dots) {
        return static_cast<int>((2LL * pixel + 1) * dots / (2LL * placed));
    };
    dotColumn_.resize(static_cast<std::size_t>(placement_.width));
    for (int x = 0; x < placement_.width; ++x) {
        dotColumn_[x] = dotUnder(x, placement_.width, size.width);
    }
    dotRow_.resize(static_cast<std::size_t>(placement_.height));
    for (int y = 0; y < placement_.height; ++y) {
        dotRow_[y] = dotUnder(y, placement_.height, size.height);
    }
    rowBuffer_.resize(static_cast<std::size_t>(placement_.width));
}

// The dots of `dots` into the surface, each pixel the colour of the dot
// nearest its place; returns the pixels they cover.
SDL_Rect SdlWindow::scale(const SDL_Surface* surface, const std::uint32_t* pixels, DisplaySize size,
                          const SDL_Rect& dots) {
    const Placement& p = placement_;
    // The pixels whose dots lie in the rectangle (the maps only grow).
    const auto firstPixel = [](const std::vector<int>& map, int dot) {
        return static_cast<int>(std::lower_bound(map.begin(), map.end(), dot) - map.begin());
    };
    const int x0 = firstPixel(dotColumn_, dots.x);
    const int x1 = firstPixel(dotColumn_, dots.x + dots.w);
    const int y0 = firstPixel(dotRow_, dots.y);
    const int y1 = firstPixel(dotRow_, dots.y + dots.h);
    const bool direct = takesXrgb(surface);
    const std::uint32_t opaque =
        surface->format->format == SDL_PIXELFORMAT_ARGB8888 ? 0xFF000000 : 0;
    auto* base = static_cast<std::uint8_t*>(surface->pixels);
    const std::size_t bytes = static_cast<std::size_t>(x1 - x0) * sizeof(std::uint32_t);
    const std::uint8_t* previous = nullptr;
    for (int y = y0; y < y1; ++y) {
        std::uint8_t* out = base + static_cast<std::ptrdiff_t>(p.y + y) * surface->pitch;
        const int dotRow = dotRow_[y];
        if (y > y0 && dotRow == dotRow_[y - 1] && direct) {
            // The same row of dots as the line above.
            std::memcpy(out + (p.x + x0) * 4, previous, bytes);
            continue;
        }
        const std::uint32_t* in = pixels + static_cast<std::ptrdiff_t>(dotRow) * size.width;
        std::uint32_t* line =
            direct ? reinterpret_cast<std::uint32_t*>(out) + p.x : rowBuffer_.data();
        for (int x = x0; x < x1; ++x) {
            line[x] = in[dotColumn_[x]] | opaque;
        }
        if (direct) {
            previous = reinterpret_cast<const std::uint8_t*>(line + x0);
        } else {
            SDL_ConvertPixels(x1 - x0, 1, SDL_PIXELFORMAT_RGB888, line + x0,
                              static_cast<int>(bytes), surface->format->format,
                              out + (p.x + x0) * surface->format->BytesPerPixel, surface->pitch);
        }
    }
    return SDL_Rect{p.x + x0, p.y + y0, x1 - x0, y1 - y0};
}

void SdlWindow::show(const std::uint32_t* pixels, DisplaySize size,
                     const std::vector<SDL_Rect>& changed, bool whole) {
    if (window_ == nullptr) {
        return;
    }
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (surface == nullptr || surface->w <= 0 || surface->h <= 0) {
        return;
    }
    // A new surface (the window resized) or a picture of another size: all
    // of it again.
    whole = whole || surface != surface_ || !(Area{surface->w, surface->h} == surfaceSize_) ||
            !(size == pictureSize_);
    if (whole) {
        layOut(surface, size);
    }
    std::vector<SDL_Rect> sent;
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) {
        return;
    }
    if (whole) {
        SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
        scale(surface, pixels, size, SDL_Rect{0, 0, size.width, size.height});
    } else {
        for (const SDL_Rect& dots : changed) {
            const SDL_Rect r = scale(surface, pixels, size, dots);
            if (r.w > 0 && r.h > 0) {
                sent.push_back(r);
            }
        }
    }
    if (SDL_MUSTLOCK(surface)) {
        SDL_UnlockSurface(surface);
    }
    if (whole) {
        SDL_UpdateWindowSurface(window_);
    } else if (!sent.empty()) {
        SDL_UpdateWindowSurfaceRects(window_, sent.data(), static_cast<int>(sent.size()));
    }
}
