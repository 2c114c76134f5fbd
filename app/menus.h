// The two role menus and what they share: the items, where they stand,
// their colours and the keys that move the choice. Both menus leave the
// choice in roleChoice.
#pragma once

#include <array>
#include <cstdint>

#include "app/role.h"

void runKeyboardMenu();
void runMouseMenu();

// The item texts, one per RoleChoice: each role's, then quit's; 21
// characters each, drawn from column 54 (item k on row 8 + k).
constexpr int menuItemCount = roleCount + 1;
inline constexpr char quitMenuItem[] = "(quit               )";
static_assert(sizeof quitMenuItem - 1 == menuItemWidth);

constexpr std::array<const char*, menuItemCount> makeMenuItems() {
    std::array<const char*, menuItemCount> items{};
    for (int item = 0; item < roleCount; ++item) {
        items[item] = roles[item].menuItem;
    }
    items[Quit] = quitMenuItem;
    return items;
}
inline constexpr std::array<const char*, menuItemCount> menuItems = makeMenuItems();
constexpr int menuColumn = 54;
constexpr int menuFirstRow = 8;
// The title's menu panel is blank from its top edge down to row 13.
constexpr int menuPanelLastBlankRow = 13;
static_assert(menuFirstRow + menuItemCount - 1 <= menuPanelLastBlankRow,
              "every item fits in the blank top of the title's menu panel");
// A click counts on an item's first 19 characters; the last two are not
// part of its hit area.
constexpr int menuHitColumns = 19;

enum MenuAttribute : std::uint8_t {
    MenuItemPlain = 0x0B,     // light cyan on black: an item not highlighted
    MenuItemHighlight = 0x5B, // light cyan on magenta: the resting highlight
};

// Draws item `item` in `attr`, leaving `attr` current.
void drawMenuItem(std::int16_t item, std::uint8_t attr);

enum class MenuKeyAction : std::uint8_t {
    Choose, // Enter
    Moved,  // a navigation key: the item left is redrawn plain, roleChoice moved
    Ignored,
};

// The key table of both menus. The byte is dispatched as it stands, after a
// 0 prefix or not: the extended keys' scan codes are the capital letters'
// codes too, so Shift+H moves the choice just as cursor up does.
MenuKeyAction menuKey(std::uint8_t key);
