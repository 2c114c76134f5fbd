// INT 33h: a Microsoft-compatible mouse driver inside the emulated PC. The
// driver's state and working are the machine's (pc/mouse_driver_device.h).
#include "platform/mouse_driver.h"

#include "platform/pc/machine.h"

void int33(MouseRegisters& regs) {
    Machine& m = machine();
    m.safePoint();
    m.mouse.call(regs, m.vga.mode);
}
