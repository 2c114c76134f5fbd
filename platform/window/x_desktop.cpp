#include "platform/window/x_desktop.h"

#include <SDL_syswm.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

bool x11Info(SDL_Window* window, SDL_SysWMinfo& info) {
    SDL_VERSION(&info.version);
    return window != nullptr && SDL_GetWindowWMInfo(window, &info) == SDL_TRUE &&
           info.subsystem == SDL_SYSWM_X11;
}

// The window that `w`'s _NET_SUPPORTING_WM_CHECK names, or 0.
Window checkWindow(Display* display, Window w, Atom check) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    Window named = 0;
    if (XGetWindowProperty(display, w, check, 0, 1, False, XA_WINDOW, &type, &format, &count,
                           &after, &data) == Success &&
        data != nullptr) {
        if (type == XA_WINDOW && format == 32 && count == 1) {
            named = static_cast<Window>(*reinterpret_cast<const unsigned long*>(data));
        }
        XFree(data);
    }
    return named;
}

} // namespace

namespace x_desktop {

bool pointerInWindow(SDL_Window* window, int& x, int& y) {
    SDL_SysWMinfo info;
    if (!x11Info(window, info)) {
        return false;
    }
    Window root = 0, child = 0;
    int rootX = 0, rootY = 0, windowX = 0, windowY = 0;
    unsigned int buttons = 0;
    if (XQueryPointer(info.info.x11.display, info.info.x11.window, &root, &child, &rootX, &rootY,
                      &windowX, &windowY, &buttons) != True) {
        return false;
    }
    x = windowX;
    y = windowY;
    return true;
}

// The root names a window that names itself: a manager that has gone
// leaves the root's property naming a window that no longer says so.
bool managerRuns(SDL_Window* window) {
    SDL_SysWMinfo info;
    if (!x11Info(window, info)) {
        return true;
    }
    Display* display = info.info.x11.display;
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, info.info.x11.window, &attributes) == 0) {
        return false;
    }
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    const Window named = checkWindow(display, attributes.root, check);
    // The named window is the manager's own; one of a manager that crashed
    // is gone, and asking for its property then is a failed request.
    if (named == 0) {
        return false;
    }
    XErrorHandler previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    const bool running = checkWindow(display, named, check) == named;
    XSync(display, False);
    XSetErrorHandler(previous);
    return running;
}

} // namespace x_desktop
