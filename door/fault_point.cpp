/*
 * Raises SIGSTOP in its own process when the environment's value equals the whole point name.
 */
#include "door/fault_point.h"

#include <csignal>
#include <cstdlib>
#include <cstring>

namespace door {

void faultPoint(const char* point) {
    const char* held = std::getenv("ZORVAPP_DOOR_HOLD");
    if (held != nullptr && std::strcmp(held, point) == 0) {
        std::raise(SIGSTOP);
    }
}

} // namespace door
