// The EGA software cursor of mode 10h: the window of the shape that lies on
// the screen, the four planes saved under it, and the drawing through the
// graphics controller's latches and bit mask, one read and one write per
// screen byte and plane.
#include "mouse/soft_cursor.h"

#include "platform/ports.h"
#include "platform/video.h"

std::int16_t softCursorX = -1;
std::int16_t softCursorY = -1;

// All zero until the first saveUnder: an empty window, so a restore before
// any save writes nothing.
std::uint16_t screenOffset = 0;
std::uint8_t firstColumn = 0;
std::uint8_t lastColumn = 0;
std::uint8_t firstRow = 0;
std::uint8_t rowEnd = 0;
std::uint8_t leftEdgeMask = 0;
std::uint8_t rightEdgeMask = 0;

namespace {

constexpr int screenWidth = egaBytesPerRow * 8;
constexpr int screenLastX = screenWidth - 1;
constexpr int screenLastY = egaRows - 1;
constexpr int planeCount = 4;

void setGraphics(GraphicsRegister reg, std::uint8_t value) {
    outPort(GraphicsIndex, reg);
    outPort(GraphicsData, value);
}

void selectPlaneForWrite(int plane) {
    outPort(SequencerIndex, SequencerMapMask);
    outPort(SequencerData, static_cast<std::uint8_t>(1 << plane));
}

// The screen byte of window column k in shape row r.
std::uint16_t windowByte(int row, int column) {
    return static_cast<std::uint16_t>(screenOffset + (row - firstRow) * egaBytesPerRow +
                                      (column - firstColumn));
}

} // namespace

void saveUnder(const SoftCursorShape& shape) {
    firstColumn = 0;
    lastColumn = shape.bytesPerRow;
    firstRow = 0;
    rowEnd = shape.height;

    std::int16_t left = static_cast<std::int16_t>(softCursorX - shape.hotX);
    std::int16_t top = static_cast<std::int16_t>(softCursorY - shape.hotY);
    leftEdgeMask = static_cast<std::uint8_t>(0xFF >> (left & 7));
    rightEdgeMask = static_cast<std::uint8_t>(~leftEdgeMask);

    // A hot spot off the screen (a driver range set beyond it) leaves the
    // whole shape off it at one side or the other: the window is then empty
    // and the routines touch no screen byte and no buffer byte.
    const bool offScreen = left > screenLastX || top > screenLastY ||
                           left + 8 * shape.bytesPerRow < 0 || top + shape.height <= 0;
    if (offScreen) {
        firstColumn = 0;
        lastColumn = 0;
        rowEnd = 0;
        screenOffset = 0;
    } else {
        if (left < 0) {
            firstColumn = static_cast<std::uint8_t>(-(left >> 3));
            left = 0;
        } else if (left + 8 * shape.bytesPerRow > screenLastX) {
            lastColumn = static_cast<std::uint8_t>((screenLastX - left) >> 3);
        }
        if (top < 0) {
            firstRow = static_cast<std::uint8_t>(-top);
            top = 0;
        } else if (top + shape.height > screenLastY) {
            rowEnd = static_cast<std::uint8_t>(egaRows - top);
        }
        screenOffset = static_cast<std::uint16_t>(top * egaBytesPerRow + left / 8);
    }

    setGraphics(GraphicsMode, 0);
    std::uint8_t* saved = saveBuffer;
    for (int plane = 0; plane < planeCount; ++plane) {
        setGraphics(GraphicsReadMapSelect, static_cast<std::uint8_t>(plane));
        for (int row = firstRow; row < rowEnd; ++row) {
            for (int column = firstColumn; column <= lastColumn; ++column) {
                *saved++ = displayRead(windowByte(row, column));
            }
        }
    }
}

void restoreUnder(const SoftCursorShape& shape) {
    setGraphics(GraphicsMode, 0);
    setGraphics(GraphicsDataRotate, 0);
    const std::uint8_t* saved = saveBuffer;
    for (int plane = 0; plane < planeCount; ++plane) {
        selectPlaneForWrite(plane);
        outPort(GraphicsIndex, GraphicsBitMask);
        for (int row = firstRow; row < rowEnd; ++row) {
            for (int column = firstColumn; column <= lastColumn; ++column) {
                const std::uint16_t offset = windowByte(row, column);
                // The read loads the latches, so that bits outside the bit
                // mask keep the screen's own value in the two edge columns.
                displayRead(offset);
                std::uint8_t bits = 0xFF;
                if (column == 0) {
                    bits = leftEdgeMask;
                } else if (column == shape.bytesPerRow) {
                    bits = rightEdgeMask;
                }
                outPort(GraphicsData, bits);
                displayWrite(offset, *saved++);
            }
        }
    }
    outPort(GraphicsData, 0xFF);
}

void drawSoftCursor(const SoftCursorShape& shape) {
    const int shiftRight = (softCursorX - shape.hotX) & 7;
    const int shiftLeft = 8 - shiftRight;
    const int bytesPerRow = shape.bytesPerRow;
    const int blockSize = shape.height * bytesPerRow;

    setGraphics(GraphicsMode, 0);
    setGraphics(GraphicsDataRotate, 0);
    for (int plane = 0; plane < planeCount; ++plane) {
        selectPlaneForWrite(plane);
        outPort(GraphicsIndex, GraphicsBitMask);
        const std::uint8_t* image = shape.planes + plane * blockSize;
        for (int row = firstRow; row < rowEnd; ++row) {
            const std::uint8_t* m = shape.mask + row * bytesPerRow;
            const std::uint8_t* p = image + row * bytesPerRow;
            for (int column = firstColumn; column <= lastColumn; ++column) {
                const std::uint16_t offset = windowByte(row, column);
                displayRead(offset);
                // Each screen byte takes the right part of the shape byte to
                // its left and the left part of its own; a shift by 8 (byte
                // aligned) leaves nothing for the extra column.
                int bits = 0;
                int data = 0;
                if (column < bytesPerRow) {
                    bits = m[column] >> shiftRight;
                    data = p[column] >> shiftRight;
                }
                if (column > 0) {
                    bits |= (m[column - 1] << shiftLeft) & 0xFF;
                    data |= (p[column - 1] << shiftLeft) & 0xFF;
                }
                outPort(GraphicsData, static_cast<std::uint8_t>(bits));
                displayWrite(offset, static_cast<std::uint8_t>(data));
            }
        }
    }
    outPort(GraphicsData, 0xFF);
}
