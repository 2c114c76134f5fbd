#include "platform/terminal/input_reading.h"

#include <cerrno>

#include <poll.h>
#include <unistd.h>

#include "platform/host/real_time_clock.h"
#include "platform/terminal/tty.h"

namespace {

// At safe points outside a wait the terminal is read at most this often.
constexpr std::uint64_t readIntervalNs = 500'000;

} // namespace

void TerminalReader::feedTypeahead(std::string_view bytes) {
    decoder_.feed(bytes, real_time::monotonicNs());
}

std::uint64_t TerminalReader::decoderDue() const {
    return roomToRead() ? decoder_.deadline() : UINT64_MAX;
}

void TerminalReader::noteRead() {
    lastReadNs_ = real_time::monotonicNs();
}

bool TerminalReader::readDue(std::uint64_t realNs) const {
    return realNs - lastReadNs_ >= readIntervalNs;
}

void TerminalReader::noteNothingCame() {
    lastReadNs_ = real_time::monotonicNs();
    if (roomToRead())
        drainedAtNs_ = lastReadNs_;
}

void TerminalReader::readAvailable() {
    char buffer[4096];
    while (roomToRead()) {
        ssize_t n = ::read(input_, buffer, sizeof buffer);
        const std::uint64_t readAt = real_time::monotonicNs();
        if (n > 0) {
            decoder_.feed(std::string_view(buffer, static_cast<std::size_t>(n)), readAt);
            // A short read took all there was: no read that finds nothing.
            if (static_cast<std::size_t>(n) < sizeof buffer) {
                drainedAtNs_ = readAt;
                return;
            }
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0 || errno == EAGAIN)
            drainedAtNs_ = readAt;
        if (n < 0 && errno == EIO)
            link_.hangUp();
        return;
    }
}

bool TerminalReader::poll(std::uint64_t timeoutNs) {
    // Input beyond the read-ahead waits in the kernel; it does not wake us.
    pollfd fds[2] = {{link_.gone || !roomToRead() ? -1 : input_, POLLIN, 0},
                     {tty::wakeFd(), POLLIN, 0}};
    timespec ts = real_time::toTimespec(timeoutNs);
    const int ready = ppoll(fds, 2, timeoutNs == UINT64_MAX ? nullptr : &ts, nullptr);
    if (ready > 0 && (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) &&
        !(fds[0].revents & POLLIN))
        link_.hangUp();
    return ready > 0 && (fds[0].revents & POLLIN) != 0;
}
