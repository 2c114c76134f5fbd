// The video adapter as the program sees it beyond the console: the video mode
// (INT 10h AH=00h) and display memory at segment A000h in mode 10h, reached
// through the graphics controller and sequencer (ports.h).
#pragma once

#include <cstdint>

enum VideoMode : std::uint8_t {
    TextMode80x25 = 0x03,
    EgaMode640x350 = 0x10,
};

constexpr int egaBytesPerRow = 80;
constexpr int egaRows = 350;
constexpr int egaPlaneBytes = egaBytesPerRow * egaRows;

// INT 10h AH=00h.
void setVideoMode(std::uint8_t mode);
std::uint8_t videoMode();

// A read or a write of one byte at A000:offset. A read loads the four latches
// and answers through the read mode; a write goes through the write mode, the
// bit mask and the map mask.
std::uint8_t displayRead(std::uint16_t offset);
void displayWrite(std::uint16_t offset, std::uint8_t value);
