/*
 * Sends output to the terminal until a write failing with EIO or hangUp() sets `gone`, which
 * silences write().
 */
#include "platform/terminal/terminal_link.h"

#include <cerrno>
#include <csignal>

#include "platform/terminal/tty.h"

void TerminalLink::write(const std::string& bytes) {
    if (gone || bytes.empty())
        return;
    if (!tty::writeAll(fd, bytes.data(), bytes.size()) && errno == EIO)
        gone = true;
}

void TerminalLink::hangUp() {
    gone = true;
    raise(SIGHUP);
}
