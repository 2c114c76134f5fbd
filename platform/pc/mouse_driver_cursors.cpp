// The driver's cursors over a frame: the text cursor composed into a copy of
// text memory, the graphics cursor handed to the display as an image.
#include "platform/pc/mouse_driver_device.h"

#include "platform/console.h"
#include "platform/pc/text_screen.h"

int MouseDriverDevice::textCursorRow() const {
    if (!cursorShown() || page != 0) {
        return 0;
    }
    const int column = x / cellPixels + 1, row = y / cellPixels + 1;
    if (column < 1 || column > TextScreen::columns || row < 1 || row > TextScreen::rows) {
        return 0;
    }
    return row;
}

void MouseDriverDevice::composeTextCursor(std::uint8_t* cells) const {
    const int row = textCursorRow();
    if (row == 0) {
        return;
    }
    const int column = x / cellPixels + 1;
    std::uint8_t* cell = cells + TextScreen::index(column, row);
    std::uint16_t word = static_cast<std::uint16_t>(cell[0] | cell[1] << 8);
    if (textCursorType == 0) {
        word = static_cast<std::uint16_t>((word & screenMask) ^ cursorMask);
    } else {
        // The hardware cursor type blinks scan lines in the cell; a composed
        // frame shows the cell with its colours swapped in its place.
        // The background (with bit 7) becomes the foreground, the
        // foreground's low three bits the background.
        const TextAttribute attr{cell[1]};
        const int swapped = attr.byte >> TextAttribute::backgroundShift |
                            (attr.foreground() & TextAttribute::backgroundMask)
                                << TextAttribute::backgroundShift;
        word = static_cast<std::uint16_t>(cell[0] | swapped << 8);
    }
    cell[0] = word & 0xFF;
    cell[1] = word >> 8;
}

GraphicsCursorImage MouseDriverDevice::graphicsCursorImage() const {
    GraphicsCursorImage image;
    const std::size_t words = static_cast<std::size_t>(graphicsWordsPerRow) * graphicsRows;
    image.shown = cursorShown() && page == 0 && graphicsMasks.size() >= 2 * words;
    if (!image.shown) {
        return image;
    }
    image.left = x - hotX;
    image.top = y - hotY;
    image.wordsPerRow = graphicsWordsPerRow;
    image.rows = graphicsRows;
    image.masks.assign(graphicsMasks.begin(), graphicsMasks.begin() + 2 * words);
    return image;
}
