#include "platform/terminal/tty.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <iterator>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include "platform/host/real_time_clock.h"
#include "platform/pc/time_units.h"

namespace tty {
namespace {

int ttyFd = -1;
termios savedModes{};
std::atomic<bool> modesSaved{false};
// Whether the terminal is in our raw mode now: only then may the give-back
// ask the terminal a question, since its answer must come to us and not to
// the shell.
std::atomic<bool> rawNow{false};
std::atomic<bool> terminalAnswers{true};
std::atomic<int> leaveColumn{1};
std::atomic<int> leaveRow{1};
std::atomic<int> viewTop{0};
// The terminal's colours as found (palette sequences), written back first.
char giveBackColours[2048] = {};
std::atomic<std::size_t> giveBackColoursLength{0};
// The terminal's cursor style as found (DECSCUSR), its default until known.
char giveBackCursorStyle[16] = "\x1b[0 q";
std::atomic<std::size_t> giveBackCursorStyleLength{sizeof "\x1b[0 q" - 1};
// After an interruption the shell continues below the picture's last row.
std::atomic<int> leaveBelowRow{0};
// "ESC [ 8 ; rows ; columns t", ready for a handler to write.
char restoreSize[32] = {};
std::atomic<std::size_t> restoreSizeLength{0};

int wakePipe[2] = {-1, -1};
volatile std::sig_atomic_t terminationSignal = 0;
volatile std::sig_atomic_t suspendNoted = 0;
volatile std::sig_atomic_t continueNoted = 0;
volatile std::sig_atomic_t resizeNoted = 0;

// Every signal whose default action ends the process, apart from the
// crashes below and SIGPIPE (ignored: a closed standard output is a failed
// write). The real-time signals are added at install time.
constexpr int terminationSignals[] = {
    SIGTERM,   SIGHUP, SIGQUIT, SIGINT,  SIGUSR1,   SIGUSR2, SIGALRM, SIGXCPU,
    SIGXFSZ,   SIGSYS, SIGTRAP, SIGPROF, SIGVTALRM, SIGPWR,  SIGIO,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};
constexpr int crashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
struct sigaction previousCrashActions[std::size(crashSignals)];

// The handlers run here, so a crash on an exhausted stack (a runaway
// recursion) still gives the terminal back.
constexpr std::size_t signalStackBytes = 64 * 1024;
alignas(16) char signalStack[signalStackBytes];

// After the give-back bytes the terminal is asked for its status (DSR 5); it
// answers only once it has taken everything before the question, so the
// answer means the bytes are out of the kernel's queue, where a signal key
// pressed once the modes are back would flush them. tcdrain alone does not
// do this on a pseudo-terminal, whose queue the kernel does not count. A
// terminal that never answers costs this much at exit.
constexpr char statusQuery[] = "\x1b[5n";
constexpr int answerTimeoutMs = 1000;

// What gives the terminal back, without the cursor position. CAN first: a
// crash may come in the middle of a sequence, which CAN abandons.
constexpr char leaveModes[] = "\x18"        // cancel a sequence cut short
                              "\x1b[0m"     // default pen
                              "\x1b[?1003l" // no motion reports
                              "\x1b[?1002l" // no drag reports
                              "\x1b[?1006l" // no SGR reports
                              "\x1b[?1000l" // no button reports
                              "\x1b[?2004l" // no bracketed paste
                              "\x1b[?7h";   // autowrap
// Then the cursor style as found, and the cursor shown.
constexpr char cursorShown[] = "\x1b[?25h";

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
    action.sa_flags = SA_RESTART | SA_ONSTACK;
    sigaction(sig, &action, previous);
}

// Keeps an alternate stack that is already there (a sanitizer's).
void useSignalStack() {
    stack_t current{};
    if (sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE))
        return;
    stack_t stack{};
    stack.ss_sp = signalStack;
    stack.ss_size = sizeof signalStack;
    sigaltstack(&stack, nullptr);
}

int elapsedMs(std::uint64_t sinceNs) {
    return static_cast<int>((real_time::monotonicNs() - sinceNs) / nsPerMs);
}

// Reads the terminal until its answer to statusQuery ("ESC [ digits n")
// has come, or the time is up. What else comes meanwhile is dropped: the
// program is leaving, and in raw mode a signal key is only a byte.
// Async-signal-safe.
void awaitStatusAnswer() {
    const std::uint64_t start = real_time::monotonicNs();
    int matched = 0; // 0 nothing, 1 ESC, 2 ESC [, 3 ESC [ and digits
    for (;;) {
        const int left = answerTimeoutMs - elapsedMs(start);
        if (left <= 0)
            return;
        pollfd p{ttyFd, POLLIN, 0};
        const int ready = poll(&p, 1, left);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0 || !(p.revents & POLLIN))
            return;
        char buffer[256];
        const ssize_t n = ::read(ttyFd, buffer, sizeof buffer);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n <= 0)
            return;
        for (ssize_t i = 0; i < n; ++i) {
            const char c = buffer[i];
            if (c == '\x1b')
                matched = 1;
            else if (matched == 1 && c == '[')
                matched = 2;
            else if (matched >= 2 && c >= '0' && c <= '9')
                matched = 3;
            else if (matched == 3 && c == 'n')
                return;
            else
                matched = 0;
        }
    }
}

// The bytes written so far have reached the terminal (see statusQuery).
// Async-signal-safe.
void drainOutput() {
    if (rawNow.load() && terminalAnswers.load() &&
        writeAll(ttyFd, statusQuery, sizeof statusQuery - 1))
        awaitStatusAnswer();
    // A real serial line: wait until the last byte has left the port.
    tcdrain(ttyFd);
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

int terminalFd() {
    return ttyFd;
}

int openInput() {
    return ::open("/dev/tty", O_RDONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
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
    if (tcsetattr(fd, TCSADRAIN, &modes) != 0)
        return false;
    rawNow.store(true);
    return true;
}

void restoreModes() {
    // TCSANOW: the output has been drained by the caller (drainOutput).
    if (ttyFd >= 0 && modesSaved.load()) {
        tcsetattr(ttyFd, TCSANOW, &savedModes);
        rawNow.store(false);
    }
}

std::string enterSequence(bool mouse) {
    std::string s = "\x1b[?7l"     // no autowrap: the last column never scrolls
                    "\x1b[3 q"     // blinking underline, the PC's cursor
                    "\x1b[?2004h"; // bracketed paste
    // Drag reports before motion reports: a terminal with both keeps the
    // last, and one without motion reports (PuTTY) still follows a drag.
    if (mouse)
        s += "\x1b[?1000h\x1b[?1002h\x1b[?1003h\x1b[?1006h";
    return s;
}

void setLeavePosition(int column, int row) {
    leaveColumn.store(column);
    leaveRow.store(row);
}

void setViewTop(int top) {
    viewTop.store(top);
}

std::string leaveSequence() {
    char position[32];
    std::size_t n = formatPosition(position, leaveColumn.load(), leaveRow.load() - viewTop.load());
    return std::string(leaveModes) +
           std::string(giveBackCursorStyle, giveBackCursorStyleLength.load()) + cursorShown +
           std::string(position, n);
}

std::string windowSizeSequence(int rows, int columns) {
    char s[32];
    return std::string(s, formatWindowSize(s, rows, columns));
}

void setSizeToRestore(int rows, int columns) {
    restoreSizeLength.store(formatWindowSize(restoreSize, rows, columns));
}

void setGiveBackColours(std::string_view bytes) {
    giveBackColoursLength.store(0);
    const std::size_t n = bytes.size() <= sizeof giveBackColours ? bytes.size() : 0;
    if (n > 0) // an empty view may have no data at all
        std::memcpy(giveBackColours, bytes.data(), n);
    giveBackColoursLength.store(n);
}

void setGiveBackCursorStyle(std::string_view bytes) {
    if (bytes.size() > sizeof giveBackCursorStyle)
        return;
    giveBackCursorStyleLength.store(0);
    std::memcpy(giveBackCursorStyle, bytes.data(), bytes.size());
    giveBackCursorStyleLength.store(bytes.size());
}

void setLeaveBelow(int row) {
    leaveBelowRow.store(row);
}

void giveBack() {
    if (ttyFd < 0)
        return;
    if (const std::size_t length = giveBackColoursLength.load(); length > 0)
        writeAll(ttyFd, giveBackColours, length);
    char position[32];
    const int below = leaveBelowRow.load();
    const int top = viewTop.load();
    std::size_t n = below > 0 ? formatPosition(position, 1, below - top)
                              : formatPosition(position, leaveColumn.load(), leaveRow.load() - top);
    if (below == leaveAtCursor)
        n = 0;
    writeAll(ttyFd, leaveModes, sizeof leaveModes - 1);
    writeAll(ttyFd, giveBackCursorStyle, giveBackCursorStyleLength.load());
    writeAll(ttyFd, cursorShown, sizeof cursorShown - 1);
    writeAll(ttyFd, position, n);
    if (below > 0 || below == leaveAtCursor) {
        // A line fed from the picture's last row (the terminal scrolls when
        // it is its last), and nothing left on the new line.
        constexpr char newLine[] = "\r\n\x1b[K";
        writeAll(ttyFd, newLine, sizeof newLine - 1);
    }
    if (const std::size_t length = restoreSizeLength.load(); length > 0)
        writeAll(ttyFd, restoreSize, length);
    // Every give-back (exit, suspend, crash) goes out before the modes come
    // back: in raw mode no key can flush it.
    drainOutput();
    restoreModes();
}

void setTerminalAnswers(bool answers) {
    terminalAnswers.store(answers);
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
    useSignalStack();
    for (int sig : terminationSignals)
        handle(sig, onTermination);
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig)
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
