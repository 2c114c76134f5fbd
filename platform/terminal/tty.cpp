#include "platform/terminal/tty.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <iterator>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace tty {
namespace {

int ttyFd = -1;
termios savedModes{};
std::atomic<bool> modesSaved{false};
std::atomic<int> leaveColumn{1};
std::atomic<int> leaveRow{1};
// "ESC [ 8 ; rows ; columns t", ready for a handler to write.
char restoreSize[32] = {};
std::atomic<std::size_t> restoreSizeLength{0};

int wakePipe[2] = {-1, -1};
volatile std::sig_atomic_t terminationSignal = 0;
volatile std::sig_atomic_t suspendNoted = 0;
volatile std::sig_atomic_t continueNoted = 0;
volatile std::sig_atomic_t resizeNoted = 0;

constexpr int terminationSignals[] = {SIGTERM, SIGHUP, SIGQUIT, SIGINT};
constexpr int crashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
struct sigaction previousCrashActions[std::size(crashSignals)];

// What gives the terminal back, without the cursor position.
constexpr char leaveModes[] = "\x1b[0m"     // default pen
                              "\x1b[?1003l" // no motion reports
                              "\x1b[?1006l" // no SGR reports
                              "\x1b[?1000l" // no button reports
                              "\x1b[?2004l" // no bracketed paste
                              "\x1b[?7h"    // autowrap
                              "\x1b[0 q"    // the user's cursor shape
                              "\x1b[?25h";  // cursor shown

constexpr int exitStatusBase = 128;

// Writes the decimal digits of `v` at out[n], advancing n; no library
// (handlers use it).
void formatNumber(char* out, std::size_t& n, int v) {
    char digits[12];
    int length = 0;
    do {
        digits[length++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v > 0 && length < 11);
    while (length > 0)
        out[n++] = digits[--length];
}

// Formats "ESC [ row ; column H" into `out`.
std::size_t formatPosition(char* out, int column, int row) {
    std::size_t n = 0;
    out[n++] = '\x1b';
    out[n++] = '[';
    formatNumber(out, n, row);
    out[n++] = ';';
    formatNumber(out, n, column);
    out[n++] = 'H';
    return n;
}

// Formats "ESC [ 8 ; rows ; columns t" into `out`.
std::size_t formatWindowSize(char* out, int rows, int columns) {
    std::size_t n = 0;
    out[n++] = '\x1b';
    out[n++] = '[';
    out[n++] = '8';
    out[n++] = ';';
    formatNumber(out, n, rows);
    out[n++] = ';';
    formatNumber(out, n, columns);
    out[n++] = 't';
    return n;
}

void wake() {
    const char one = 1;
    const int saved = errno;
    [[maybe_unused]] ssize_t ignored = ::write(wakePipe[1], &one, 1);
    errno = saved;
}

void onTermination(int sig) {
    if (terminationSignal != 0) {
        // The first one is still not acted on: the program is stuck (or the
        // exit path itself is). Leave now.
        giveBack();
        _exit(exitStatusBase + sig);
    }
    terminationSignal = sig;
    wake();
}

void onCrash(int sig) {
    giveBack();
    for (std::size_t i = 0; i < std::size(crashSignals); ++i)
        if (crashSignals[i] == sig)
            sigaction(sig, &previousCrashActions[i], nullptr);
    // Delivered again on return, now to whoever handled it before us (the
    // default action, or a sanitizer's report).
    raise(sig);
}

void onSuspend(int) {
    suspendNoted = 1;
    wake();
}

void onContinue(int) {
    continueNoted = 1;
    wake();
}

void onResize(int) {
    resizeNoted = 1;
    wake();
}

void handle(int sig, void (*handler)(int), struct sigaction* previous = nullptr) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(sig, &action, previous);
}

} // namespace

int open() {
    int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    if (!isatty(fd)) {
        ::close(fd);
        errno = ENOTTY;
        return -1;
    }
    ttyFd = fd;
    return fd;
}

bool enterRaw(int fd) {
    termios modes{};
    if (tcgetattr(fd, &modes) != 0)
        return false;
    if (!modesSaved.load()) {
        savedModes = modes;
        modesSaved.store(true);
    }
    modes.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    modes.c_oflag &= ~OPOST;
    modes.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    modes.c_cflag &= ~(CSIZE | PARENB);
    modes.c_cflag |= CS8;
    modes.c_cc[VMIN] = 0;
    modes.c_cc[VTIME] = 0;
    return tcsetattr(fd, TCSADRAIN, &modes) == 0;
}

void restoreModes() {
    // Not TCSADRAIN: a crash handler must not hang on a terminal that has
    // stopped taking output; what was written still goes out.
    if (ttyFd >= 0 && modesSaved.load())
        tcsetattr(ttyFd, TCSANOW, &savedModes);
}

std::string enterSequence(bool mouse) {
    std::string s = "\x1b[?7l"     // no autowrap: the last column never scrolls
                    "\x1b[3 q"     // blinking underline, the PC's cursor
                    "\x1b[?2004h"; // bracketed paste
    if (mouse)
        s += "\x1b[?1000h\x1b[?1003h\x1b[?1006h";
    return s;
}

void setLeavePosition(int column, int row) {
    leaveColumn.store(column);
    leaveRow.store(row);
}

std::string leaveSequence() {
    char position[32];
    std::size_t n = formatPosition(position, leaveColumn.load(), leaveRow.load());
    return std::string(leaveModes) + std::string(position, n);
}

std::string windowSizeSequence(int rows, int columns) {
    char s[32];
    return std::string(s, formatWindowSize(s, rows, columns));
}

void setSizeToRestore(int rows, int columns) {
    restoreSizeLength.store(formatWindowSize(restoreSize, rows, columns));
}

void giveBack() {
    if (ttyFd < 0)
        return;
    char position[32];
    std::size_t n = formatPosition(position, leaveColumn.load(), leaveRow.load());
    writeAll(ttyFd, leaveModes, sizeof leaveModes - 1);
    writeAll(ttyFd, position, n);
    if (const std::size_t length = restoreSizeLength.load(); length > 0)
        writeAll(ttyFd, restoreSize, length);
    restoreModes();
}

Size size(int fd) {
    winsize ws{};
    if (ioctl(fd, TIOCGWINSZ, &ws) != 0)
        return {};
    return {ws.ws_col, ws.ws_row};
}

bool writeAll(int fd, const char* bytes, std::size_t count) {
    while (count > 0) {
        ssize_t n = ::write(fd, bytes, count);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes += n;
        count -= static_cast<std::size_t>(n);
    }
    return true;
}

void installSignalHandlers(int fd) {
    ttyFd = fd;
    if (wakePipe[0] < 0) {
        if (pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0)
            wakePipe[0] = wakePipe[1] = -1;
    }
    for (int sig : terminationSignals)
        handle(sig, onTermination);
    for (std::size_t i = 0; i < std::size(crashSignals); ++i)
        handle(crashSignals[i], onCrash, &previousCrashActions[i]);
    handle(SIGTSTP, onSuspend);
    handle(SIGCONT, onContinue);
    handle(SIGWINCH, onResize);
    // A closed pipe on standard output makes the write fail, not the
    // program die with the terminal still raw.
    signal(SIGPIPE, SIG_IGN);
}

int wakeFd() {
    return wakePipe[0];
}

void drainWake() {
    char buffer[64];
    while (wakePipe[0] >= 0 && ::read(wakePipe[0], buffer, sizeof buffer) > 0) {
    }
}

bool anyNoted() {
    return terminationSignal != 0 || suspendNoted != 0 || continueNoted != 0 || resizeNoted != 0;
}

int pendingTermination() {
    return terminationSignal;
}

bool takeSuspend() {
    if (!suspendNoted)
        return false;
    suspendNoted = 0;
    return true;
}

bool takeContinued() {
    if (!continueNoted)
        return false;
    continueNoted = 0;
    return true;
}

bool takeResize() {
    if (!resizeNoted)
        return false;
    resizeNoted = 0;
    return true;
}

void stopSelf() {
    struct sigaction previous {};
    handle(SIGTSTP, SIG_DFL, &previous);
    sigset_t set, old;
    sigemptyset(&set);
    sigaddset(&set, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &set, &old);
    raise(SIGTSTP);
    // Continued.
    sigprocmask(SIG_SETMASK, &old, nullptr);
    sigaction(SIGTSTP, &previous, nullptr);
}

} // namespace tty
