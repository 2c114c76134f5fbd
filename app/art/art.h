// The six screen images, embedded at build time, stored one after another in
// this order (16,320 bytes): character then attribute per cell, 80 per row.
#pragma once

#include <cstdint>

#include "platform/console.h"

constexpr int titleImageRows = 25;
constexpr int headerImageRows = 8;
constexpr int closingImageRows = 25;
constexpr int artistFormImageRows = 14;
constexpr int coderFormImageRows = 15;
constexpr int courierFormImageRows = 15;

extern const ScreenImage* const titleImage;
extern const ScreenImage* const headerImage;
extern const ScreenImage* const closingImage;
extern const ScreenImage* const artistFormImage;
extern const ScreenImage* const coderFormImage;
extern const ScreenImage* const courierFormImage;

// All six, in order.
extern const std::uint8_t screenArt[16320];
