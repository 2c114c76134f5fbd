// The INT 33h driver's own state and working, behind int33() (mouse_driver.h):
// its functions in mouse_driver_device.cpp, host input and events in
// mouse_driver_events.cpp, the cursors in mouse_driver_cursors.cpp.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/mouse_driver.h"
#include "platform/pc/frame.h"
#include "platform/video.h"

class MouseDriverDevice {
  public:
    // The buttons the driver counts: left, right, middle.
    static constexpr int buttonSlots = 3;
    // In text mode the driver moves in whole cells of 8x8 pixels.
    static constexpr std::int32_t cellPixels = 8;

    struct ButtonCounter {
        std::uint16_t presses = 0;
        std::uint16_t releases = 0;
        std::uint16_t lastPressX = 0, lastPressY = 0;
        std::uint16_t lastReleaseX = 0, lastReleaseY = 0;
    };

    // A loaded PS/2 driver with three buttons, as configure() leaves it.
    MouseDriverDevice();
    // Power-on: loaded or not, which type, how many buttons; then the state
    // of function 00h in text mode.
    void configure(bool loaded, std::uint8_t type, std::uint8_t buttons);
    // Function 00h's work, also done at power-on.
    void resetState(std::uint8_t videoMode);

    // One INT 33h call.
    void call(MouseRegisters& regs, std::uint8_t videoMode);

    // Host mouse input, at interrupt time: the hand moved the mouse to
    // (x, y) in driver coordinates (mickeys follow from the distance), or the
    // buttons became `buttons`. Returns the event bits that occurred.
    std::uint8_t hostMove(std::int32_t x, std::int32_t y);
    std::uint8_t hostButtons(std::uint8_t buttons);
    // A relative mouse's report at machine time `nowNs`: motion in mickeys
    // and the buttons down. The pointer moves mickeys * 8 / ratio pixels
    // (function 0Fh), twice that while the mouse moves faster than the
    // double-speed threshold (13h, mickeys a second).
    std::uint8_t hostReport(std::int32_t dxMickeys, std::int32_t dyMickeys, std::uint8_t buttons,
                            std::uint64_t nowNs);

    // The event call for `bits`, if the installed routine's mask wants any.
    bool wantsEvent(std::uint8_t bits) const { return routine && (bits & eventMask) != 0; }
    MouseRegisters eventRegisters(std::uint8_t bits) const;

    // Composes the text cursor over text memory when it is shown.
    void composeTextCursor(std::uint8_t* cells) const;
    // The row (1-based) of the cell the text cursor is composed over; 0 when
    // it is not.
    int textCursorRow() const;
    // The graphics cursor as a frame of mode 10h shows it (the display draws it).
    GraphicsCursorImage graphicsCursorImage() const;
    bool cursorShown() const { return loaded && hideCounter == 0; }

    // Set by configure() and resetState(), the one place of their defaults.
    bool loaded = false;
    std::uint8_t type = 0;
    std::uint8_t buttonCount = 0;
    std::uint8_t versionMajor = 8; // the driver's version, 8.20
    std::uint8_t versionMinor = 0x20;
    std::uint8_t irq = 0;

    int hideCounter = 0; // 0: shown; the driver shows the cursor only at 0
    std::int32_t x = 0, y = 0;
    std::int32_t minX = 0, maxX = 0, minY = 0, maxY = 0;
    std::uint8_t buttonsDown = 0;
    std::array<ButtonCounter, buttonSlots> counters{};
    std::int32_t mickeyX = 0, mickeyY = 0;               // counters read and cleared by 0Bh
    std::int32_t mickeyEighthsX = 0, mickeyEighthsY = 0; // a mickey's part carried to the next move
    std::int32_t lastMickeyX = 0, lastMickeyY = 0;       // the last event's motion (DI, SI)
    std::uint16_t mickeysPer8X = 0, mickeysPer8Y = 0;
    std::uint16_t doubleSpeedThreshold = 0;
    std::uint16_t sensitivityX = 0, sensitivityY = 0, sensitivityDoubleSpeed = 0; // 1Ah/1Bh
    std::uint16_t page = 0;
    // Text cursor: type 0 software (AND/XOR), 1 hardware (scan lines).
    std::uint16_t textCursorType = 0;
    std::uint16_t screenMask = 0;
    std::uint16_t cursorMask = 0;
    // Graphics cursor: hot spot, size, the masks (screen mask then cursor mask).
    std::int16_t hotX = 0, hotY = 0;
    std::uint8_t graphicsWordsPerRow = 0, graphicsRows = 0;
    std::vector<std::uint16_t> graphicsMasks;
    // Event routine and its mask.
    std::uint16_t eventMask = 0;
    MouseEventRoutine routine = nullptr;
    // Where the host's mouse was last, in driver coordinates: the next
    // move's mickeys are counted from here.
    std::int32_t hostX = 0, hostY = 0;
    // For inspection only (tests count the calls the program makes): calls
    // taken, by function. The driver itself never reads it.
    std::array<std::uint32_t, 0x40> callCount{};

  private:
    void snapAndClamp();
    void buttonCounts(MouseRegisters& r, bool presses);
    void setRange(const MouseRegisters& r, std::int32_t& lo, std::int32_t& hi);

    // One method per function, named as in mouse_driver.h.
    void reset(MouseRegisters& r);
    void showCursor(MouseRegisters& r);
    void hideCursor(MouseRegisters& r);
    void getState(MouseRegisters& r);
    void setPosition(MouseRegisters& r);
    void getPresses(MouseRegisters& r);
    void getReleases(MouseRegisters& r);
    void setColumnRange(MouseRegisters& r);
    void setRowRange(MouseRegisters& r);
    void setGraphicsCursor(MouseRegisters& r);
    void setTextCursor(MouseRegisters& r);
    void readMotion(MouseRegisters& r);
    void setEventRoutine(MouseRegisters& r);
    void setRatio(MouseRegisters& r);
    void setLargeGraphicsCursor(MouseRegisters& r);
    void setDoubleSpeed(MouseRegisters& r);
    void swapEventRoutine(MouseRegisters& r);
    void setSensitivity(MouseRegisters& r);
    void getSensitivity(MouseRegisters& r);
    void setPage(MouseRegisters& r);
    void getPage(MouseRegisters& r);
    void softwareReset(MouseRegisters& r);
    void getLanguage(MouseRegisters& r);
    void getVersion(MouseRegisters& r);
    void getMaximumCoordinates(MouseRegisters& r);
    void getCursorHotSpot(MouseRegisters& r);

    // Relative motion: the pointer's place before text mode's snap to
    // cells, the pixel fractions carried between reports, the last report.
    std::int32_t pointerX_ = 0, pointerY_ = 0;
    std::int32_t placedX_ = 0, placedY_ = 0; // x, y when the pointer was last moved by a report
    std::int32_t fractionX_ = 0, fractionY_ = 0;
    std::uint64_t lastReportNs_ = 0;

    std::uint8_t mode_ = TextMode80x25;
};

// Stands for a routine that an earlier program left in the driver
// (MachineConfig::preinstalledRoutineMask); it does nothing.
void residentMouseRoutine(const MouseRegisters& regs);
