#include "platform/terminal/input_reading.h"

#include <cerrno>

#include <poll.h>
#include <unistd.h>

#include "platform/host/real_time_clock.h"
#include "platform/terminal/tty.h"

namespace {

// At safe points outside a wait the terminal is read at most this often.
constexpr std::uint64_t readIntervalNs = 500000; // half a millisecond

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

void TerminalReader::noteNothingCame(std::uint64_t realNs) {
    lastReadNs_ = realNs;
    dropping_ = false;
    if (roomToDecode() && held_.empty())
        drainedAtNs_ = lastReadNs_;
}

// To the decoder while it has room and nothing waits before them; held
// beyond its read-ahead; dropped beyond the limit. Ctrl+C among bytes held
// or dropped ends the run at once.
bool TerminalReader::take(std::string_view bytes, std::uint64_t readAtNs) {
    const bool hasBreak = breakScan_.scan(bytes);
    if (!dropping_ && held_.empty() && roomToDecode()) {
        decoder_.feed(bytes, readAtNs);
        return true;
    }
    if (hasBreak)
        breakHeld_ = true;
    if (!dropping_ && heldBytes_ < heldBytesLimit) {
        hold(bytes, readAtNs);
        return true;
    }
    dropping_ = true;
    droppedThisRead_ += bytes.size();
    return !breakHeld_ && droppedThisRead_ < dropPerRead;
}

void TerminalReader::hold(std::string_view bytes, std::uint64_t readAtNs) {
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
    droppedThisRead_ = 0;
    for (;;) {
        ssize_t n = ::read(input_, buffer, sizeof buffer);
        const std::uint64_t readAt = real_time::monotonicNs();
        if (n > 0) {
            const bool more = take(std::string_view(buffer, static_cast<std::size_t>(n)), readAt);
            // A short read took all there was: no read that finds nothing.
            if (static_cast<std::size_t>(n) < sizeof buffer) {
                dropping_ = false;
                if (held_.empty())
                    drainedAtNs_ = readAt;
                return;
            }
            if (!more)
                return;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0 || errno == EAGAIN) {
            dropping_ = false;
            if (held_.empty())
                drainedAtNs_ = readAt;
        }
        if (n < 0 && errno == EIO)
            link_.hangUp();
        return;
    }
}

bool TerminalReader::poll(std::uint64_t timeoutNs) {
    // Input wakes us whatever the backlog: past the limit it is dropped,
    // and a Ctrl+C in it ends the run.
    pollfd fds[2] = {{link_.gone ? -1 : input_, POLLIN, 0}, {tty::wakeFd(), POLLIN, 0}};
    timespec ts = real_time::toTimespec(timeoutNs);
    const int ready = ppoll(fds, 2, timeoutNs == UINT64_MAX ? nullptr : &ts, nullptr);
    if (ready > 0 && (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) &&
        !(fds[0].revents & POLLIN))
        link_.hangUp();
    return ready > 0 && (fds[0].revents & POLLIN) != 0;
}
