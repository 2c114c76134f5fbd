#include "platform/window/display_loss.h"

#include <SDL_syswm.h>

#include <cstdio>

#include <X11/Xlib.h>

namespace {

bool lost = false;

// Called by Xlib when a read or write on the connection fails.
int connectionBroken(Display* display) {
    if (!lost) {
        std::fprintf(stderr, "zorvapp-window: the connection to the display %s broke\n",
                     DisplayString(display));
    }
    lost = true;
    return 0;
}

// Called after that in place of Xlib's exit(1): returning leaves the
// connection marked dead, every later Xlib call on it a no-op.
void stayAlive(Display*, void*) {
    lost = true;
}

} // namespace

namespace display_loss {

void watch(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
        return;
    }
    XSetIOErrorHandler(connectionBroken);
    XSetIOErrorExitHandler(info.info.x11.display, stayAlive, nullptr);
}

bool happened() {
    return lost;
}

} // namespace display_loss
