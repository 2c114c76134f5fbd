// The role menu without a mouse: a highlight that flashes on the item it
// lands on, moved by the cursor and page keys, left with Enter.
#include "app/menus.h"

#include <cstdint>

#include "platform/console.h"
#include "app/role.h"

const char* const menuItems[4] = {
    "(artist             )",
    "(coder              )",
    "(courier            )",
    "(quit               )",
};

namespace {

constexpr int menuColumn = 54;
constexpr int menuFirstRow = 8;
constexpr std::int16_t lastItem = Quit;

enum MenuAttribute : std::uint8_t {
    ItemPlain = 0x0B, // light cyan on black
};

// Dark grey, light grey, then light cyan on magenta: the last one is the
// resting highlight.
constexpr std::uint8_t flashAttributes[] = {0x58, 0x57, 0x5B};
constexpr unsigned flashStepMs = 30;

// The byte a key is dispatched on. The extended keys arrive as their scan
// codes, and those scan codes are the capital letters' codes too, so Shift+H
// moves the highlight just as cursor up does.
enum MenuKey : std::uint8_t {
    KeyEnter = 13,
    ScanUp = 72,       // 'H'
    ScanPageUp = 73,   // 'I'
    ScanDown = 80,     // 'P'
    ScanPageDown = 81, // 'Q'
};

void drawItem(std::uint8_t attr) {
    consoleGoto(menuColumn, menuFirstRow + roleChoice);
    consoleSetAttr(attr);
    consolePrint("%s", menuItems[roleChoice]);
}

void flashItem() {
    for (std::uint8_t attr : flashAttributes) {
        drawItem(attr);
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
        switch (readMenuKey()) {
        case KeyEnter:
            return;
        case ScanUp:
            drawItem(ItemPlain);
            roleChoice = roleChoice == Artist ? lastItem : roleChoice - 1;
            break;
        case ScanPageUp:
            drawItem(ItemPlain);
            roleChoice = Artist;
            break;
        case ScanDown:
            drawItem(ItemPlain);
            roleChoice = roleChoice == lastItem ? Artist : roleChoice + 1;
            break;
        case ScanPageDown:
            drawItem(ItemPlain);
            roleChoice = lastItem;
            break;
        default:
            // Any other key: the highlight stays as it is, without a new flash.
            continue;
        }
        flashItem();
    }
}
