// The window itself: opened through SDL on the desktop (never off the
// screen unless asked for by name), sized for the scale and the 4:3 monitor
// or square dots, full screen or not, and a picture of VGA dots shown in it
// centred at a whole number of window pixels a dot.
#pragma once

#include <SDL.h>

#include <cstdint>

#include "platform/display/vga_display.h"
#include "platform/window/window_options.h"

class SdlWindow {
  public:
    explicit SdlWindow(const WindowOptions& options)
        : options_(options), fullScreen_(options.fullScreen) {}

    // Opens the window, or says why not and ends the program.
    void open();
    void close();
    bool isOpen() const { return window_ != nullptr; }

    void setTitle(const char* title);
    // The mouse captured (relative motion, no pointer) or let go.
    void grabMouse(bool on);
    // Alt+Enter: full screen or back to the scale's size for `size`.
    void toggleFullScreen(const DisplaySize* size);

    // Shows `pixels` (size.width x size.height, XRGB8888, rows from the top).
    void show(const std::uint32_t* pixels, DisplaySize size);

  private:
    static bool offScreen();
    [[noreturn]] static void fail(const char* what);
    int windowWidth(DisplaySize size) const;
    int windowHeight(DisplaySize size) const;
    SDL_Rect pictureRect(DisplaySize size) const;

    WindowOptions options_;
    bool fullScreen_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    DisplaySize textureSize_{0, 0};
};
