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
    return roomToDecode() && held_.empty() ? decoder_.deadline() : UINT64_MAX;
}

void TerminalReader::noteRead() {
    lastReadNs_ = real_time::monotonicNs();
}

bool TerminalReader::readDue(std::uint64_t realNs) const {
    return realNs - lastReadNs_ >= readIntervalNs;
}

void TerminalReader::noteNothingCame() {
    lastReadNs_ = real_time::monotonicNs();
    if (roomToDecode() && held_.empty())
        drainedAtNs_ = lastReadNs_;
}

// Beyond the read-ahead: kept as read, and looked through for Ctrl+C.
void TerminalReader::hold(std::string_view bytes, std::uint64_t readAtNs) {
    if (breakScan_.scan(bytes))
        breakHeld_ = true;
    held_.push_back({std::string(bytes), readAtNs});
    heldBytes_ += bytes.size();
}

// The bytes held go to the decoder as it has room, a piece at a time, at
// the time they were read.
void TerminalReader::decodeHeld() {
    constexpr std::size_t piece = 256;
    while (!held_.empty() && roomToDecode()) {
        Held& front = held_.front();
        const std::size_t n = front.bytes.size() < piece ? front.bytes.size() : piece;
        decoder_.feed(std::string_view(front.bytes).substr(0, n), front.readAtNs);
        heldBytes_ -= n;
        if (n == front.bytes.size())
            held_.pop_front();
        else
            front.bytes.erase(0, n);
    }
}

void TerminalReader::readAvailable() {
    char buffer[4096];
    decodeHeld();
    while (roomToRead()) {
        ssize_t n = ::read(input_, buffer, sizeof buffer);
        const std::uint64_t readAt = real_time::monotonicNs();
        if (n > 0) {
            const std::string_view bytes(buffer, static_cast<std::size_t>(n));
            if (held_.empty() && roomToDecode())
                decoder_.feed(bytes, readAt);
            else
                hold(bytes, readAt);
            // A short read took all there was: no read that finds nothing.
            if (static_cast<std::size_t>(n) < sizeof buffer) {
                if (held_.empty())
                    drainedAtNs_ = readAt;
                return;
            }
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if ((n == 0 || errno == EAGAIN) && held_.empty())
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
