// The role menu with the mouse: the keyboard as in the other menu, and a
// release of the left button on an item's row chooses it.
#include <cstdint>

#include "mouse/mouse_device.h"
#include "platform/console.h"
#include "app/menus.h"
#include "app/role.h"

namespace {

constexpr std::uint8_t highlightAttr = 0x5B;
constexpr std::uint8_t itemAttr = 0x0B;
constexpr int itemColumn = 54;
constexpr int firstItemRow = 8;
constexpr int noKey = '/'; // what the loop takes when no key is waiting

enum MenuKey : std::uint8_t {
    KeyEnter = 13,
    KeyUp = 72,
    KeyPageUp = 73,
    KeyDown = 80,
    KeyPageDown = 81,
};

// Hit areas in driver coordinates: the item's row, columns 54 to 72.
struct HitArea {
    std::uint16_t left, top, right, bottom;
};
constexpr HitArea hitAreas[4] = {
    {424, 56, 568, 56},
    {424, 64, 568, 64},
    {424, 72, 568, 72},
    {424, 80, 568, 80},
};

void drawItem(std::uint8_t attr) {
    consoleGoto(itemColumn, firstItemRow + roleChoice);
    consoleSetAttr(attr);
    consolePrint("%s", menuItems[roleChoice]);
}

} // namespace

void runMouseMenu() {
    for (;;) {
        theMouse.poll();
        drawItem(highlightAttr);

        int key = noKey;
        if (keyReady()) {
            key = readKey();
            if (key == 0) {
                key = readKey();
            }
        }
        switch (static_cast<std::uint8_t>(key)) {
        case KeyEnter:
            return;
        case KeyUp:
            drawItem(itemAttr);
            roleChoice = static_cast<std::int16_t>(roleChoice == Artist ? Quit : roleChoice - 1);
            break;
        case KeyPageUp:
            drawItem(itemAttr);
            roleChoice = Artist;
            break;
        case KeyDown:
            drawItem(itemAttr);
            roleChoice = static_cast<std::int16_t>(roleChoice == Quit ? Artist : roleChoice + 1);
            break;
        case KeyPageDown:
            drawItem(itemAttr);
            roleChoice = Quit;
            break;
        default:
            break;
        }

        if (theMouse.readReleases(LeftButton) == 0) {
            continue;
        }
        for (std::int16_t item = Artist; item <= Quit; ++item) {
            const HitArea& a = hitAreas[item];
            if (theMouse.inRect(a.left, a.top, a.right, a.bottom)) {
                roleChoice = item;
                theMouse.disable();
                return;
            }
        }
    }
}
