#include "platform/window/sdl_window.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

namespace {

constexpr char windowTitle[] = "zorvapp";

} // namespace

void SdlWindow::open() {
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
    // The machine gives the window back through shutdown(); this is for an
    // exit before the machine was ever built.
    std::atexit([] { SDL_Quit(); });
}

void SdlWindow::close() {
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

void SdlWindow::setTitle(const char* title) {
    SDL_SetWindowTitle(window_, title);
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

int SdlWindow::windowWidth(DisplaySize size) const {
    return options_.scale * size.width;
}

int SdlWindow::windowHeight(DisplaySize size) const {
    return options_.squarePixels ? options_.scale * size.height
                                 : options_.scale * size.width * 3 / 4;
}

// An integer number of window pixels a dot across (the scale, or in full
// screen the largest that fits), the height that of a 4:3 monitor (or square
// dots), centred.
SDL_Rect SdlWindow::pictureRect(DisplaySize size) const {
    int outW = 0, outH = 0;
    SDL_GetRendererOutputSize(renderer_, &outW, &outH);
    int scale = options_.scale;
    if (fullScreen_) {
        const int byHeight = options_.squarePixels ? outH / size.height : outH * 4 / 3 / size.width;
        scale = std::max(1, std::min(outW / size.width, byHeight));
    }
    const int w = scale * size.width;
    const int h = options_.squarePixels ? scale * size.height : w * 3 / 4;
    return SDL_Rect{(outW - w) / 2, (outH - h) / 2, w, h};
}

void SdlWindow::grabMouse(bool on) {
    if (window_ != nullptr) {
        SDL_SetRelativeMouseMode(on ? SDL_TRUE : SDL_FALSE);
    }
}

void SdlWindow::toggleFullScreen(const DisplaySize* size) {
    fullScreen_ = !fullScreen_;
    SDL_SetWindowFullscreen(window_, fullScreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    if (!fullScreen_ && size != nullptr) {
        SDL_SetWindowSize(window_, windowWidth(*size), windowHeight(*size));
    }
}

void SdlWindow::show(const std::uint32_t* pixels, DisplaySize size) {
    if (texture_ == nullptr || !(size == textureSize_)) {
        if (texture_ != nullptr) {
            SDL_DestroyTexture(texture_);
        }
        texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                     size.width, size.height);
        textureSize_ = size;
        if (!fullScreen_) {
            SDL_SetWindowSize(window_, windowWidth(size), windowHeight(size));
        }
    }
    SDL_UpdateTexture(texture_, nullptr, pixels,
                      size.width * static_cast<int>(sizeof(std::uint32_t)));
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    const SDL_Rect rect = pictureRect(size);
    SDL_RenderCopy(renderer_, texture_, nullptr, &rect);
    SDL_RenderPresent(renderer_);
}
