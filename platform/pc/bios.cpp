// BIOS data area reads, INT 10h AX=1017h, and DOS's get/set vector.
#include "platform/bios.h"

#include "platform/pc/machine.h"

// The data area is memory: reading it is not a call and services nothing.
std::uint32_t biosTickCount() {
    return machine().bios.tickCount;
}
std::uint8_t biosShiftFlags() {
    return machine().bios.shiftFlags;
}

void biosReadDacBlock(std::uint16_t first, std::uint16_t count, std::uint8_t* buffer) {
    Machine& m = machine();
    m.safePoint();
    for (unsigned i = 0; i < count; ++i) {
        const unsigned reg = (first + i) & 0xFF;
        for (int c = 0; c < 3; ++c) {
            buffer[i * 3 + c] = m.vga.dac.registers[reg * 3 + c];
        }
    }
}

InterruptRoutine getInterruptVector(std::uint8_t number) {
    Machine& m = machine();
    m.safePoint();
    return m.bios.vectors[number];
}

void setInterruptVector(std::uint8_t number, InterruptRoutine routine) {
    Machine& m = machine();
    m.safePoint();
    m.bios.vectors[number] = routine;
}

InterruptGuard::InterruptGuard() {
    machine().maskInterrupts();
}
InterruptGuard::~InterruptGuard() {
    machine().unmaskInterrupts();
}
