// The BIOS and DOS services of the real PC: the data area, the DAC block
// read, the interrupt vectors, cli/sti, and the program's start and end.
#include "platform/bios.h"

#include <cstdint>
#include <cstdlib>

#include "platform/dos/dos_machine.h"
#include "platform/mouse_driver.h"

namespace {

enum BiosDataOffset : std::uint16_t {
    ShiftFlagsOffset = 0x17,
    TickCountOffset = 0x6C,
};

enum BiosFunction : std::uint16_t {
    ReadDacBlock = 0x1017, // INT 10h
};

enum DosFunction : std::uint16_t {
    TerminateWithStatus = 0x4C00,
};

constexpr int vectorBytes = 4;

FarPointer foundCtrlBreakVector;
int guardDepth = 0;
std::uint32_t guardFlags = 0;
bool leaving = false;
bool brokenOff = false;

FarPointer programRoutine(void (*routine)()) {
    return FarPointer{static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(routine)),
                      programSegment()};
}

} // namespace

// The vector table is written directly, with interrupts held, so a foreign
// segment needs no DS of its own (INT 21h AH=25h takes the routine in DS:DX).
FarPointer readVector(std::uint8_t number) {
    HeldInterrupts held;
    const auto at = static_cast<std::uint16_t>(number * vectorBytes);
    return FarPointer{farRead16(VectorTableSegment, at), farRead16(VectorTableSegment, at + 2)};
}

void writeVector(std::uint8_t number, FarPointer routine) {
    HeldInterrupts held;
    const auto at = static_cast<std::uint16_t>(number * vectorBytes);
    farWrite16(VectorTableSegment, at, routine.offset);
    farWrite16(VectorTableSegment, at + 2, routine.segment);
}

std::uint32_t biosTickCount() {
    HeldInterrupts held;
    const std::uint16_t low = farRead16(BiosDataSegment, TickCountOffset);
    const std::uint16_t high = farRead16(BiosDataSegment, TickCountOffset + 2);
    return static_cast<std::uint32_t>(high) << 16 | low;
}

std::uint8_t biosShiftFlags() {
    return farRead8(BiosDataSegment, ShiftFlagsOffset);
}

void biosReadDacBlock(std::uint16_t first, std::uint16_t count, std::uint8_t* buffer) {
    DosRegisters r;
    r.ax = ReadDacBlock;
    r.bx = first;
    r.cx = count;
    r.dx = static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(buffer));
    interruptCall<VideoBios>(r);
}

// The program hooks only the user timer tick. Its routine runs behind the
// stub in entry.S; what was in the vector before is given to the program as
// callForeignTimer, which calls it as an INT would.
InterruptRoutine getInterruptVector(std::uint8_t number) {
    if (number != UserTimerTick) {
        return nullptr;
    }
    if (readVector(number) == programRoutine(timerTickStub)) {
        return timerTickRoutine;
    }
    foreignTimerVector = readVector(number);
    return callForeignTimer;
}

void setInterruptVector(std::uint8_t number, InterruptRoutine routine) {
    if (number != UserTimerTick) {
        return;
    }
    HeldInterrupts held;
    const FarPointer stub = programRoutine(timerTickStub);
    if (routine == callForeignTimer || routine == nullptr) {
        if (readVector(number) == stub) {
            writeVector(number, foreignTimerVector);
        }
        return;
    }
    if (readVector(number) != stub) {
        foreignTimerVector = readVector(number);
    }
    timerTickRoutine = routine;
    writeVector(number, stub);
}

InterruptGuard::InterruptGuard() {
    if (guardDepth++ == 0) {
        asm volatile("pushfl\n\tpopl %0\n\tcli" : "=r"(guardFlags) : : "memory");
    }
}

InterruptGuard::~InterruptGuard() {
    if (--guardDepth == 0) {
        asm volatile("pushl %0\n\tpopfl" : : "r"(guardFlags) : "memory", "cc");
    }
}

void checkBreak() {
    if (breakStruck != 0 && !leaving) {
        breakStruck = 0;
        breakOff();
    }
}

void breakOff() {
    brokenOff = true;
    std::exit(breakStatus);
}

void dosStart() {
    foundCtrlBreakVector = readVector(CtrlBreakVector);
    writeVector(CtrlBreakVector, programRoutine(ctrlBreakStub));
    // DOS puts INT 23h and 24h back from the PSP when the program ends.
    writeVector(DosCtrlCVector, programRoutine(ctrlCStub));
    writeVector(DosCriticalErrorVector, programRoutine(criticalErrorStub));
}

// Whatever way the program leaves, nothing of it stays hooked: a vector or a
// driver routine pointing into freed memory would hang the next program.
void dosLeave(std::uint8_t status) {
    leaving = true;
    if (readVector(UserTimerTick) == programRoutine(timerTickStub)) {
        writeVector(UserTimerTick, foreignTimerVector);
    }
    forgetProgramMouseRoutine();
    writeVector(CtrlBreakVector, foundCtrlBreakVector);
    // The driver is reset by now: its cursor no longer stands on the screen.
    if (brokenOff) {
        consoleGiveBack();
    }
    DosRegisters r;
    r.ax = static_cast<std::uint16_t>(TerminateWithStatus | status);
    interruptCall<DosServices>(r);
    for (;;) {
    }
}
