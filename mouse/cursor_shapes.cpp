// The three cursor shape records, the software cursors' save buffer, and the
// setters of MouseDevice that hand a shape to the driver or select one for
// the program to draw itself.
#include "mouse/cursor_shapes.h"

#include <cstdlib>

#include "mouse/mouse_device.h"
#include "mouse/soft_cursor.h"
#include "platform/bios.h"
#include "platform/mouse_driver.h"

// Constant-initialised: the catalogue's software cursors grow the buffer while
// the module's objects are built, before anything with dynamic
// initialisation in this file would have run.
std::uint8_t* saveBuffer = nullptr;
std::int16_t saveBufferSize = 0;

int wordsPerRowFor(int width) {
    return width / 16 + (width % 16 != 0 ? 1 : 0);
}

int bytesPerRowFor(int width) {
    return width / 8 + (width % 8 != 0 ? 1 : 0);
}

namespace {

// Four planes of `height` rows, each one byte wider than the shape: the byte
// a shape off a byte boundary spills into.
int saveAreaFor(const SoftCursorShape& shape) {
    return 4 * shape.height * (shape.bytesPerRow + 1);
}

} // namespace

TextCursorShape::TextCursorShape(std::uint16_t screenAnd, std::uint16_t cursorXor,
                                 std::uint8_t cursorType)
    : type(cursorType), screenMask(screenAnd), cursorMask(cursorXor) {}

GraphicsCursorShape::GraphicsCursorShape(std::uint8_t hotSpotX, std::uint8_t hotSpotY,
                                         const std::uint16_t* masks, std::uint8_t pixelsWide,
                                         std::uint8_t rowsHigh, std::uint8_t isLarge)
    : hotX(hotSpotX), hotY(hotSpotY), bitmap(masks), width(pixelsWide), height(rowsHigh),
      wordsPerRow(static_cast<std::uint8_t>(wordsPerRowFor(pixelsWide))), large(isLarge) {}

SoftCursorShape::SoftCursorShape(std::uint8_t hotSpotX, std::uint8_t hotSpotY, std::uint8_t* bitmap,
                                 std::uint8_t pixelsWide, std::uint8_t rowsHigh)
    : hotX(hotSpotX), hotY(hotSpotY), width(pixelsWide), height(rowsHigh),
      bytesPerRow(static_cast<std::uint8_t>(bytesPerRowFor(pixelsWide))) {
    const int blockSize = height * bytesPerRow;
    mask = bitmap;
    planes = bitmap + blockSize;
    // The mask is written the way the driver's screen masks are (1: the screen
    // shows through); the drawing wants 1 for a cursor pixel.
    for (int i = 0; i < blockSize; ++i) {
        mask[i] ^= 0xFF;
    }

    // Allocate the new buffer before the old one goes: when the allocation
    // fails (or the need does not fit the 16-bit size) the old buffer and its
    // size stay, and setSoftCursor refuses this shape rather than let the
    // interrupt-time redraw write past the end of the buffer.
    const int needed = saveAreaFor(*this);
    if (saveBufferSize >= needed || needed > INT16_MAX) {
        return;
    }
    auto* grown = static_cast<std::uint8_t*>(std::malloc(static_cast<std::size_t>(needed)));
    if (grown == nullptr) {
        return;
    }
    std::free(saveBuffer);
    saveBuffer = grown;
    saveBufferSize = static_cast<std::int16_t>(needed);
}

namespace {

// The driver's own text or graphics cursor takes the place of whatever was
// shown. The cursor stays hidden from before the call to the show after it,
// so a movement event in between only moves the remembered position (the
// redraw at interrupt time needs `visible`); re-installing the handler gives
// the driver its own mask again, without the movement bit the software
// cursor added.
void changeDriverCursor(MouseDevice& mouse, MouseRegisters& regs) {
    const bool wasShown = mouse.visible != 0;
    if (wasShown) {
        mouse.hide();
    }
    int33(regs);
    mouse.softCursorActive = 0;
    if (mouse.handlerInstalled) {
        mouse.installHandler();
    }
    if (wasShown) {
        mouse.show();
    }
}

} // namespace

void MouseDevice::setTextCursor(const TextCursorShape& shape) {
    if (!installed) {
        return;
    }
    MouseRegisters regs;
    regs.ax = MouseSetTextCursor;
    regs.bx = shape.type;
    regs.cx = shape.screenMask;
    regs.dx = shape.cursorMask;
    changeDriverCursor(*this, regs);
}

void MouseDevice::setGraphicsCursor(const GraphicsCursorShape& shape) {
    if (!installed) {
        return;
    }
    MouseRegisters regs;
    regs.esDxData = shape.bitmap;
    if (shape.large) {
        regs.ax = MouseSetLargeGraphicsCursor;
        regs.bx = static_cast<std::uint16_t>(shape.wordsPerRow << 8 | shape.hotX);
        regs.cx = static_cast<std::uint16_t>(shape.height << 8 | shape.hotY);
    } else {
        regs.ax = MouseSetGraphicsCursor;
        regs.bx = shape.hotX;
        regs.cx = shape.hotY;
    }
    graphicsCursor = &shape;
    changeDriverCursor(*this, regs);
}

void MouseDevice::setSoftCursor(const SoftCursorShape& shape) {
    if (!installed) {
        return;
    }
    // A shape whose save area could not be had would be saved past the end
    // of the buffer at every movement.
    if (saveAreaFor(shape) > saveBufferSize) {
        return;
    }
    // The driver's call-back redraws from softCursorActive, softCursor and the
    // position at interrupt time; none of the steps below may be cut by it.
    InterruptGuard noRedraw;
    const bool wasShown = visible != 0;
    if (wasShown) {
        hide();
    }
    // The shape is in place before the flag says to draw it, and both before
    // the driver starts reporting every movement.
    softCursor = &shape;
    softCursorActive = 1;
    if (handlerInstalled) {
        installHandler();
    }
    if (wasShown) {
        MouseRegisters regs;
        regs.ax = MouseGetState;
        int33(regs);
        softCursorX = static_cast<std::int16_t>(regs.cx);
        softCursorY = static_cast<std::int16_t>(regs.dx);
        show();
    }
}
