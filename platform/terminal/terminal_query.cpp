/*
 * Sends a request to the terminal and picks its answer out of input that may also carry
 * keystrokes. Asker::ask repeats match, poll and read until the matcher finds a span or the
 * deadline passes; other bytes stay in buffer_ across calls until takeTypeahead() hands them over.
 * The cursor position functions are one such question, with a matcher to find the report and a
 * parser to read its numbers.
 */
#include "platform/terminal/terminal_query.h"

#include <cerrno>
#include <cstdint>

#include <poll.h>
#include <unistd.h>

#include "platform/host/real_time_clock.h"
#include "platform/pc/time_units.h"
#include "platform/terminal/tty.h"

namespace terminal_query {
namespace {

constexpr char escape = '\x1b';

std::int64_t monotonicMs() {
    return static_cast<std::int64_t>(real_time::monotonicNs() / nsPerMs);
}

// Digits at `i`; false when there are none.
bool readNumber(std::string_view s, std::size_t& i, int& value) {
    // At most six digits are taken, so the int cannot overflow; a seventh is left at `i`, where
    // the matcher expects a separator and refuses it.
    const std::size_t start = i;
    value = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9' && i - start < 6)
        value = value * 10 + (s[i++] - '0');
    return i > start;
}

} // namespace

std::optional<std::string> Asker::ask(std::string_view request, const Matcher& match,
                                      int timeoutMs) {
    if (!tty::writeAll(fd_, request.data(), request.size()))
        return std::nullopt;
    const std::int64_t deadline = monotonicMs() + timeoutMs;
    std::size_t scanned = 0; // answers already in the buffer belong to earlier questions
    for (;;) {
        std::size_t begin = 0, end = 0;
        if (buffer_.size() > scanned &&
            match(std::string_view(buffer_).substr(scanned), begin, end)) {
            // Copied before the erase, which closes the gap: with a, ESC [ 3 ; 7 R and b waiting,
            // the report is returned and ab stays.
            std::string answer = buffer_.substr(scanned + begin, end - begin);
            buffer_.erase(scanned + begin, end - begin);
            return answer;
        }
        // Worked out anew each round, so neither signals nor keystrokes stretch the limit.
        const std::int64_t left = deadline - monotonicMs();
        if (left <= 0)
            return std::nullopt;
        pollfd p{fd_, POLLIN, 0};
        const int ready = poll(&p, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0 || !(p.revents & POLLIN))
            return std::nullopt;
        char chunk[256];
        const ssize_t n = ::read(fd_, chunk, sizeof chunk);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n <= 0)
            return std::nullopt;
        // The next round matches again with these bytes added, so an answer split between two
        // reads is found.
        buffer_.append(chunk, static_cast<std::size_t>(n));
    }
}

std::string Asker::takeTypeahead() {
    std::string s;
    s.swap(buffer_);
    return s;
}

bool matchCursorPosition(std::string_view s, std::size_t& begin, std::size_t& end) {
    for (std::size_t i = 0; i + 1 < s.size(); ++i) {
        if (s[i] != escape || s[i + 1] != '[')
            continue;
        std::size_t j = i + 2;
        int row = 0, column = 0;
        // A cursor key such as ESC [ A has no digits and is passed over; an incomplete report
        // fails too, and ask() reads on.
        if (!readNumber(s, j, row) || j >= s.size() || s[j] != ';')
            continue;
        ++j;
        if (!readNumber(s, j, column) || j >= s.size() || s[j] != 'R')
            continue;
        begin = i;
        end = j + 1;
        return true;
    }
    return false;
}

std::optional<CursorPosition> parseCursorPosition(std::string_view answer) {
    // Starts past ESC [. The shortest report, ESC [ 1 ; 1 R, has six bytes.
    std::size_t i = 2;
    CursorPosition p;
    if (answer.size() < 6 || !readNumber(answer, i, p.row) || answer[i] != ';')
        return std::nullopt;
    ++i;
    if (!readNumber(answer, i, p.column))
        return std::nullopt;
    return p;
}

std::optional<CursorPosition> askCursorPosition(Asker& asker, int timeoutMs) {
    const std::optional<std::string> answer = asker.ask("\x1b[6n", matchCursorPosition, timeoutMs);
    if (!answer) {
        ++asker.unansweredCursorQuestions;
        return std::nullopt;
    }
    return parseCursorPosition(*answer);
}

} // namespace terminal_query
