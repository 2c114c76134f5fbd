// The handoff to the host's MTA: its sendmail program run as
// `sendmail -t -oi` (the recipients from the message's headers, a line of
// one dot no end), the message on its standard input.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace door {

struct Handoff {
    bool taken = false; // sendmail ended with status 0: the MTA has the message
    std::string why;    // otherwise what went wrong, for the log
};

// Runs `sendmail` (an absolute path, run as it is, no shell) with `message`
// on its input, and waits for it at most `limit`: past that it is killed and
// the handoff failed.
Handoff handOver(const std::string& sendmail, std::string_view message,
                 std::chrono::milliseconds limit);

} // namespace door
