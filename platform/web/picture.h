// The frame as the page's canvas takes it: RGBA pixels, rows top down.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/pc/frame.h"

struct PictureSize {
    int width, height;
};

// Draws `frame` into `rgba` (resized to fit) and says its size.
PictureSize drawPicture(const Frame& frame, std::vector<std::uint8_t>& rgba);
