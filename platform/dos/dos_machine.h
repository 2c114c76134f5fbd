// The real PC as this platform reaches it: far memory through a segment
// register, software interrupts with their registers, the start and the end
// of the program. Only platform/dos includes this.
//
// The program is a .COM: CS, DS, ES and SS hold its one segment all the
// time, and the compiler's 32-bit offsets are offsets in it. Other memory
// (text memory at B800h, EGA memory at A000h, the BIOS data area at 0040h,
// the interrupt vectors at 0000h) is reached through FS, which is loaded at
// each access and belongs to nobody else.
#pragma once

#include <cstdint>

enum Segment : std::uint16_t {
    VectorTableSegment = 0x0000,
    BiosDataSegment = 0x0040,
    EgaMemorySegment = 0xA000,
    TextMemorySegment = 0xB800,
};

inline std::uint8_t farRead8(std::uint16_t segment, std::uint16_t offset) {
    std::uint8_t value;
    asm volatile("movw %w1, %%fs\n\tmovb %%fs:(%k2), %0"
                 : "=q"(value)
                 : "r"(segment), "r"(static_cast<std::uint32_t>(offset))
                 : "memory");
    return value;
}

inline std::uint16_t farRead16(std::uint16_t segment, std::uint16_t offset) {
    std::uint16_t value;
    asm volatile("movw %w1, %%fs\n\tmovw %%fs:(%k2), %0"
                 : "=r"(value)
                 : "r"(segment), "r"(static_cast<std::uint32_t>(offset))
                 : "memory");
    return value;
}

inline void farWrite8(std::uint16_t segment, std::uint16_t offset, std::uint8_t value) {
    asm volatile("movw %w0, %%fs\n\tmovb %2, %%fs:(%k1)"
                 :
                 : "r"(segment), "r"(static_cast<std::uint32_t>(offset)), "q"(value)
                 : "memory");
}

inline void farWrite16(std::uint16_t segment, std::uint16_t offset, std::uint16_t value) {
    asm volatile("movw %w0, %%fs\n\tmovw %2, %%fs:(%k1)"
                 :
                 : "r"(segment), "r"(static_cast<std::uint32_t>(offset)), "r"(value)
                 : "memory");
}

// The program's own segment (CS = DS = SS).
inline std::uint16_t programSegment() {
    std::uint16_t segment;
    asm volatile("movw %%cs, %0" : "=r"(segment));
    return segment;
}

// A far pointer as DOS and the BIOS keep them.
struct FarPointer {
    std::uint16_t offset = 0;
    std::uint16_t segment = 0;

    bool operator==(const FarPointer&) const = default;
    bool isNull() const { return offset == 0 && segment == 0; }
};

// The registers of a software interrupt, in and out: what the services this
// program calls take and give. ES is the program's segment unless `es` is
// set, and holds what the call left in it after; `carry` and `zero` are the
// flags after the call.
struct DosRegisters {
    std::uint16_t ax = 0;
    std::uint16_t bx = 0;
    std::uint16_t cx = 0;
    std::uint16_t dx = 0;
    std::uint16_t di = 0;
    std::uint16_t es = 0; // 0: the program's segment
    bool carry = false;
    bool zero = false;
};

// INT n. The BIOS and the drivers may change BP, so it is kept around the
// call. Every general register carries something, so SI carries ES in and
// out and DI, in for the call, brings the flags back; ES goes back to the
// program's segment (DS) after the call.
template <std::uint8_t n> void interruptCall(DosRegisters& r) {
    constexpr std::uint16_t carryFlag = 0x0001;
    constexpr std::uint16_t zeroFlag = 0x0040;
    std::uint16_t es = r.es != 0 ? r.es : programSegment();
    std::uint16_t diThenFlags = r.di;
    asm volatile("movw %%si, %%es\n\t"
                 "pushl %%ebp\n\t"
                 "int %[n]\n\t"
                 "popl %%ebp\n\t"
                 "pushfw\n\t"
                 "popw %%di\n\t"
                 "movw %%es, %%si\n\t"
                 "pushw %%ds\n\t"
                 "popw %%es"
                 : "+a"(r.ax), "+b"(r.bx), "+c"(r.cx), "+d"(r.dx), "+S"(es), "+D"(diThenFlags)
                 : [n] "i"(n)
                 : "memory", "cc");
    r.es = es;
    r.carry = (diThenFlags & carryFlag) != 0;
    r.zero = (diThenFlags & zeroFlag) != 0;
}

enum SoftwareInterrupt : std::uint8_t {
    VideoBios = 0x10,
    SystemBios = 0x15,
    KeyboardBios = 0x16,
    CtrlBreakVector = 0x1B,
    DosServices = 0x21,
    DosCtrlCVector = 0x23,
    DosCriticalErrorVector = 0x24,
    MouseDriver = 0x33,
};

FarPointer readVector(std::uint8_t number);
void writeVector(std::uint8_t number, FarPointer routine);

// Interrupts held (the real cli) while one lives; flags as they were after.
class HeldInterrupts {
  public:
    HeldInterrupts() { asm volatile("pushfl\n\tpopl %0\n\tcli" : "=r"(flags_) : : "memory"); }
    ~HeldInterrupts() { asm volatile("pushl %0\n\tpopfl" : : "r"(flags_) : "memory", "cc"); }
    HeldInterrupts(const HeldInterrupts&) = delete;
    HeldInterrupts& operator=(const HeldInterrupts&) = delete;

  private:
    std::uint32_t flags_;
};

// A safe point: Ctrl+Break or Ctrl+C struck since the last one ends the
// program by the normal way out (exit: the static objects' destructors put
// the driver and the vectors back).
void checkBreak();
constexpr int breakStatus = 130;
// Ctrl+Break or Ctrl+C: that way out, status 130, and at its end the
// console given back as after any interruption (consoleGiveBack).
[[noreturn]] void breakOff();
// The cursor shown in its normal shape on the last row, so that DOS's
// prompt, which starts on a new line, stands on a clean line below the
// picture.
void consoleGiveBack();

// A real driver draws its text cursor into text memory and puts back the
// cell it saved when the cursor moves on. The cell (0-based, row by row)
// it is drawn on, or -1 when it draws none (hidden by the program, not a
// text mode, no driver); and a hide and a show that leave the program's
// count as it was.
int mouseCursorCell();
void mouseCursorHide();
void mouseCursorShow();

// At the end: a driver still holding the program's event routine is reset.
void forgetProgramMouseRoutine();

// The program's start and end, around the static objects and main.
void dosStart();
[[noreturn]] void dosLeave(std::uint8_t status);
constexpr std::uint8_t abortStatus = 3;

// The program's main, an ordinary function in a freestanding build.
int main();

extern "C" {
// From the linker script: what lies past the program's data, up to the stack.
extern char heapStart;
extern char heapEnd;
using InitFunction = void (*)();
extern InitFunction initArrayStart;
extern InitFunction initArrayEnd;

// The entry stubs in entry.S, and what they share with the C++ side.
void timerTickStub();
void mouseEventStub();
void ctrlBreakStub();
void ctrlCStub();
void criticalErrorStub();
extern volatile std::uint8_t breakStruck;
extern void (*timerTickRoutine)();
extern FarPointer foreignTimerVector;
void callForeignTimer();
// The C++ side of the mouse stub: the event call, then those kept meanwhile.
void dosMouseEvent();
void dosDeliverDeferredMouse();
// The registers of the driver's event call, AX BX CX DX SI DI, as the stub
// stored them.
extern volatile std::uint16_t mouseEventRegisters[6];
extern volatile std::uint8_t mouseEventDeferred;
extern volatile std::uint16_t deferredMouseRegisters[6];
}
