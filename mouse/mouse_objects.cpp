// The mouse module's objects with static storage. They live in one
// translation unit so that they are built in the order the program needs:
// the cursor catalogue, then theMouse (which resets the driver and hooks the
// timer tick), then clickHandlerSpec; theMouse is destroyed after main.
#include "mouse/mouse_device.h"

#include "mouse/cursor_catalogue.inc"

MouseDevice theMouse;
HandlerSpec clickHandlerSpec{0x7E, driverEventEntry};
