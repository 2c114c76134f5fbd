// The window itself: opened through SDL on the desktop (never off the
// screen unless asked for by name), at the largest whole scale the work
// area has room for (or the one asked for, when it fits), centred;
// resizable and full screen. The VGA's picture is shown in it as large as
// it fits at 4:3 (or with square dots), black around it, each window pixel
// the nearest dot's colour, through the window's own surface: only the
// parts that changed go to the display.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "platform/display/vga_display.h"
#include "platform/window/picture_fit.h"
#include "platform/window/window_options.h"

class SdlWindow {
  public:
    explicit SdlWindow(const WindowOptions& options)
        : options_(options), fullScreen_(options.fullScreen) {}

    // Opens the window, or says why not and ends the program.
    void open();
    // Gives the window back (nothing once the display is gone).
    void close();
    bool isOpen() const { return window_ != nullptr; }
    // The display's connection broke: the window is as good as closed, and
    // nothing more is sent to it or asked of SDL.
    void displayLost();

    void setTitle(const char* title);
    // The desktop pointer at (x, y) in the window: the picture's dot under
    // it (the nearest one when it is off the picture), as last drawn.
    PointerOnPicture pointerAt(int x, int y) const;
    // The same for where the pointer is now.
    PointerOnPicture pointerNow() const;
    DisplaySize pictureSize() const { return pictureSize_; }
    // Whether the picture has a new place in the window (a new size, full
    // screen) since the last call: the pointer is over another dot.
    bool laidOutAnew() { return std::exchange(laidOutAnew_, false); }
    // The desktop pointer shown over the window, or hidden (the PC's own
    // cursor in the picture shows where it is).
    void showPointer(bool shown);
    // A window event came (moved, shown, exposed): a window manager's
    // frame that came late is made room for.
    void placeAgainIfFramedLate();
    // Alt+Enter: full screen, or back to the window it was.
    void toggleFullScreen();

    // Shows `pixels` (size.width x size.height dots, XRGB8888, rows from the
    // top): the rectangles of dots in `changed`, or with `whole` the whole
    // window (the picture and the black around it).
    void show(const std::uint32_t* pixels, DisplaySize size, const std::vector<SDL_Rect>& changed,
              bool whole);

  private:
    static bool offScreen();
    [[noreturn]] static void fail(const char* what);
    Area aspect(DisplaySize size) const;
    void setIcon();
    void placeOnDesktop();
    void applyFullScreen();
    void coverScreen(bool on);
    void layOut(const SDL_Surface* surface, DisplaySize size);
    SDL_Rect scale(const SDL_Surface* surface, const std::uint32_t* pixels, DisplaySize size,
                   const SDL_Rect& dots);

    WindowOptions options_;
    bool fullScreen_;
    bool pointerShown_ = true;
    bool laidOutAnew_ = false;
    bool awaitingFrame_ = false; // placed before the manager framed it
    // Full screen without a window manager: the window covers the screen,
    // and goes back to `windowed_` after.
    bool covering_ = false;
    SDL_Rect windowed_{0, 0, 0, 0};
    SDL_Window* window_ = nullptr;
    // The layout the surface was last drawn for.
    const SDL_Surface* surface_ = nullptr;
    Area surfaceSize_{0, 0};
    DisplaySize pictureSize_{0, 0};
    Placement placement_{0, 0, 0, 0};
    // The dot shown at each pixel of the placement: column by x, row by y.
    std::vector<int> dotColumn_, dotRow_;
    std::vector<std::uint32_t> rowBuffer_; // a row on its way to another format
};
