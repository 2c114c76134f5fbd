// Places where a test can hold the door, to kill it at its worst moment.
#pragma once

namespace door {

// With ZORVAPP_DOOR_HOLD=<point> in the environment, the process stops
// itself here (SIGSTOP) until it is continued or killed; otherwise nothing.
// Only the operator sets a door's environment (sshd's SetEnv).
void faultPoint(const char* point);

} // namespace door
