#include "door/closing_wait.h"

#include "door/descriptor.h"

#include <cerrno>
#include <string>

#include <poll.h>
#include <sys/signalfd.h>
#include <termios.h>
#include <unistd.h>

namespace door {

namespace {

constexpr std::string_view pressAnyKey = "Press any key to close.";

// One key, or why there was none.
Closed readOneKey(int fd, int signalFd, std::chrono::milliseconds limit) {
    using Clock = std::chrono::steady_clock;
    const auto end = Clock::now() + limit;
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        if (left <= 0) {
            return Closed::timeOut;
        }
        pollfd watched[2] = {{fd, POLLIN, 0}, {signalFd, POLLIN, 0}};
        const int ready = poll(watched, signalFd >= 0 ? 2 : 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready < 0 || (watched[1].revents & POLLIN) != 0) {
            return Closed::hangUp;
        }
        if (watched[0].revents != 0) {
            char byte = 0;
            const ssize_t n = ::read(fd, &byte, 1);
            if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
                continue;
            }
            // End of file or EIO: the other side of the terminal is gone.
            return n == 1 ? Closed::key : Closed::hangUp;
        }
    }
}

} // namespace

Closed waitForKey(int fd, std::string_view line, std::chrono::milliseconds limit,
                  const sigset_t& ending) {
    termios found{};
    if (tcgetattr(fd, &found) != 0) {
        return Closed::noTerminal;
    }
    termios raw = found;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
    raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    // What was typed before the line was there is no answer to it.
    tcflush(fd, TCIFLUSH);
    tcsetattr(fd, TCSANOW, &raw);

    std::string text = "\r\n";
    if (!line.empty()) {
        text.append(line).append("\r\n");
    }
    text.append(pressAnyKey);
    writeAll(fd, text);

    const int signalFd = signalfd(-1, &ending, SFD_CLOEXEC | SFD_NONBLOCK);
    const Closed closed = readOneKey(fd, signalFd, limit);
    if (signalFd >= 0) {
        ::close(signalFd);
    }
    if (closed != Closed::hangUp) {
        // The rest of a key's sequence (an arrow's, a paste) goes nowhere.
        tcflush(fd, TCIFLUSH);
        writeAll(fd, "\r\n");
    }
    tcsetattr(fd, TCSANOW, &found);
    return closed;
}

} // namespace door
