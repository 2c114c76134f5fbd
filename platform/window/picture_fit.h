// Where the VGA's picture goes in the window: pure arithmetic, no SDL. The
// picture is shown as on a 4:3 monitor (or with its dots square), as large
// as the window allows, centred with black around it, each window pixel
// the nearest dot's colour; and the size the window opens at on a desktop.
#pragma once

#include <string>

#include "platform/display/vga_display.h"

struct Area {
    int width;
    int height;
    bool operator==(const Area&) const = default;
};

struct Placement {
    int x, y, width, height;
    bool operator==(const Placement&) const = default;
};

// The shape the picture is shown at: 4:3, or the dots' own (square dots).
Area pictureAspect(DisplaySize picture, bool squarePixels);

// The shape scaled by a whole number `scale` (dots `scale` pixels across).
Area scaledSize(Area aspect, int scale);

// The largest rectangle of the aspect's shape inside `area` (at least 1 by
// 1), centred.
Placement fitPicture(Area area, Area aspect);

// The window's first size inside `room` (the desktop's work area less the
// window's frame): the largest whole scale that fits, or where not even
// scale 1 fits, the largest size of the shape that does.
Area firstWindowSize(Area room, Area aspect);

// The size asked for with --scale N, kept when it fits `room`; otherwise
// the first size, and `said` tells why (for standard error).
Area askedWindowSize(Area room, Area aspect, int scale, std::string& said);

// The desktop pointer at (x, y) in a window whose picture of `picture` dots
// has `placement`: the dot under it, the nearest edge dot when it is off
// the picture, and whether it is on it.
struct PointerOnPicture {
    bool inside;
    int dotX, dotY;
    bool operator==(const PointerOnPicture&) const = default;
};
PointerOnPicture pointerOnPicture(const Placement& placement, DisplaySize picture, int x, int y);
