// What the two role menus share: the items, their drawing and the key table.
#include "app/menus.h"

#include "app/role.h"
#include "platform/console.h"
#include "platform/keys.h"

// Draws single menu items and turns key bytes into moves of roleChoice; menuKey only unhighlights
// the item left, so the calling loop must highlight the new one.
void drawMenuItem(std::int16_t item, std::uint8_t attr) {
    consoleGoto(menuColumn, menuFirstRow + item);
    consoleSetAttr(attr);
    consolePrint("%s", menuItems[item]);
}

MenuKeyAction menuKey(std::uint8_t key) {
    std::int16_t next;
    switch (key) {
    case KeyEnter:
        return MenuKeyAction::Choose;
    case ScanUp:
        // Wraps from 0 to 3, keeping the choice a valid index into menuItems.
        next = roleChoice == Artist ? Quit : roleChoice - 1;
        break;
    case ScanPageUp:
        next = Artist;
        break;
    case ScanDown:
        next = roleChoice == Quit ? Artist : roleChoice + 1;
        break;
    case ScanPageDown:
        next = Quit;
        break;
    default:
        return MenuKeyAction::Ignored;
    }
    // Comes before the assignment, while roleChoice still names the old item, which would
    // otherwise stay highlighted.
    drawMenuItem(roleChoice, MenuItemPlain);
    roleChoice = next;
    return MenuKeyAction::Moved;
}
