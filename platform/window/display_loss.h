// The desktop going away under the window (a logout, a crashed X server, a
// lost remote display), or the window alone destroyed by another program
// (xdotool windowclose, xkill on the window): Xlib's own answer to either
// is to end the process from inside the call that found it, and the exit
// handlers then draw through the dead connection, or wait on the window
// that is gone, again. Here the loss is only noted; the back end ends the
// run as closing the window does, touching the window system no more.
#pragma once

#include <SDL.h>

namespace display_loss {

// Before SDL starts: a failed X request that is no fault of the run's (a
// message to a window already gone) does not end the process. SDL keeps
// the handler it finds at its start and puts it back at its end, before
// it closes its connections.
void takeOverFailedRequests();

// Takes over Xlib's handling of a broken connection for the window's X
// display, and watches for the window's destruction (nothing when SDL
// draws another way).
void watch(SDL_Window* window);

// The program gives the window back itself: its destruction from here on
// is no loss.
void forget();

// An event SDL passed on from the window system (SDL_SYSWMEVENT): the
// window's destruction is one.
void noteSystemEvent(const SDL_Event& event);

// Whether the connection broke or the window was destroyed. From then on
// no SDL video call may be made.
bool happened();

} // namespace display_loss
