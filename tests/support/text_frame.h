// A text-mode frame as the VGA starts it: the BIOS's attribute palette and
// DAC, every cell a light grey space, the cursor hidden. For the tests that
// draw frames through the display or compare them.
#pragma once

#include <cstddef>

#include "platform/console.h"
#include "platform/pc/attribute_controller.h"
#include "platform/pc/dac.h"
#include "platform/pc/frame.h"

inline Frame textFrame() {
    Frame f;
    f.palette = biosDefaultPalette;
    f.dac = biosDefaultDac;
    for (std::size_t i = 0; i < f.cells.size(); i += 2) {
        f.cells[i] = ' ';
        f.cells[i + 1] = defaultAttribute;
    }
    f.cursorVisible = false;
    return f;
}
