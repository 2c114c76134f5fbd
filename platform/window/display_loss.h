// The desktop going away under the window (a logout, a crashed X server, a
// lost remote display): Xlib's own answer to a broken connection is to end
// the process from inside the call that found it, and the exit handlers
// then draw through the dead connection again. Here the break is only
// noted; the back end ends the run as closing the window does, touching
// the window system no more.
#pragma once

#include <SDL.h>

namespace display_loss {

// Before SDL starts: a failed X request that is no fault of the run's (a
// message to a window already gone) does not end the process. SDL keeps
// the handler it finds at its start and puts it back at its end, before
// it closes its connections.
void takeOverFailedRequests();

// Takes over Xlib's handling of a broken connection for the window's X
// display (nothing when SDL draws another way).
void watch(SDL_Window* window);

// Whether the connection broke. From then on no SDL video call may be made.
bool happened();

} // namespace display_loss
