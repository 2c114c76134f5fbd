// A program that takes the terminal as zorvapp does (raw mode, mouse
// reports, bracketed paste, no autowrap, the cursor shape) and then runs out
// of stack: the crash handler must still give the terminal back.
#include <cstdio>
#include <string>

#include "platform/terminal/tty.h"

namespace {

volatile bool deeper = true;

// Not a tail call, and a frame the compiler cannot drop.
int descend(int depth) {
    volatile char frame[512];
    frame[0] = static_cast<char>(depth);
    if (!deeper)
        return frame[0];
    return descend(depth + 1) + frame[0];
}

} // namespace

int main() {
    const int fd = tty::open();
    if (fd < 0 || !tty::enterRaw(fd))
        return 2;
    tty::installSignalHandlers(fd);
    const std::string enter = tty::enterSequence(true) + "taken\r\n";
    tty::writeAll(fd, enter.data(), enter.size());
    return descend(0);
}
