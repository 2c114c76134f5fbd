#include "platform/window/display_loss.h"

#include <SDL_syswm.h>

#include <cstdio>

#include <dlfcn.h>

#include <X11/Xlib.h>

namespace {

bool lost = false;

// Wayland: the connection's fatal error, read through the client library
// SDL has loaded (wl_display_get_error: 0 while the connection is sound).
struct wl_display* waylandDisplay = nullptr;
int (*waylandError)(struct wl_display*) = nullptr;

void say(const char* display) {
    std::fprintf(stderr, "zorvapp-window: the connection to the display %s broke\n", display);
}

// Called by Xlib when a read or write on the connection fails.
int connectionBroken(Display* display) {
    if (!lost) {
        say(DisplayString(display));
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
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE) {
        return;
    }
    if (info.subsystem == SDL_SYSWM_X11) {
        XSetIOErrorHandler(connectionBroken);
        XSetIOErrorExitHandler(info.info.x11.display, stayAlive, nullptr);
    } else if (info.subsystem == SDL_SYSWM_WAYLAND) {
        void* library = dlopen("libwayland-client.so.0", RTLD_NOW | RTLD_NOLOAD);
        if (library != nullptr) {
            waylandError =
                reinterpret_cast<int (*)(wl_display*)>(dlsym(library, "wl_display_get_error"));
            waylandDisplay = info.info.wl.display;
        }
    }
}

bool happened() {
    if (!lost && waylandError != nullptr && waylandError(waylandDisplay) != 0) {
        say("(Wayland)");
        lost = true;
    }
    return lost;
}

} // namespace display_loss
