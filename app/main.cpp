// The program's whole visible life, in one pass from the first look at the
// screen to the closing screen. Nothing repeats and nothing leaves early.
#include <cstdint>

#include "app/art/art.h"
#include "app/form.h"
#include "app/menus.h"
#include "app/palette.h"
#include "app/role.h"
#include "mouse/mouse_device.h"
#include "platform/bios.h"
#include "platform/console.h"
#include "platform/mouse_driver.h"

namespace {

enum ScreenAttribute : std::uint8_t {
    LightGreyOnBlack = defaultAttribute,
};

constexpr std::uint8_t greyLevel = 188; // DAC level 47 of 63 for every component
constexpr int dacShift = 2;             // the BIOS answers 0..63; the program keeps 0..255
constexpr std::uint16_t dacRegisters = 256;

constexpr unsigned pauseUnderGreyMs = 400;
constexpr unsigned transitionStepMs = 10;

// Every kind of event the driver reports: movement and each button's press
// and release.
constexpr std::uint8_t everyMouseEvent = 0xFF;
// The 25 text rows in the driver's rows of 8 pixels.
constexpr std::uint16_t firstPixelRow = 0;
constexpr std::uint16_t lastPixelRow = 199;

// The row the command shell continues on: the first empty row under the
// closing screen's art.
constexpr int shellRow = 19;

// Indexed by the driver's mouse type; types without a name report nothing.
constexpr const char* mouseFoundMessages[] = {
    nullptr, // types start at BusMouse
    "\nBus mouse found    ",
    "\nSerial mouse found ",
    "\nInPort mouse found ",
    "\nPS/2 mouse found   ",
    "\nHP mouse found     ",
};

void reportMouse() {
    mouseReady = 0;
    if (theMouse.installed) {
        if (theMouse.mouseType >= BusMouse && theMouse.mouseType <= HpMouse) {
            ttyPrint("%s", mouseFoundMessages[theMouse.mouseType]);
        }
        mouseReady = 1;
    } else {
        ttyPrint("%s", "\nNo mouse found!");
    }
}

// The first drawing: artist highlighted, the others plain.
void drawMenu() {
    drawMenuItem(Artist, MenuItemHighlight);
    for (std::int16_t item = Coder; item <= Quit; ++item) {
        drawMenuItem(item, MenuItemPlain);
    }
    consoleSetAttr(LightGreyOnBlack);
}

void runMenuWithMouse() {
    theMouse.setHandler(everyMouseEvent, driverEventEntry);
    theMouse.enable();
    theMouse.setRowRange(firstPixelRow, lastPixelRow);
    theMouse.show();
    theMouse.setTextCursor(textInverseCursor);
    runMouseMenu();
}

// The screen slides down and out, row by row. The clears use whatever
// attribute the menu or the form left current, so the rows that open at the
// top take that colour.
void scrollAway(ScreenImage* saved) {
    consoleGetRect(1, 1, screenColumns, screenRows, saved);
    for (int top = 1; top <= screenRows; ++top) {
        consoleClear();
        consolePutRect(1, top, screenColumns, screenRows, saved);
        delayMs(transitionStepMs);
    }
}

// The closing screen rises from the bottom row into place; each pass
// overwrites the one before, so no clear is needed between them.
void scrollInClosing() {
    for (int shown = 0; shown < closingImageRows; ++shown) {
        consolePutRect(1, screenRows - shown, screenColumns, screenRows, closingImage);
        if (shown < closingImageRows - 1) {
            delayMs(transitionStepMs);
        }
    }
}

} // namespace

int main() {
    Palette foundPalette;
    Palette greyPalette;
    ScreenImage savedScreen[screenColumns * screenRows * bytesPerCell];

    biosReadDacBlock(0, dacRegisters, foundPalette.bytes);
    for (std::size_t b = 0; b < sizeof(Palette::bytes); ++b) {
        foundPalette.bytes[b] = static_cast<std::uint8_t>(foundPalette.bytes[b] << dacShift);
        greyPalette.bytes[b] = greyLevel;
    }

    reportMouse();
    consoleCursorShape(CursorShape::hidden);

    // Written back as found: no colour changes, and the pixel mask is set.
    setPalette(foundPalette);
    fadePalette(foundPalette, greyPalette);

    // Drawn while every colour is the same grey, so none of it shows yet.
    consolePutRect(1, 1, screenColumns, screenRows, titleImage);
    drawMenu();
    delayMs(pauseUnderGreyMs);
    fadePalette(greyPalette, foundPalette);

    if (mouseReady) {
        runMenuWithMouse();
    } else {
        runKeyboardMenu();
    }

    if (roleChoice < Quit) {
        showRoleForm();
    }

    scrollAway(savedScreen);

    consoleSetAttr(LightGreyOnBlack);
    consoleCursorShape(CursorShape::normal);
    consoleClear();
    scrollInClosing();

    consoleGoto(1, shellRow);
    // The applicant never leaves believing a file exists that does not.
    if (!applicationOnDisk()) {
        showUnsavedApplication();
        return 1;
    }
    return 0;
}
