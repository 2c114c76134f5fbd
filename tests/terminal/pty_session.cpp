/*
 * Runs a program on a pseudo-terminal and plays the terminal at its other end. The constructor
 * starts the child; after that, output moves only while a caller waits, reads or is held up in a
 * send, since all of these go through pump(). It logs the bytes, feeds them to the libvterm screen
 * and sends the screen's answers back. reap() collects the exit status once and records it for the
 * other methods. A program whose output nobody pumps blocks as soon as the pty's buffer is full.
 */
#include "tests/terminal/pty_session.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

PtySession::PtySession(const std::string& program, const Options& options)
    : answerQueries_(options.answerQueries), screen_(options.rows, options.columns, options.utf8) {
    // The user's settings go in before the child exists, so the cursor style noted next is the one
    // the program should find and can be compared with what it leaves.
    screen_.feed(options.terminalSetUp);
    cursorShapeBefore_ = screen_.cursorShape();
    cursorBlinkBefore_ = screen_.cursorBlink();
    winsize size{};
    size.ws_row = static_cast<unsigned short>(options.rows);
    size.ws_col = static_cast<unsigned short>(options.columns);
    int go[2];
    if (pipe(go) != 0)
        return;
    child_ = forkpty(&master_, nullptr, nullptr, &size);
    if (child_ == 0) {
        ::close(go[1]);
        // The child has closed its own copy of the write end, so if the parent dies, this read
        // meets end of file instead of waiting forever.
        char byte;
        // Start only once the parent has read the terminal's modes.
        while (::read(go[0], &byte, 1) < 0 && errno == EINTR) {
        }
        if (!options.stdoutFile.empty()) {
            const int out = ::open(options.stdoutFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(out, STDOUT_FILENO);
            ::close(out);
        }
        for (const auto& [name, value] : options.environment)
            setenv(name.c_str(), value.c_str(), 1);
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const std::string& a : options.arguments)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        // _exit skips the exit handlers and stdio buffers copied from the test process. A program
        // that cannot be started shows up as exit status 127.
        _exit(127);
    }
    ::close(go[0]);
    tcgetattr(master_, &before_);
    [[maybe_unused]] ssize_t ignored = ::write(go[1], "g", 1);
    ::close(go[1]);
    // Without blocking, pump() can read until nothing is left, and a full input queue comes back
    // to sendFor() as EAGAIN.
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
}

PtySession::~PtySession() {
    if (child_ > 0 && !exited_) {
        kill(child_, SIGKILL);
        reap(true);
    }
    if (heldSlave_ >= 0)
        ::close(heldSlave_);
    if (master_ >= 0)
        ::close(master_);
}

void PtySession::send(const std::string& bytes) {
    sendFor(bytes, -1);
}

std::size_t PtySession::sendFor(const std::string& bytes, int timeoutMs) {
    // For a timeout of -1 this lies in the past, but it is compared only when timeoutMs is not
    // negative.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN) {
                // Nobody takes input once the program has gone.
                if (reap(false) || (timeoutMs >= 0 && std::chrono::steady_clock::now() >= end))
                    return done;
                // The program may itself be stuck writing and so not reading; taking its output
                // here keeps the two sides from waiting on each other.
                pump(1);
                continue;
            }
            return done;
        }
        done += static_cast<std::size_t>(n);
    }
    return done;
}

void PtySession::signal(int sig) {
    kill(child_, sig);
}

void PtySession::resize(int rows, int columns) {
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(columns);
    // The screen changes size first, so that what the program redraws on SIGWINCH lands on a
    // screen of the new size.
    screen_.resize(rows, columns);
    ioctl(master_, TIOCSWINSZ, &size); // the kernel sends SIGWINCH
}

bool PtySession::pump(int timeoutMs, std::size_t maxBytes) {
    pollfd p{master_, POLLIN, 0};
    if (poll(&p, 1, timeoutMs) <= 0)
        return false;
    char buffer[8192];
    bool any = false;
    while (maxBytes > 0) {
        ssize_t n = ::read(master_, buffer, std::min(sizeof buffer, maxBytes));
        if (n <= 0)
            break;
        maxBytes -= static_cast<std::size_t>(n);
        output_.append(buffer, static_cast<std::size_t>(n));
        if (onOutput)
            onOutput(static_cast<std::size_t>(n));
        screen_.feed(std::string_view(buffer, static_cast<std::size_t>(n)));
        const std::string answers = screen_.takeAnswers();
        if (answerQueries_ && !answers.empty())
            send(answers);
        any = true;
    }
    return any;
}

bool PtySession::readSome(std::size_t maxBytes, int timeoutMs) {
    return pump(timeoutMs, maxBytes);
}

void PtySession::holdTerminal() {
    // O_NOCTTY keeps the pty from becoming the test process's own controlling terminal.
    if (heldSlave_ < 0)
        heldSlave_ = ::open(ptsname(master_), O_RDWR | O_NOCTTY);
}

std::size_t PtySession::unreadOutput() const {
    int bytes = 0;
    return ioctl(master_, FIONREAD, &bytes) == 0 ? static_cast<std::size_t>(bytes) : 0;
}

std::size_t PtySession::untakenInput() const {
    int bytes = 0;
    return heldSlave_ >= 0 && ioctl(heldSlave_, FIONREAD, &bytes) == 0
               ? static_cast<std::size_t>(bytes)
               : 0;
}

// The state letter in /proc/<pid>/stat, after the command's name in
// parentheses: T when stopped.
bool PtySession::stopped() const {
    std::FILE* f = std::fopen(("/proc/" + std::to_string(child_) + "/stat").c_str(), "r");
    if (!f)
        return false;
    char line[512] = {};
    const std::size_t n = std::fread(line, 1, sizeof line - 1, f);
    std::fclose(f);
    // The command's name may itself contain a parenthesis, so the last one in the line is the one
    // that ends it.
    const char* close = std::strrchr(line, ')');
    return n > 0 && close && close[1] == ' ' && close[2] == 'T';
}

// waitpid() gives a child's status only once, hence the exited_ check first. Stopped children are
// not asked for, so a suspended program does not count as ended.
bool PtySession::reap(bool block) {
    if (exited_)
        return true;
    int status = 0;
    pid_t r = waitpid(child_, &status, block ? 0 : WNOHANG);
    if (r != child_)
        return false;
    exited_ = true;
    if (WIFEXITED(status)) {
        exitStatus_ = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        exitStatus_ = -1;
        exitSignal_ = WTERMSIG(status);
    }
    return true;
}

bool PtySession::waitFor(const std::function<bool(VtScreen&)>& done, int timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done(screen_)) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= end)
            return false;
        // Rounded up by one, or a rest under a millisecond would become 0 and the loop would spin
        // until the end.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - now).count() + 1;
        // Slices of at most 20 ms let the program's exit be noticed long before the timeout. What
        // it wrote between the empty pump and its exit is read once more before the last verdict.
        if (!pump(static_cast<int>(std::min<long long>(left, 20))) && reap(false)) {
            pump(0);
            return done(screen_);
        }
    }
    return true;
}

bool PtySession::waitForExit(int timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!reap(false)) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        // Reading goes on during the wait, because a program blocked on a full pty would never get
        // to its exit.
        pump(20);
    }
    // What it wrote last is still in the pty.
    while (pump(50)) {
    }
    return true;
}

termios PtySession::modesNow() const {
    termios t{};
    tcgetattr(master_, &t);
    return t;
}

bool sameTerminalModes(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_lflag == b.c_lflag &&
           a.c_cflag == b.c_cflag && a.c_cc[VMIN] == b.c_cc[VMIN] && a.c_cc[VTIME] == b.c_cc[VTIME];
}
