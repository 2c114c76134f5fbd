// What differs between the text picture last drawn and the next one: the
// cells to draw again, so the window and the page redraw and send only
// those. Pure.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/display/vga_display.h"
#include "platform/pc/frame.h"

struct PictureChanges {
    // Everything (another mode or other colours): draw the picture whole.
    bool whole = false;
    // Per text row with a change, its changed columns from the first to the
    // last; empty when the two pictures are the same.
    std::vector<CellRect> rows;
};

// `before` as the card showed it at refresh `beforeRefresh` against `after`
// at `afterRefresh`: cells, the hardware cursor and blinking characters at
// their phases.
PictureChanges pictureChanges(const Frame& before, std::uint64_t beforeRefresh, const Frame& after,
                              std::uint64_t afterRefresh);

// The same changes as one rectangle of cells around them all, for a back end
// that sends one: `whole` as above, `any` false when nothing changed.
// Allocates nothing.
struct ChangedArea {
    bool whole = false;
    bool any = false;
    CellRect cells{};
};
ChangedArea changedArea(const Frame& before, std::uint64_t beforeRefresh, const Frame& after,
                        std::uint64_t afterRefresh);
