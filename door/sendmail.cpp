#include "door/sendmail.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include "door/descriptor.h"

namespace door {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr int cannotStartStatus = 127;
// What of sendmail's complaints the log gets.
constexpr std::size_t complaintMax = 200;
constexpr milliseconds reapStep{5};

// Runs in the child: the message pipe as standard input, the complaint
// pipe as standard output and error, the signals as a new program expects.
[[noreturn]] void startSendmail(const std::string& path, int input, int complaints) {
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    signal(SIGPIPE, SIG_DFL);
    // A group of its own: what it starts goes with it at the time-out.
    setpgid(0, 0);
    if (dup2(input, STDIN_FILENO) < 0 || dup2(complaints, STDOUT_FILENO) < 0 ||
        dup2(complaints, STDERR_FILENO) < 0) {
        _exit(cannotStartStatus);
    }
    execl(path.c_str(), "sendmail", "-t", "-oi", static_cast<char*>(nullptr));
    _exit(cannotStartStatus);
}

// The complaint, one line, fit for the log.
std::string oneLine(std::string_view text) {
    std::string out;
    for (const char c : text.substr(0, complaintMax)) {
        const auto u = static_cast<unsigned char>(c);
        out += u == '\n' ? ' ' : (u < 0x20 || u >= 0x7F ? '?' : c);
    }
    while (!out.empty() && out.back() == ' ') {
        out.pop_back();
    }
    return out;
}

// What sendmail has said so far, read without waiting.
void readComplaints(Descriptor& complaints, std::string& said) {
    char buffer[512];
    while (complaints.valid()) {
        const ssize_t n = ::read(complaints.get(), buffer, sizeof buffer);
        if (n > 0) {
            said.append(buffer, static_cast<std::size_t>(n));
        } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
            complaints.reset();
        } else {
            return;
        }
    }
}

// Writes the message, reading the complaints meanwhile (a sendmail that
// fills its output pipe would stop reading its input). False when the time
// ran out first.
bool writeMessage(Descriptor& input, Descriptor& complaints, std::string_view message,
                  std::string& said, Clock::time_point end) {
    while (!message.empty()) {
        const auto left = std::chrono::duration_cast<milliseconds>(end - Clock::now()).count();
        if (left <= 0) {
            return false;
        }
        pollfd fds[2] = {{input.get(), POLLOUT, 0}, {complaints.get(), POLLIN, 0}};
        if (poll(fds, complaints.valid() ? 2 : 1, static_cast<int>(left)) < 0 && errno != EINTR) {
            return false;
        }
        readComplaints(complaints, said);
        if (fds[0].revents == 0) {
            continue;
        }
        const ssize_t n = ::write(input.get(), message.data(), message.size());
        if (n > 0) {
            message.remove_prefix(static_cast<std::size_t>(n));
        } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
            // EPIPE: sendmail stopped reading; its status says why.
            break;
        }
    }
    input.reset();
    return true;
}

// sendmail's exit status, waiting until `end`; -1 when it is still running.
// (What it leaves running, a delivery in the background, may keep the
// complaint pipe open: only the process itself is waited for.)
int reap(pid_t child, Descriptor& complaints, std::string& said, Clock::time_point end) {
    for (;;) {
        readComplaints(complaints, said);
        int status = 0;
        const pid_t r = waitpid(child, &status, WNOHANG);
        if (r == child) {
            readComplaints(complaints, said);
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        if (r < 0 && errno != EINTR) {
            return cannotStartStatus;
        }
        if (Clock::now() >= end) {
            return -1;
        }
        std::this_thread::sleep_for(reapStep);
    }
}

} // namespace

Handoff handOver(const std::string& sendmail, std::string_view message, milliseconds limit) {
    Handoff result;
    if (access(sendmail.c_str(), X_OK) != 0) {
        result.why = sendmail + ": " + std::strerror(errno);
        return result;
    }
    int in[2];
    int out[2];
    if (pipe2(in, O_CLOEXEC) != 0) {
        result.why = std::string("pipe: ") + std::strerror(errno);
        return result;
    }
    Descriptor inRead(in[0]);
    Descriptor input(in[1]);
    if (pipe2(out, O_CLOEXEC) != 0) {
        result.why = std::string("pipe: ") + std::strerror(errno);
        return result;
    }
    Descriptor complaints(out[0]);
    Descriptor outWrite(out[1]);
    // A sendmail that stops reading must not end the door.
    struct sigaction ignore {
    }, previous{};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &previous);
    const pid_t child = fork();
    if (child == 0) {
        startSendmail(sendmail, inRead.get(), outWrite.get());
    }
    inRead.reset();
    outWrite.reset();
    if (child < 0) {
        sigaction(SIGPIPE, &previous, nullptr);
        result.why = std::string("fork: ") + std::strerror(errno);
        return result;
    }
    fcntl(input.get(), F_SETFL, O_NONBLOCK);
    fcntl(complaints.get(), F_SETFL, O_NONBLOCK);
    const auto end = Clock::now() + limit;
    std::string said;
    const bool inTime = writeMessage(input, complaints, message, said, end);
    input.reset();
    const int status = inTime ? reap(child, complaints, said, end) : -1;
    sigaction(SIGPIPE, &previous, nullptr);
    if (status < 0) {
        kill(-child, SIGKILL);
        waitpid(child, nullptr, 0);
        result.why = sendmail + ": no answer in " + std::to_string(limit.count() / 1000) + " s";
        return result;
    }
    result.taken = status == 0;
    if (!result.taken) {
        result.why = sendmail + ": exit status " + std::to_string(status);
        if (const std::string line = oneLine(said); !line.empty()) {
            result.why += ": " + line;
        }
    }
    return result;
}

} // namespace door
