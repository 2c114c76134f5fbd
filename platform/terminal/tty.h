// The real terminal the program runs on: /dev/tty, its modes, its size, and
// the signals that concern it. What a crash handler needs (the saved modes,
// the bytes that give the terminal back) lives here in static storage so it
// can be used from the handler itself.
#pragma once

#include <cstddef>
#include <string>

namespace tty {

// Opens /dev/tty for reading and writing; -1 (errno set) when the program has
// no controlling terminal.
int open();

// Raw mode: bytes as typed, no echo, no signals from the keyboard (Ctrl+C,
// Ctrl+Z and Ctrl+\ arrive as bytes), no output processing, reads that never
// block. The modes found the first time are kept for restoreModes().
bool enterRaw(int fd);
// The modes found at start, back. Async-signal-safe.
void restoreModes();

// Bytes that set the terminal up for the machine: no autowrap, a blinking
// underline cursor, bracketed paste and, with `mouse`, SGR mouse reports of
// every motion.
std::string enterSequence(bool mouse);
// Where the cursor goes when the terminal is given back (1-based), and the
// bytes that give it back: default pen, no mouse reports, no bracketed paste,
// autowrap, the default cursor shown.
void setLeavePosition(int column, int row);
std::string leaveSequence();
// xterm's window operation "resize to rows x columns in characters".
std::string windowSizeSequence(int rows, int columns);
// The window size that giving back asks for again (after the window was
// asked to grow); nothing is asked when never set.
void setSizeToRestore(int rows, int columns);
// Writes leaveSequence() to the terminal and restores the modes.
// Async-signal-safe.
void giveBack();

struct Size {
    int columns = 0;
    int rows = 0; // 0 x 0 when the terminal does not say
};
Size size(int fd);

// Writes every byte unless the terminal is gone. Async-signal-safe.
bool writeAll(int fd, const char* bytes, std::size_t count);

// Signal handling. Termination signals (TERM, HUP, QUIT, INT) are noted and
// acted on at the next safe point; a second one while the first is pending
// gives the terminal back and ends at once. Crashes (SEGV, BUS, FPE, ILL,
// ABRT) give the terminal back from the handler and are raised again. TSTP,
// CONT and WINCH are noted. Each noted signal wakes wakeFd().
void installSignalHandlers(int ttyFd);
int wakeFd();
void drainWake();
// Whether any signal has been noted and not yet taken.
bool anyNoted();
// The termination signal that is pending, or 0.
int pendingTermination();
bool takeSuspend();
bool takeContinued();
bool takeResize();
// Stops the process as the shell's job control expects (the terminal given
// back by the caller first); returns when continued.
void stopSelf();

} // namespace tty
