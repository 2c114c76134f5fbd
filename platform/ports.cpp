// Port I/O and display memory: each access is a bus cycle of machine time.
#include "ports.h"

#include "machine.h"
#include "video.h"

// The safe point comes first and the cycle is charged before the device gets the value, the same
// order as in the other port and memory accesses here.
void outPort(std::uint16_t port, std::uint8_t value) {
    Machine& m = machine();
    m.safePoint();
    m.chargePortAccess();
    m.vga.out(port, value);
}

std::uint8_t inPort(std::uint16_t port) {
    Machine& m = machine();
    m.safePoint();
    m.chargePortAccess();
    return m.vga.in(port);
}

void setVideoMode(std::uint8_t mode) {
    Machine& m = machine();
    m.safePoint();
    m.vga.setMode(mode);
    // Other modes leave the text cells, cursor and attribute as they were.
    if (mode == TextMode80x25) {
        // clear() fills the cells with currentAttribute, so this assignment has to precede it;
        // otherwise the screen would be blanked in the old colours.
        m.text.currentAttribute = TextScreen::blankAttribute;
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
    return m.vga.read(offset);
}

void displayWrite(std::uint16_t offset, std::uint8_t value) {
    Machine& m = machine();
    m.safePoint();
    m.chargePortAccess();
    m.vga.write(offset, value);
}
