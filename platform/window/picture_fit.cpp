/*
 * Works out how large the window opens and where the picture sits in it, then maps pointer
 * positions back to picture dots. The shape from pictureAspect feeds the sizing functions and
 * fitPicture, whose Placement pointerOnPicture inverts. Nothing is kept between calls.
 */
#include "platform/window/picture_fit.h"

#include <algorithm>

namespace {

bool fits(Area size, Area room) {
    return size.width <= room.width && size.height <= room.height;
}

std::string sizeText(Area a) {
    return std::to_string(a.width) + "x" + std::to_string(a.height);
}

} // namespace

// Without square pixels the height gives way to a 4:3 shape: 720x400 becomes 720x540.
Area pictureAspect(DisplaySize picture, bool squarePixels) {
    return squarePixels ? Area{picture.width, picture.height}
                        : Area{picture.width, picture.width * 3 / 4};
}

Area scaledSize(Area aspect, int scale) {
    return Area{aspect.width * scale, aspect.height * scale};
}

Placement fitPicture(Area area, Area aspect) {
    // Width-bound when the area is relatively wider than the shape, else
    // height-bound; the other side rounded to the nearest pixel.
    int w = area.width;
    // Both sides of the aspect must be positive, as each can be a divisor. A 720x540 shape in
    // 1000x600 first gives h = 750, too tall, so h = 600 and w = 800, placed at x = 100.
    int h = (area.width * aspect.height + aspect.width / 2) / aspect.width;
    if (h > area.height) {
        h = area.height;
        w = (area.height * aspect.width + aspect.height / 2) / aspect.height;
    }
    w = std::max(1, std::min(w, area.width));
    h = std::max(1, std::min(h, area.height));
    return Placement{(area.width - w) / 2, (area.height - h) / 2, w, h};
}

Area firstWindowSize(Area room, Area aspect) {
    if (!fits(aspect, room)) {
        const Placement p = fitPicture(room, aspect);
        return Area{p.width, p.height};
    }
    int scale = 1;
    while (fits(scaledSize(aspect, scale + 1), room)) {
        ++scale;
    }
    return scaledSize(aspect, scale);
}

Area askedWindowSize(Area room, Area aspect, int scale, std::string& said) {
    // An empty `said` tells the caller the asked scale was granted.
    said.clear();
    const Area asked = scaledSize(aspect, scale);
    if (fits(asked, room)) {
        return asked;
    }
    const Area size = firstWindowSize(room, aspect);
    said = "--scale " + std::to_string(scale) + " makes the window " + sizeText(asked) +
           ", more than the " + sizeText(room) + " the desktop has for it: it opens at " +
           sizeText(size);
    return size;
}

PointerOnPicture pointerOnPicture(const Placement& placement, DisplaySize picture, int x, int y) {
    if (placement.width <= 0 || placement.height <= 0) {
        return PointerOnPicture{false, 0, 0};
    }
    const int px = x - placement.x, py = y - placement.y;
    const bool inside = px >= 0 && px < placement.width && py >= 0 && py < placement.height;
    // The dot drawn at that pixel: the one under the pixel's centre.
    const auto dotUnder = [](int pixel, int placed, int dots) {
        // Clamping gives a pointer outside the picture the nearest edge dot, while `inside` still
        // reports false. With 720 dots over 1440 pixels, pixel 1439 gives 2879 * 720 / 2880, dot
        // 719.
        const int on = std::clamp(pixel, 0, placed - 1);
        return static_cast<int>((2LL * on + 1) * dots / (2LL * placed));
    };
    return PointerOnPicture{inside, dotUnder(px, placement.width, picture.width),
                            dotUnder(py, placement.height, picture.height)};
}
