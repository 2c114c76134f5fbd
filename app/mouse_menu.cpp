// The role menu with the mouse: the keyboard as in the other menu, and a
// release of the left button on an item's row chooses it.
#include <cstdint>

#include "app/menus.h"
#include "app/role.h"
#include "mouse/mouse_device.h"
#include "platform/console.h"

namespace {

constexpr int noKey = '/'; // what the loop takes when no key is waiting

// The driver's text-mode coordinates: cell (column, row) is 8x8 pixels from
// x = 8 * (column - 1), y = 8 * (row - 1).
constexpr std::uint16_t cellPixels = 8;

// The first pixel of a 1-based column or row.
constexpr std::uint16_t firstPixel(int cell) {
    return static_cast<std::uint16_t>(cellPixels * (cell - 1));
}

// The item's row, over its first menuHitColumns characters.
bool clickedOn(std::int16_t item) {
    const std::uint16_t y = firstPixel(menuFirstRow + item);
    return theMouse.inRect(firstPixel(menuColumn), y, firstPixel(menuColumn + menuHitColumns - 1),
                           y) != 0;
}

} // namespace

void runMouseMenu() {
    for (;;) {
        theMouse.poll();
        drawMenuItem(roleChoice, MenuItemHighlight);

        int key = noKey;
        if (keyReady()) {
            key = readKey();
            if (key == 0) {
                key = readKey();
            }
        }
        if (menuKey(static_cast<std::uint8_t>(key)) == MenuKeyAction::Choose) {
            return;
        }

        if (theMouse.readReleases(LeftButton) == 0) {
            continue;
        }
        for (std::int16_t item = Artist; item <= Quit; ++item) {
            if (clickedOn(item)) {
                roleChoice = item;
                theMouse.disable();
                return;
            }
        }
    }
}
