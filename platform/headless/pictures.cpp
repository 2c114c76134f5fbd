// Linked into the headless programs that write pictures (zorvapp-headless,
// the cursor demonstration): the headless machine's frames through the VGA
// display into PNG files.
#include "platform/display/vga_display.h"
#include "platform/headless/headless.h"
#include "tools/png_file.h"

#include <vector>

namespace {

bool writeFramePng(const Frame& frame, const std::string& path) {
    const DisplaySize size = displaySize(frame);
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(size.width) * size.height);
    drawFrame(frame, refreshAt(frame.timeNs), pixels.data(), PixelFormat::Xrgb8888);
    RgbImage image(size.width, size.height);
    for (int y = 0; y < size.height; ++y) {
        for (int x = 0; x < size.width; ++x) {
            const std::uint32_t p = pixels[static_cast<std::size_t>(y) * size.width + x];
            image.set(x, y, static_cast<std::uint8_t>(p >> 16), static_cast<std::uint8_t>(p >> 8),
                      static_cast<std::uint8_t>(p));
        }
    }
    return writePng(path, image);
}

// Registered while static objects are built, before the program's own.
const bool registered = [] {
    headless::setPictureWriter(writeFramePng);
    return true;
}();

} // namespace
