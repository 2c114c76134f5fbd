// The video mode and display memory at A000h: each memory access is a bus
// cycle of machine time.
#include "platform/video.h"

#include "platform/pc/machine.h"

void setVideoMode(std::uint8_t mode) {
    Machine& m = machine();
    m.safePoint();
    m.noteDisplayWrite();
    m.vga.setMode(mode);
    if (mode == TextMode80x25) {
        m.text.currentAttribute = defaultAttribute;
        m.text.clear();
    }
}

std::uint8_t videoMode() {
    return machine().vga.mode;
}

std::uint8_t displayRead(std::uint16_t offset) {
    Machine& m = machine();
    m.safePoint();
    m.chargePortAccess();
    return m.vga.ega.read(offset);
}

void displayWrite(std::uint16_t offset, std::uint8_t value) {
    Machine& m = machine();
    m.safePoint();
    m.chargePortAccess();
    m.noteDisplayWrite();
    m.vga.ega.write(offset, value);
}
