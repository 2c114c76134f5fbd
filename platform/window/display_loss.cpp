#include "platform/window/display_loss.h"

#include <SDL_syswm.h>

#include <cstdio>

#include <dlfcn.h>

#include <X11/Xlib.h>
#include <X11/Xproto.h>

namespace {

bool lost = false;

// The window watched, on the display it is on: requests that fail because
// it is gone, and its destruction, are that loss.
Display* watchedDisplay = nullptr;
Window watchedWindow = 0;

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

void windowDestroyed() {
    if (!lost) {
        std::fprintf(stderr, "zorvapp-window: the window was destroyed by another program\n");
    }
    lost = true;
}

// Called after that in place of Xlib's exit(1): returning leaves the
// connection marked dead, every later Xlib call on it a no-op.
void stayAlive(Display*, void*) {
    lost = true;
}

// Xlib's own handler for a failed request: a message, then exit(1).
XErrorHandler xlibRequestFailed = nullptr;

// SDL wakes its own wait with a message to the window, sent on a second
// connection of its own whenever an event comes in during the wait. The
// server takes requests from its clients in no set order between them: a
// wakeup sent as the window is closed can reach it after the window's
// destruction on the first connection, and is answered BadWindow, read as
// SDL closes that second connection from the exit path. The message was
// for nobody by then, and the run has its own status: the failure is let
// go. A request on the window that failed because another program
// destroyed it (drawing, the input it selects) is the window's loss, not
// the end of the process. Any other failed request is Xlib's to answer.
int requestFailed(Display* display, XErrorEvent* error) {
    if (error->error_code == BadWindow && error->request_code == X_SendEvent) {
        return 0;
    }
    const bool noSuchWindow = error->error_code == BadWindow || error->error_code == BadDrawable;
    if (noSuchWindow && display == watchedDisplay && watchedWindow != 0 &&
        error->resourceid == watchedWindow) {
        windowDestroyed();
        return 0;
    }
    return xlibRequestFailed(display, error);
}

} // namespace

namespace display_loss {

void takeOverFailedRequests() {
    xlibRequestFailed = XSetErrorHandler(requestFailed);
}

void watch(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE) {
        return;
    }
    if (info.subsystem == SDL_SYSWM_X11) {
        watchedDisplay = info.info.x11.display;
        watchedWindow = info.info.x11.window;
        // The window's DestroyNotify comes through as SDL_SYSWMEVENT.
        SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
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

void forget() {
    watchedWindow = 0;
}

void noteSystemEvent(const SDL_Event& event) {
    const SDL_SysWMmsg* m = event.syswm.msg;
    if (event.type != SDL_SYSWMEVENT || m == nullptr || m->subsystem != SDL_SYSWM_X11 ||
        watchedWindow == 0) {
        return;
    }
    const XEvent& x = m->msg.x11.event;
    if (x.type == DestroyNotify && x.xdestroywindow.window == watchedWindow) {
        windowDestroyed();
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
