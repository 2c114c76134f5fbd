// Writes 24-bit RGB pictures as PNG files (libpng), for the developer tools
// that render the cursors and the headless machine's pictures; reads them back
// for the tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels; // red, green, blue per pixel, rows from the top

    RgbImage(int columns, int rows);
    void set(int x, int y, std::uint8_t r, std::uint8_t g, std::uint8_t b);
    void fill(int x, int y, int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b);
};

// False (with a message on standard error) when the file cannot be written.
bool writePng(const std::string& path, const RgbImage& image);
// Decodes a PNG file's bytes into `image`; false when they are not one.
bool readPng(const std::string& bytes, RgbImage& image);
