// The EGA software cursor: the window of the shape that falls on the screen,
// the bytes saved under it, and the drawing through the graphics controller.
#pragma once

#include <cstdint>

#include "mouse/cursor_shapes.h"

// The hot spot's driver position; -1, -1 until the first position is taken.
extern std::int16_t softCursorX;
extern std::int16_t softCursorY;

// The window of the last saveUnder.
extern std::uint16_t screenOffset;
extern std::uint8_t firstColumn;
extern std::uint8_t lastColumn;
extern std::uint8_t firstRow;
extern std::uint8_t rowEnd;
extern std::uint8_t leftEdgeMask;
extern std::uint8_t rightEdgeMask;

void saveUnder(const SoftCursorShape& shape);
void restoreUnder(const SoftCursorShape& shape);
void drawSoftCursor(const SoftCursorShape& shape);
