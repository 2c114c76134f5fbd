// The two globals that the flow, the menus and the form share.
#include "app/role.h"

std::int16_t roleChoice = Artist;
std::int16_t mouseReady = 0;
