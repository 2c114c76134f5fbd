// Port I/O: each access is a bus cycle of machine time.
#include "platform/ports.h"

#include "platform/pc/machine.h"

void outPort(std::uint16_t port, std::uint8_t value) {
    Machine& m = machine();
    m.safePoint();
    m.chargePortAccess();
    m.noteDisplayWrite();
    m.vga.out(port, value);
}

std::uint8_t inPort(std::uint16_t port) {
    Machine& m = machine();
    m.safePoint();
    m.chargePortAccess();
    return m.vga.in(port);
}
