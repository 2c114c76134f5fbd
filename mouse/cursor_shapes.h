// The three kinds of mouse cursor shape and the catalogue built at start-up.
#pragma once

#include <cstdint>

// A cursor the driver draws over a text cell: (cell AND screenMask) XOR
// cursorMask for type 0; for type 1 the masks are the hardware cursor's
// first and last scan line.
struct TextCursorShape {
    std::uint8_t type;
    std::uint16_t screenMask;
    std::uint16_t cursorMask;

    TextCursorShape(std::uint16_t screenAnd, std::uint16_t cursorXor, std::uint8_t cursorType);
};

// A cursor the driver draws from a bitmap: screen mask words, then cursor
// mask words, one word per 16 pixels with bit 15 leftmost.
struct GraphicsCursorShape {
    std::uint8_t hotX;
    std::uint8_t hotY;
    const std::uint16_t* bitmap;
    std::uint8_t width;
    std::uint8_t height;
    std::uint8_t wordsPerRow;
    std::uint8_t large;

    GraphicsCursorShape(std::uint8_t hotSpotX, std::uint8_t hotSpotY, const std::uint16_t* masks,
                        std::uint8_t pixelsWide, std::uint8_t rowsHigh, std::uint8_t isLarge);
};

// A cursor the program draws itself in mode 10h. The bitmap holds five blocks
// of height x bytesPerRow bytes: the mask (stored 1 = screen shows through,
// inverted by the constructor to 1 = cursor pixel), then planes 0 to 3.
struct SoftCursorShape {
    std::uint8_t hotX;
    std::uint8_t hotY;
    std::uint8_t* planes;
    std::uint8_t* mask;
    std::uint8_t width;
    std::uint8_t height;
    std::uint8_t bytesPerRow;

    SoftCursorShape(std::uint8_t hotSpotX, std::uint8_t hotSpotY, std::uint8_t* bitmap,
                    std::uint8_t pixelsWide, std::uint8_t rowsHigh);
};

// The one save area for the screen under the software cursor, grown by the
// SoftCursorShape constructor, never shrunk or freed.
extern std::uint8_t* saveBuffer;
extern std::int16_t saveBufferSize;

// The catalogue, in the order it is built.
extern const TextCursorShape textInverseCursor;
extern const TextCursorShape textSunCursor;
extern const TextCursorShape textSunOnBackgroundCursor;
extern const TextCursorShape textSunInverseCursor;
extern const TextCursorShape textFlipCursor;

extern const GraphicsCursorShape arrowCursor;
extern const GraphicsCursorShape checkCursor;
extern const GraphicsCursorShape crossHairCursor;
extern const GraphicsCursorShape diagonalCrossCursor;
extern const GraphicsCursorShape handLeftCursor;
extern const GraphicsCursorShape handUpCursor;
extern const GraphicsCursorShape hourglassCursor;
extern const GraphicsCursorShape iBeamCursor;
extern const GraphicsCursorShape faceCursor;
extern const GraphicsCursorShape upArrowCursor;
extern const GraphicsCursorShape targetCursor;
extern const GraphicsCursorShape bannerCursor;

extern const SoftCursorShape softCrossHairCursor;
extern const SoftCursorShape softBannerCursor;

// For tools and demonstrations that walk the catalogue.
extern const TextCursorShape* const textCursors[5];
extern const GraphicsCursorShape* const graphicsCursors[12];
extern const SoftCursorShape* const softCursors[2];
extern const char* const textCursorNames[5];
extern const char* const graphicsCursorNames[12];
extern const char* const softCursorNames[2];

int wordsPerRowFor(int width); // 16-bit words for `width` pixels
int bytesPerRowFor(int width); // bytes for `width` pixels
