// The video BIOS's mode calls and display memory at A000h on the real PC;
// the graphics controller and the sequencer (ports.h) do the rest.
#include "platform/video.h"

#include "platform/dos/dos_machine.h"
#include "platform/dos/text_memory.h"

namespace {

enum BiosFunction : std::uint16_t {
    SetMode = 0x0000, // INT 10h: AL the mode
    GetMode = 0x0F00, // INT 10h: AL the mode, AH the columns
};

constexpr std::uint8_t modeBits = 0x7F; // bit 7: the screen was not cleared

} // namespace

void setVideoMode(std::uint8_t mode) {
    DosRegisters r;
    r.ax = static_cast<std::uint16_t>(SetMode | mode);
    interruptCall<VideoBios>(r);
    forgetTextMemory();
}

std::uint8_t videoMode() {
    DosRegisters r;
    r.ax = GetMode;
    interruptCall<VideoBios>(r);
    return static_cast<std::uint8_t>(r.ax & modeBits);
}

std::uint8_t displayRead(std::uint16_t offset) {
    return farRead8(EgaMemorySegment, offset);
}

void displayWrite(std::uint16_t offset, std::uint8_t value) {
    farWrite8(EgaMemorySegment, offset, value);
}
