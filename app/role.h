// The applicant's choice of role and whether a mouse is ready: the two
// globals the flow, the menus and the form share.
#pragma once

#include <cstdint>

enum RoleChoice : std::int16_t {
    Artist = 0,
    Coder = 1,
    Courier = 2,
    Quit = 3,
};

extern std::int16_t roleChoice; // 0 at start
extern std::int16_t mouseReady; // 0 at start; 1 once theMouse reports a driver
