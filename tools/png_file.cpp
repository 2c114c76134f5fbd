/*
 * Holds an RGB picture as one packed byte array and moves it to and from PNG through libpng.
 * Drawing goes through a bounds-checked pixel setter, while the writer and reader use the array
 * directly, so both depend on its size staying width * height * 3.
 */
#include "tools/png_file.h"

#include <cstdio>
#include <png.h>

RgbImage::RgbImage(int columns, int rows)
    : width(columns), height(rows), pixels(static_cast<std::size_t>(columns) * rows * 3) {}

void RgbImage::set(int x, int y, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    if (x < 0 || y < 0 || x >= width || y >= height) {
        return;
    }
    // Widening y first keeps the product out of int range limits. With width 10, x 2 and y 1 the
    // offset is (10 + 2) * 3 = 36.
    std::uint8_t* p = &pixels[(static_cast<std::size_t>(y) * width + x) * 3];
    p[0] = r;
    p[1] = g;
    p[2] = b;
}

// Parts outside the picture are dropped by set(), and a zero or negative size paints nothing.
void RgbImage::fill(int x, int y, int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    for (int row = y; row < y + h; ++row) {
        for (int column = x; column < x + w; ++column) {
            set(column, row, r, g, b);
        }
    }
}

bool writePng(const std::string& path, const RgbImage& image) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports errors by jumping back here, so a failure in any later png_ call also runs
    // this cleanup.
    if (png == nullptr || info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        std::fprintf(stderr, "cannot encode %s\n", path.c_str());
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width),
                 static_cast<png_uint_32>(image.height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < image.height; ++y) {
        png_write_row(png, &image.pixels[static_cast<std::size_t>(y) * image.width * 3]);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Closing flushes buffered data, so a full disk may only show up here.
    return std::fclose(file) == 0;
}

bool readPng(const std::string& bytes, RgbImage& image) {
    png_image decoded{};
    decoded.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&decoded, bytes.data(), bytes.size())) {
        return false;
    }
    decoded.format = PNG_FORMAT_RGB;
    // The header gives the size, so the buffer must be allocated before decoding. Its zeroed
    // pixels also make transparent areas come out black.
    image = RgbImage(static_cast<int>(decoded.width), static_cast<int>(decoded.height));
    if (!png_image_finish_read(&decoded, nullptr, image.pixels.data(), 0, nullptr)) {
        png_image_free(&decoded);
        return false;
    }
    return true;
}
