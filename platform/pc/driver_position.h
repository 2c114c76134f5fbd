// Where a point on the shown picture is in the mouse driver's coordinates.
// The driver counts text mode on a virtual 640x200 screen (8 per column, 8 per
// row), spread over the whole picture whatever its size in dots; mode 10h in
// the card's 640x350 pixels. The window and the web page both map their
// pointer through this.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/video.h"

struct DriverPosition {
    std::int32_t x, y;
    bool operator==(const DriverPosition&) const = default;
};

constexpr std::int32_t driverScreenWidth = 640;
constexpr std::int32_t driverTextScreenHeight = 200;
constexpr std::int32_t driverEgaScreenHeight = 350;

// (x, y) on a picture of pictureWidth x pictureHeight, in its own pixels; a
// point off the picture goes to the nearest edge, and with no picture yet
// the driver's is the top left.
inline DriverPosition driverPosition(std::uint8_t videoMode, int pictureWidth, int pictureHeight,
                                     double x, double y) {
    if (pictureWidth <= 0 || pictureHeight <= 0) {
        return DriverPosition{0, 0};
    }
    const std::int32_t height =
        videoMode == EgaMode640x350 ? driverEgaScreenHeight : driverTextScreenHeight;
    const auto onto = [](double at, int pictureSize, std::int32_t driverSize) {
        const double scaled = std::floor(at * driverSize / pictureSize);
        return static_cast<std::int32_t>(std::clamp(scaled, 0.0, driverSize - 1.0));
    };
    return DriverPosition{onto(x, pictureWidth, driverScreenWidth), onto(y, pictureHeight, height)};
}
