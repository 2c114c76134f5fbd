// What SDL does not tell of an X desktop: where the pointer is, and whether
// a window manager runs there. Asked of the X server through the window's
// own connection; on another window system there is no answer.
#pragma once

#include <SDL.h>

namespace x_desktop {

// The pointer's place relative to the window; false when it cannot be
// asked (not X).
bool pointerInWindow(SDL_Window* window, int& x, int& y);

// Whether a window manager runs on the window's X screen (it names itself
// on the root window, as the desktop standards have it). Elsewhere (not X)
// the window system itself manages the windows: true.
bool managerRuns(SDL_Window* window);

} // namespace x_desktop
