// INT 33h: a Microsoft-compatible mouse driver inside the emulated PC. The
// driver's state and working are the machine's (pc/mouse_driver_device.h).
#include "platform/mouse_driver.h"

#include "platform/pc/machine.h"

void int33(MouseRegisters& regs) {
    Machine& m = machine();
    m.safePoint();
    // The call may move, show, hide or reshape the driver's cursor.
    m.noteDisplayWrite();
    m.mouse.call(regs, m.vga.mode);
}
