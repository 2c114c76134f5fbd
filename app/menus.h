// The two role menus. Both leave the choice in roleChoice.
#pragma once

void runKeyboardMenu();
void runMouseMenu();

// The four item texts, 21 characters each, drawn from column 54 of rows 8 to 11.
extern const char* const menuItems[4];
