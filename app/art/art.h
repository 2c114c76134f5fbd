// The six screen images, embedded at build time from the BIN files beside
// this header and stored one after another in the order of artImages:
// character then attribute per cell, 80 per row.
#pragma once

#include <cstdint>

#include "platform/console.h"

// Each image's source file and rows, in storage order: the one list of them
// that the build (embed_art checks every BIN against it) and the program read.
struct ArtImage {
    const char* file;
    int rows;
};

enum ArtImageIndex : int {
    TitleArt,
    HeaderArt,
    ClosingArt,
    ArtistFormArt,
    CoderFormArt,
    CourierFormArt,
    artImageCount,
};

constexpr ArtImage artImages[artImageCount] = {
    {"title.bin", 25},       {"header.bin", 8},      {"closing.bin", 25},
    {"artist-form.bin", 14}, {"coder-form.bin", 15}, {"courier-form.bin", 15},
};

constexpr int artImageBytes(int index) {
    return artImages[index].rows * screenColumns * bytesPerCell;
}

// Where image `index` starts inside screenArt; artImageCount gives the end.
constexpr int artImageOffset(int index) {
    int offset = 0;
    for (int i = 0; i < index; ++i) {
        offset += artImageBytes(i);
    }
    return offset;
}

constexpr int titleImageRows = artImages[TitleArt].rows;
constexpr int headerImageRows = artImages[HeaderArt].rows;
constexpr int closingImageRows = artImages[ClosingArt].rows;
constexpr int artistFormImageRows = artImages[ArtistFormArt].rows;
constexpr int coderFormImageRows = artImages[CoderFormArt].rows;
constexpr int courierFormImageRows = artImages[CourierFormArt].rows;

extern const ScreenImage* const titleImage;
extern const ScreenImage* const headerImage;
extern const ScreenImage* const closingImage;
extern const ScreenImage* const artistFormImage;
extern const ScreenImage* const coderFormImage;
extern const ScreenImage* const courierFormImage;

// All six, in order (16,320 bytes).
extern const std::uint8_t screenArt[artImageOffset(artImageCount)];
