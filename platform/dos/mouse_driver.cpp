// INT 33h through the driver the user loaded. The program's event routine is
// a near C++ function; the driver wants a far routine with the event in its
// registers, so the driver is given the stub in entry.S and the stub calls
// the program's routine with the registers as a record.
#include "platform/mouse_driver.h"

#include <cstdint>

#include "platform/console.h"
#include "platform/dos/dos_machine.h"

namespace {

constexpr std::uint8_t iretOpcode = 0xCF;
constexpr std::uint16_t videoModeOffset = 0x49; // in the BIOS data area
constexpr std::uint16_t textCellPixels = 8;

// The routine the stub calls.
MouseEventRoutine programMouseRoutine = nullptr;
// A routine some other program left in the driver: the program gets
// foreignMouseRoutine for it and hands it back the same way.
FarPointer foreignMouseVector;

void foreignMouseRoutine(const MouseRegisters&) {}

// The driver's show counter as the program's calls have left it: 0 when the
// cursor shows, below when hidden. A reset hides it.
int cursorLevel = -1;

void noteCursorCall(std::uint16_t function) {
    switch (function) {
    case MouseReset:
    case MouseSoftwareReset:
        cursorLevel = -1;
        break;
    case MouseShowCursor:
        if (cursorLevel < 0) {
            ++cursorLevel;
        }
        break;
    case MouseHideCursor:
        --cursorLevel;
        break;
    default:
        break;
    }
}

FarPointer stubPointer() {
    return FarPointer{static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(&mouseEventStub)),
                      programSegment()};
}

// DOS before 6 leaves INT 33h at 0000:0000 without a driver, later ones at
// an IRET: either way there is no one to call.
bool driverLoaded() {
    const FarPointer vector = readVector(MouseDriver);
    return !vector.isNull() && farRead8(vector.segment, vector.offset) != iretOpcode;
}

// What the driver is given for the program's routine.
FarPointer driverRoutineFor(MouseEventRoutine routine) {
    if (routine == nullptr) {
        return FarPointer{};
    }
    if (routine == foreignMouseRoutine) {
        return foreignMouseVector;
    }
    programMouseRoutine = routine;
    return stubPointer();
}

// What the program is given for a routine the driver held.
MouseEventRoutine programRoutineFor(FarPointer held, MouseEventRoutine programsBefore) {
    if (held.isNull()) {
        return nullptr;
    }
    if (held == stubPointer()) {
        return programsBefore;
    }
    foreignMouseVector = held;
    return foreignMouseRoutine;
}

// Microsoft's driver gives text-mode positions in whole cells (multiples of
// 8), and the program compares them with a cell's first pixel; some drivers
// (DOSBox's own) give every pixel. They are rounded down to the cell here.
bool textMode() {
    switch (farRead8(BiosDataSegment, videoModeOffset)) {
    case 0x00:
    case 0x01:
    case 0x02:
    case 0x03:
    case 0x07:
        return true;
    default:
        return false;
    }
}

std::uint16_t inTextCells(std::uint16_t position) {
    return static_cast<std::uint16_t>(position & ~(textCellPixels - 1));
}

MouseRegisters registersOf(const volatile std::uint16_t (&stored)[6]) {
    MouseRegisters regs;
    regs.ax = stored[0];
    regs.bx = stored[1];
    regs.cx = stored[2];
    regs.dx = stored[3];
    regs.si = stored[4];
    regs.di = stored[5];
    if (textMode()) {
        regs.cx = inTextCells(regs.cx);
        regs.dx = inTextCells(regs.dx);
    }
    return regs;
}

} // namespace

void int33(MouseRegisters& regs) {
    if (!driverLoaded()) {
        return;
    }
    const MouseEventRoutine programsBefore = programMouseRoutine;
    DosRegisters r;
    r.ax = regs.ax;
    r.bx = regs.bx;
    r.cx = regs.cx;
    r.dx = regs.dx;
    r.di = regs.di;
    switch (regs.ax) {
    case MouseSetGraphicsCursor:
    case MouseSetLargeGraphicsCursor:
        r.dx = static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(regs.esDxData));
        break;
    case MouseSetEventRoutine:
    case MouseSwapEventRoutine: {
        const FarPointer routine = driverRoutineFor(regs.esDxRoutine);
        r.dx = routine.offset;
        r.es = routine.segment;
        break;
    }
    default:
        break;
    }
    // The routine may be called at once: from here it must be all set.
    interruptCall<MouseDriver>(r);
    const std::uint16_t function = regs.ax;
    noteCursorCall(function);
    const bool swapped = function == MouseSwapEventRoutine;
    regs.ax = r.ax;
    regs.bx = r.bx;
    regs.cx = r.cx;
    regs.dx = r.dx;
    regs.di = r.di;
    const bool givesPosition =
        function == MouseGetState || function == MouseGetPresses || function == MouseGetReleases;
    if (givesPosition && textMode()) {
        regs.cx = inTextCells(regs.cx);
        regs.dx = inTextCells(regs.dx);
    }
    if (swapped) {
        regs.esDxRoutine = programRoutineFor(FarPointer{r.dx, r.es}, programsBefore);
    }
}

int mouseCursorCell() {
    if (cursorLevel != 0 || !textMode() || !driverLoaded()) {
        return -1;
    }
    DosRegisters r;
    r.ax = MouseGetState;
    interruptCall<MouseDriver>(r);
    return (r.dx / textCellPixels) * screenColumns + r.cx / textCellPixels;
}

void mouseCursorHide() {
    DosRegisters r;
    r.ax = MouseHideCursor;
    interruptCall<MouseDriver>(r);
}

void mouseCursorShow() {
    DosRegisters r;
    r.ax = MouseShowCursor;
    interruptCall<MouseDriver>(r);
}

// The routine is taken out of the driver (14h with none); a routine that
// turns out not to be the program's goes back in, with its mask.
void forgetProgramMouseRoutine() {
    if (!driverLoaded()) {
        return;
    }
    DosRegisters r;
    r.ax = MouseSwapEventRoutine;
    interruptCall<MouseDriver>(r);
    const FarPointer held{r.dx, r.es};
    if (held != stubPointer() && !held.isNull()) {
        DosRegisters back;
        back.ax = MouseSetEventRoutine;
        back.cx = r.cx;
        back.dx = held.offset;
        back.es = held.segment;
        interruptCall<MouseDriver>(back);
    }
}

extern "C" void dosMouseEvent() {
    if (programMouseRoutine != nullptr) {
        programMouseRoutine(registersOf(mouseEventRegisters));
    }
}

extern "C" void dosDeliverDeferredMouse() {
    for (;;) {
        MouseRegisters regs;
        {
            HeldInterrupts held;
            if (mouseEventDeferred == 0) {
                return;
            }
            mouseEventDeferred = 0;
            regs = registersOf(deferredMouseRegisters);
        }
        if (programMouseRoutine != nullptr) {
            programMouseRoutine(regs);
        }
    }
}
