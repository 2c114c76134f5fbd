// INT 33h: a Microsoft-compatible mouse driver inside the emulated PC.
#include "platform/mouse_driver.h"

#include <algorithm>

#include "platform/pc/machine.h"
#include "platform/pc/mouse_driver_device.h"
#include "platform/video.h"

// Grows by one with each call of the routine below and is not reset by the code here.
std::uint32_t residentMouseRoutineCalls = 0;

void residentMouseRoutine(const MouseRegisters&) {
    ++residentMouseRoutineCalls;
}

namespace {

// The arrow a driver starts with in graphics modes: screen mask, cursor mask.
constexpr std::uint16_t defaultArrow[32] = {
    0x3FFF, 0x1FFF, 0x0FFF, 0x07FF, 0x03FF, 0x01FF, 0x00FF, 0x007F, 0x003F, 0x001F, 0x01FF,
    0x10FF, 0x30FF, 0xF87F, 0xF87F, 0xFC7F, 0x0000, 0x4000, 0x6000, 0x7000, 0x7800, 0x7C00,
    0x7E00, 0x7F00, 0x7F80, 0x7C00, 0x6C00, 0x4600, 0x0600, 0x0300, 0x0300, 0x0000,
};

// Left, right and middle, in the order of the button state bits; also the bound for indexing
// counters.
constexpr int buttonSlots = 3;

std::int32_t clamp(std::int32_t v, std::int32_t lo, std::int32_t hi) {
    return std::max(lo, std::min(v, hi));
}

} // namespace

// Sets up the driver as a freshly started machine has it. Call counts and held buttons are cleared
// here because resetState leaves them alone, so they survive a program's own reset call.
void MouseDriverDevice::configure(bool isLoaded, std::uint8_t mouseType, std::uint8_t buttons) {
    loaded = isLoaded;
    type = mouseType;
    buttonCount = buttons;
    // Type 4 reports IRQ 0, type 2 IRQ 4 and every other type IRQ 5; function 24h hands the value
    // back in CL.
    irq = mouseType == 4 ? 0 : (mouseType == 2 ? 4 : 5);
    routine = nullptr;
    eventMask = 0;
    buttonsDown = 0;
    callCount = {};
    resetState(3);
    // The hand starts where the cursor starts.
    hostX = x;
    // This has to follow resetState, which places the cursor; otherwise the first hostMove would
    // measure its motion from a stale point.
    hostY = y;
}

// Shared by configure and function 00h. The held buttons, the call counts and the hand's position
// are kept, so a button held across a reset still gives a release later.
void MouseDriverDevice::resetState(std::uint8_t videoMode) {
    mode_ = videoMode;
    // One show call brings this to 0; the cursor starts hidden.
    hideCounter = 1;
    minX = 0;
    maxX = 639;
    minY = 0;
    maxY = videoMode == EgaMode640x350 ? 349 : 199;
    // The centre of the range: 320 across, and 100 down for 0-199 or 175 for 0-349. In text mode
    // the snap then turns 100 into 96.
    x = (minX + maxX + 1) / 2;
    y = (minY + maxY + 1) / 2;
    clampAndSnap();
    counters = {};
    mickeyX = mickeyY = 0;
    lastMickeyX = lastMickeyY = 0;
    mickeysPer8X = 8;
    mickeysPer8Y = 16;
    doubleSpeedThreshold = 64;
    page = 0;
    textCursorType = 0;
    // This pair keeps the character and inverts the colours: cell 0741h AND 77FFh is 0741h, and
    // XOR 7700h makes it 7041h, attribute 07h turned into 70h.
    screenMask = 0x77FF;
    cursorMask = 0x7700;
    hotX = hotY = 0;
    graphicsWordsPerRow = 1;
    graphicsRows = 16;
    graphicsMasks.assign(std::begin(defaultArrow), std::end(defaultArrow));
    eventMask = 0;
    routine = nullptr;
}

// Positions are kept inside the ranges; in text mode a real driver moves in
// whole cells, so both coordinates are multiples of 8.
void MouseDriverDevice::clampAndSnap() {
    x = clamp(x, minX, maxX);
    y = clamp(y, minY, maxY);
    if (mode_ == TextMode80x25) {
        x &= ~7;
        y &= ~7;
    }
}

void MouseDriverDevice::call(MouseRegisters& r, std::uint8_t videoMode) {
    const std::uint16_t function = r.ax;
    // Counted before the loaded check, so calls made without a driver show up too. The size test
    // keeps large function numbers from indexing past the array.
    if (function < callCount.size()) {
        ++callCount[function];
    }
    if (!loaded) {
        // No driver: the vector points at an IRET and nothing changes.
        return;
    }
    mode_ = videoMode;
    switch (function) {
    case MouseReset:
        resetState(videoMode);
        r.ax = 0xFFFF;
        r.bx = buttonCount;
        break;
    case MouseShowCursor:
        // Hides nest but shows do not: two hides need two shows, while surplus shows stop at 0 and
        // cannot cancel a later hide.
        if (hideCounter > 0) {
            --hideCounter;
        }
        break;
    case MouseHideCursor:
        ++hideCounter;
        break;
    case MouseGetState:
        r.bx = buttonsDown;
        r.cx = static_cast<std::uint16_t>(x);
        r.dx = static_cast<std::uint16_t>(y);
        break;
    case MouseSetPosition:
        // Registers are read as signed, so FFFFh means -1 and is clamped to the range instead of
        // landing far right.
        x = static_cast<std::int16_t>(r.cx);
        y = static_cast<std::int16_t>(r.dx);
        clampAndSnap();
        break;
    case MouseGetPresses:
    case MouseGetReleases: {
        // A button number of 3 or more is answered with the left button's counter. BX must be read
        // here, before the count overwrites it.
        const int button = r.bx < buttonSlots ? r.bx : 0;
        ButtonCounter& c = counters[button];
        const bool presses = function == MouseGetPresses;
        r.ax = buttonsDown;
        r.bx = presses ? c.presses : c.releases;
        r.cx = presses ? c.lastPressX : c.lastReleaseX;
        r.dx = presses ? c.lastPressY : c.lastReleaseY;
        (presses ? c.presses : c.releases) = 0;
        break;
    }
    case MouseSetColumnRange:
    case MouseSetRowRange: {
        // Limits are signed and may come in either order; the swap keeps min <= max, which clamp
        // relies on. The cursor is then pulled inside the new range at once.
        std::int32_t lo = static_cast<std::int16_t>(r.cx);
        std::int32_t hi = static_cast<std::int16_t>(r.dx);
        if (lo > hi) {
            std::swap(lo, hi);
        }
        (function == MouseSetColumnRange ? minX : minY) = lo;
        (function == MouseSetColumnRange ? maxX : maxY) = hi;
        clampAndSnap();
        break;
    }
    case MouseSetGraphicsCursor: {
        hotX = static_cast<std::int16_t>(r.bx);
        hotY = static_cast<std::int16_t>(r.cx);
        graphicsWordsPerRow = 1;
        graphicsRows = 16;
        // The bitmap is 16 screen mask words followed by 16 cursor mask words, copied so that the
        // program may reuse its buffer.
        const auto* words = static_cast<const std::uint16_t*>(r.esDxData);
        if (words) {
            graphicsMasks.assign(words, words + 32);
        }
        break;
    }
    case MouseSetTextCursor:
        textCursorType = r.bx;
        screenMask = r.cx;
        cursorMask = r.dx;
        break;
    case MouseReadMotion:
        // Motion is reported since the previous read, so both totals restart from zero.
        r.cx = static_cast<std::uint16_t>(mickeyX);
        r.dx = static_cast<std::uint16_t>(mickeyY);
        mickeyX = mickeyY = 0;
        break;
    case MouseSetRatio:
        mickeysPer8X = r.cx ? r.cx : 1;
        mickeysPer8Y = r.dx ? r.dx : 1;
        break;
    case MouseSetLargeGraphicsCursor: {
        // Each register packs two values: the hot spot in the low byte, the size in the high byte
        // (words per row in BX, rows in CX).
        hotX = r.bx & 0xFF;
        graphicsWordsPerRow = static_cast<std::uint8_t>(r.bx >> 8);
        hotY = r.cx & 0xFF;
        graphicsRows = static_cast<std::uint8_t>(r.cx >> 8);
        const auto* words = static_cast<const std::uint16_t*>(r.esDxData);
        if (words) {
            // Both masks lie one after the other: 2 words by 32 rows takes 64 words for each, 128
            // in all.
            graphicsMasks.assign(words, words + 2 * graphicsWordsPerRow * graphicsRows);
        }
        break;
    }
    case MouseSetDoubleSpeed:
        doubleSpeedThreshold = r.dx;
        break;
    case MouseSwapEventRoutine: {
        // The same registers carry the new handler in and the old one out, so the old pair is
        // saved before anything is overwritten.
        const std::uint16_t oldMask = eventMask;
        const MouseEventRoutine oldRoutine = routine;
        eventMask = r.cx;
        routine = r.esDxRoutine;
        r.cx = oldMask;
        r.esDxRoutine = oldRoutine;
        r.esDxData = nullptr;
        break;
    }
    case MouseSetPage:
        page = r.bx;
        break;
    case MouseGetPage:
        r.bx = page;
        break;
    case MouseGetVersion:
        r.bx = static_cast<std::uint16_t>(versionMajor << 8 | versionMinor);
        r.cx = static_cast<std::uint16_t>(type << 8 | irq);
        break;
    default:
        break;
    }
}

// Takes the hand's absolute position and returns the event bit for it, or 0 if nothing changed.
std::uint8_t MouseDriverDevice::hostMove(std::int32_t toX, std::int32_t toY) {
    if (!loaded) {
        return 0;
    }
    // The hand's motion in mickeys: a ratio of n mickeys per 8 pixels.
    const std::int32_t dxMickeys = (toX - hostX) * mickeysPer8X / 8;
    // With the default ratios, 10 pixels right count as 10 mickeys and 10 pixels down as 20.
    const std::int32_t dyMickeys = (toY - hostY) * mickeysPer8Y / 8;
    hostX = toX;
    hostY = toY;
    // The totals build up until function 0Bh reads them; the last values describe this move alone,
    // for the event registers.
    mickeyX += dxMickeys;
    mickeyY += dyMickeys;
    lastMickeyX = dxMickeys;
    lastMickeyY = dyMickeys;
    const std::int32_t oldX = x, oldY = y;
    x = toX;
    y = toY;
    clampAndSnap();
    // Mickeys count as movement even when the cursor is stuck at the edge of its range or stays
    // within the same text cell.
    const bool moved = x != oldX || y != oldY || dxMickeys != 0 || dyMickeys != 0;
    return moved ? MouseMoved : 0;
}

// Compares the new button state with the old one and returns an event bit for each change.
// Positions recorded are the cursor's current ones, so a move belonging to the click must be
// passed to hostMove first.
std::uint8_t MouseDriverDevice::hostButtons(std::uint8_t buttons) {
    if (!loaded) {
        return 0;
    }
    std::uint8_t bits = 0;
    const int slots = std::min<int>(buttonSlots, buttonCount);
    for (int b = 0; b < slots; ++b) {
        const bool was = (buttonsDown >> b) & 1;
        const bool is = (buttons >> b) & 1;
        ButtonCounter& c = counters[b];
        if (is && !was) {
            ++c.presses;
            c.lastPressX = static_cast<std::uint16_t>(x);
            c.lastPressY = static_cast<std::uint16_t>(y);
            // Each button owns two neighbouring event bits: for the right button, b = 1, 02h
            // shifted by 2 gives 08h, RightPressed.
            bits |= static_cast<std::uint8_t>(LeftPressed << (2 * b));
        } else if (!is && was) {
            ++c.releases;
            c.lastReleaseX = static_cast<std::uint16_t>(x);
            c.lastReleaseY = static_cast<std::uint16_t>(y);
            bits |= static_cast<std::uint8_t>(LeftReleased << (2 * b));
        }
    }
    // Buttons the mouse lacks are dropped: with two buttons the mask is 3, so the middle bit never
    // reaches the program.
    buttonsDown = buttons & ((1 << slots) - 1);
    lastMickeyX = lastMickeyY = 0;
    return bits;
}

// Builds what the event routine receives. The motion in DI and SI is that of the latest hostMove,
// or zero after hostButtons.
MouseRegisters MouseDriverDevice::eventRegisters(std::uint8_t bits) const {
    MouseRegisters r;
    r.ax = bits & eventMask;
    r.bx = buttonsDown;
    r.cx = static_cast<std::uint16_t>(x);
    r.dx = static_cast<std::uint16_t>(y);
    r.di = static_cast<std::uint16_t>(lastMickeyX);
    r.si = static_cast<std::uint16_t>(lastMickeyY);
    return r;
}

// Draws into the caller's 80 by 25 character and attribute pairs, in place, so it needs a copy of
// the screen rather than the screen itself.
void MouseDriverDevice::composeTextCursor(std::uint8_t* cells) const {
    if (!cursorShown() || page != 0) {
        return;
    }
    const int column = x / 8, row = y / 8;
    if (column < 0 || column >= 80 || row < 0 || row >= 25) {
        return;
    }
    // Position 320, 96 is column 40, row 12, at byte offset (12 * 80 + 40) * 2 = 2000.
    std::uint8_t* cell = cells + (row * 80 + column) * 2;
    std::uint16_t word = static_cast<std::uint16_t>(cell[0] | cell[1] << 8);
    if (textCursorType == 0) {
        word = static_cast<std::uint16_t>((word & screenMask) ^ cursorMask);
    } else {
        // The hardware cursor type blinks scan lines in the cell; a composed
        // frame shows the cell with its colours swapped in its place.
        const std::uint8_t attr = cell[1];
        // Attribute 1Eh becomes 61h: background 1 moves to the foreground, and foreground Eh loses
        // its intensity bit to become background 6.
        word = static_cast<std::uint16_t>(cell[0] | ((attr >> 4) | ((attr & 0x07) << 4)) << 8);
    }
    cell[0] = word & 0xFF;
    cell[1] = word >> 8;
}

// Draws into a 640 by 350 buffer holding one colour byte per pixel, clipping pixel by pixel so the
// cursor may hang over any edge.
void MouseDriverDevice::composeGraphicsCursor(std::uint8_t* pixels) const {
    if (!cursorShown()) {
        return;
    }
    const int left = x - hotX, top = y - hotY;
    const int words = graphicsWordsPerRow;
    const std::size_t half = static_cast<std::size_t>(words) * graphicsRows;
    // Function 12h can set a new size without supplying a bitmap; masks too short for the size
    // draw nothing instead of being read past their end.
    if (graphicsMasks.size() < 2 * half) {
        return;
    }
    for (int row = 0; row < graphicsRows; ++row) {
        for (int col = 0; col < words * 16; ++col) {
            const int px = left + col, py = top + row;
            if (px < 0 || px >= 640 || py < 0 || py >= 350) {
                continue;
            }
            // The leftmost pixel is the top bit of each word.
            const std::uint16_t bit = static_cast<std::uint16_t>(0x8000 >> (col & 15));
            const bool screen = graphicsMasks[row * words + col / 16] & bit;
            const bool cursor = graphicsMasks[half + row * words + col / 16] & bit;
            std::uint8_t& p = pixels[py * 640 + px];
            // Screen and cursor bits choose the result: 1 and 0 keep the pixel, 0 and 0 give
            // colour 0, 0 and 1 give colour 15, 1 and 1 invert it, so 3 becomes 12.
            p = static_cast<std::uint8_t>(((screen ? p : 0) ^ (cursor ? 0x0F : 0)) & 0x0F);
        }
    }
}

void int33(MouseRegisters& regs) {
    Machine& m = machine();
    m.safePoint();
    // The call may move, show, hide or reshape the driver's cursor.
    m.noteDisplayWrite();
    // The mode is passed with each call so that clamping and cell snapping follow the program's
    // mode changes.
    m.mouse.call(regs, m.vga.mode);
}
