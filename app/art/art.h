// The screen images (three pictures and one form per role), embedded at
// build time from the BIN files beside this header and stored one after another
// in the order of artImage(): character then attribute per cell, 80 per row.
#pragma once

#include <cstdint>

#include "app/role.h"
#include "platform/console.h"

// Each image's source file and rows, in storage order: the one list of them
// that the build (embed_art checks every BIN against it, and CMake reads the
// names) and the program read. The three pictures come first, then one form
// per role, in the order of the role table.
struct ArtImage {
    const char* file;
    int rows;
};

enum ArtImageIndex : int {
    TitleArt,
    HeaderArt,
    ClosingArt,
    FirstFormArt,
    ArtistFormArt = FirstFormArt + Artist,
    CoderFormArt = FirstFormArt + Coder,
    CourierFormArt = FirstFormArt + Courier,
    artImageCount = FirstFormArt + roleCount,
};

inline constexpr ArtImage pictureImages[FirstFormArt] = {
    {"title.bin", 25},
    {"header.bin", 8},
    {"closing.bin", 25},
};

constexpr ArtImage artImage(int index) {
    if (index < FirstFormArt) {
        return pictureImages[index];
    }
    const Role& role = roles[index - FirstFormArt];
    return {role.formArt, role.formRows};
}

constexpr int artImageBytes(int index) {
    return artImage(index).rows * screenColumns * bytesPerCell;
}

// Where image `index` starts inside screenArt; artImageCount gives the end.
constexpr int artImageOffset(int index) {
    int offset = 0;
    for (int i = 0; i < index; ++i) {
        offset += artImageBytes(i);
    }
    return offset;
}

constexpr int titleImageRows = artImage(TitleArt).rows;
constexpr int headerImageRows = artImage(HeaderArt).rows;
constexpr int closingImageRows = artImage(ClosingArt).rows;
constexpr int artistFormImageRows = artImage(ArtistFormArt).rows;
constexpr int coderFormImageRows = artImage(CoderFormArt).rows;
constexpr int courierFormImageRows = artImage(CourierFormArt).rows;

extern const ScreenImage* const titleImage;
extern const ScreenImage* const headerImage;
extern const ScreenImage* const closingImage;
extern const ScreenImage* const artistFormImage;
extern const ScreenImage* const coderFormImage;
extern const ScreenImage* const courierFormImage;

// The form of role `role` (a RoleChoice below Quit).
const ScreenImage* formImage(int role);

// All of them, in order (16,320 bytes for the three roles).
extern const std::uint8_t screenArt[artImageOffset(artImageCount)];
