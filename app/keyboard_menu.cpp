// The role menu without a mouse: a highlight that flashes on the item it
// lands on, moved by the cursor and page keys, left with Enter.
#include <cstdint>

#include "app/menus.h"
#include "app/role.h"
#include "platform/console.h"

namespace {

// Dark grey, light grey, then light cyan on magenta: the last one is the
// resting highlight.
constexpr std::uint8_t flashAttributes[] = {0x58, 0x57, MenuItemHighlight};
constexpr unsigned flashStepMs = 30;

void flashItem() {
    for (std::uint8_t attr : flashAttributes) {
        drawMenuItem(roleChoice, attr);
        delayMs(flashStepMs);
    }
}

std::uint8_t readMenuKey() {
    int key = readKey();
    if (key == 0) {
        key = readKey();
    }
    return static_cast<std::uint8_t>(key);
}

} // namespace

void runKeyboardMenu() {
    roleChoice = Artist;
    flashItem();
    for (;;) {
        switch (menuKey(readMenuKey())) {
        case MenuKeyAction::Choose:
            return;
        case MenuKeyAction::Moved:
            flashItem();
            break;
        case MenuKeyAction::Ignored:
            // The highlight stays as it is, without a new flash.
            break;
        }
    }
}
