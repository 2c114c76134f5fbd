// The BIOS and DOS services of the emulated PC that the program uses: the
// data area's tick count and shift flags, the INT 10h DAC block read, and the
// interrupt vectors (INT 21h AH=35h / AH=25h).
#pragma once

#include <cstdint>

constexpr std::uint32_t ticksPerDay = 0x1800B0; // 1,573,040: the count wraps here
// A tick (54.9 ms) in the whole milliseconds programs count it as.
constexpr std::uint32_t msPerTick = 55;

// 0040:0017, the keyboard shift flags.
enum ShiftFlag : std::uint8_t {
    RightShiftDown = 0x01,
    LeftShiftDown = 0x02,
    CtrlDown = 0x04,
    AltDown = 0x08,
    ScrollLockOn = 0x10,
    NumLockOn = 0x20,
    CapsLockOn = 0x40,
    InsertOn = 0x80,
};

// 0040:006C, ticks since midnight at 18.2065 a second.
std::uint32_t biosTickCount();
std::uint8_t biosShiftFlags();

// INT 10h AX=1017h: read `count` DAC registers from `first` into `buffer`,
// red, green, blue, 6-bit values, register `first` first.
void biosReadDacBlock(std::uint16_t first, std::uint16_t count, std::uint8_t* buffer);

// An interrupt routine. The machine calls it the way an INT would: never
// nested, with delivery of other interrupts masked while it runs.
using InterruptRoutine = void (*)();

enum InterruptNumber : std::uint8_t {
    UserTimerTick = 0x1C,
};

InterruptRoutine getInterruptVector(std::uint8_t number);
void setInterruptVector(std::uint8_t number, InterruptRoutine routine);

// The cli/sti of this machine: while one of these lives, interrupts (timer
// ticks, keyboard and mouse input) are held and delivered at the first safe
// point after the last guard goes.
class InterruptGuard {
  public:
    InterruptGuard();
    ~InterruptGuard();
    InterruptGuard(const InterruptGuard&) = delete;
    InterruptGuard& operator=(const InterruptGuard&) = delete;
};
