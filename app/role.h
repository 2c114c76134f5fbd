// The roles an applicant can apply for, one row each, and the two globals
// the flow, the menus and the form share. Everything that differs between
// the roles is in its row: the menus, the form, the art's build and the
// inbox reader all read the table below, so a new role is one row (and its
// enumerator, its form's BIN file and its fields).
#pragma once

#include <cstddef>
#include <cstdint>

enum RoleChoice : std::int16_t {
    Artist = 0,
    Coder = 1,
    Courier = 2,
    Quit = 3, // the menu's last item, after the roles
};

extern std::int16_t roleChoice; // 0 at start
extern std::int16_t mouseReady; // 0 at start; 1 once theMouse reports a driver

// A field on its placeholder run: the first dot and the number of dots. The
// file gets `label` before the field is read and `after` right after it.
struct FormField {
    const char* label;
    int column;
    int row;
    std::int16_t length;
    const char* after;
};

struct FormFields {
    const FormField* first;
    std::size_t count;

    constexpr const FormField* begin() const { return first; }
    constexpr const FormField* end() const { return first + count; }
};

// Every form is drawn from this row, under the banner.
constexpr int formTop = 9;

struct Role {
    const char* menuItem; // 21 characters: "(" + name, padded, ")"
    const char* name;     // the file's first line ends in " (name)"
    const char* formArt;  // the form image's BIN file in app/art/
    int formRows;         // drawn from formTop down
    FormFields fields;    // between the phone number and the closing block
    int closingRowOffset; // rows the closing block stands below the artist form's
};

// The fields between the phone number and the closing block, in the order
// they are asked.
inline constexpr FormField artistFields[] = {
    {"user refs[2]: ", 39, 11, 14, " , "}, {"", 39, 12, 14, "\n"},
    {"experience: ", 57, 12, 21, "\n"},    {"internet address: ", 39, 13, 39, "\n"},
    {"affilliations: ", 15, 14, 63, "\n"},
};
inline constexpr FormField coderFields[] = {
    {"user refs[2]: ", 39, 11, 14, " , "}, {"", 39, 12, 14, "\n"},
    {"experience: ", 57, 12, 21, "\n"},    {"internet address: ", 39, 13, 39, "\n"},
    {"languages: ", 11, 14, 67, "\n"},     {"affilliations: ", 15, 15, 63, "\n"},
};
inline constexpr FormField courierFields[] = {
    // The second label's bracket stands under the first one's.
    {"user refs[001]: ", 39, 11, 39, "\n"},   {"         [002]: ", 39, 12, 39, "\n"},
    {"internet address: ", 39, 13, 39, "\n"}, {"experience: ", 12, 14, 66, "\n"},
    {"affilliations: ", 14, 15, 64, "\n"},
};

template <std::size_t n> constexpr FormFields fieldsOf(const FormField (&fields)[n]) {
    return {fields, n};
}

// Indexed by RoleChoice.
inline constexpr Role roles[] = {
    {"(artist             )", "artist", "artist-form.bin", 14, fieldsOf(artistFields), 0},
    {"(coder              )", "coder", "coder-form.bin", 15, fieldsOf(coderFields), 1},
    {"(courier            )", "courier", "courier-form.bin", 15, fieldsOf(courierFields), 1},
};

constexpr int roleCount = static_cast<int>(sizeof roles / sizeof roles[0]);
static_assert(roleCount == Quit, "one row per RoleChoice before Quit");

// Whether `check` holds for every row, for the checks at compile time.
template <typename Check> constexpr bool everyRole(Check check) {
    for (const Role& role : roles) {
        if (!check(role)) {
            return false;
        }
    }
    return true;
}

// Every item is as wide as the menu and names its role.
constexpr std::size_t menuItemWidth = 21;
constexpr bool itemNamesItsRole(const Role& role) {
    const char* item = role.menuItem;
    std::size_t at = 0;
    if (item[at++] != '(') {
        return false;
    }
    for (const char* c = role.name; *c != '\0'; ++c) {
        if (item[at++] != *c) {
            return false;
        }
    }
    while (item[at] == ' ') {
        ++at;
    }
    return item[at] == ')' && item[at + 1] == '\0' && at + 1 == menuItemWidth;
}
static_assert(everyRole(itemNamesItsRole), "a menu item is \"(\" + the role's name, padded, \")\"");
