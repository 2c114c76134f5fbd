// The real terminal the program runs on: /dev/tty, its modes, its size, and
// the signals that concern it. What a crash handler needs (the saved modes,
// the bytes that give the terminal back) lives here in static storage so it
// can be used from the handler itself.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tty {

// Opens /dev/tty for reading and writing; -1 (errno set) when the program has
// no controlling terminal.
int open();
// The descriptor open() gave; -1 before.
int terminalFd();

// /dev/tty once more, for reading only and never blocking, whatever mode the
// terminal is in (in line mode a read would wait for a whole line); -1 when
// it cannot be opened.
int openInput();

// Raw mode: bytes as typed, no echo, no signals from the keyboard (Ctrl+C,
// Ctrl+Z and Ctrl+\ arrive as bytes), no output processing, reads that never
// block. The modes found the first time are kept for restoreModes().
bool enterRaw(int fd);
// The modes found at start, back. Async-signal-safe.
void restoreModes();

// Bytes that set the terminal up for the machine: no autowrap, a blinking
// underline cursor, bracketed paste and, with `mouse`, SGR mouse reports of
// every motion (of drags only where the terminal has no motion reports).
std::string enterSequence(bool mouse);
// Where the cursor goes when the terminal is given back (1-based), and the
// bytes that give it back: default pen, no mouse reports, no bracketed paste,
// autowrap, the cursor shown in the style found.
void setLeavePosition(int column, int row);
// The screen's rows the terminal shows start this many rows down (a terminal
// of fewer than 25 rows): the leave position's row is the screen's, less this.
void setViewTop(int top);
std::string leaveSequence();
// xterm's window operation "resize to rows x columns in characters".
std::string windowSizeSequence(int rows, int columns);
// The window size that giving back asks for again (after the window was
// asked to grow); nothing is asked when never set.
void setSizeToRestore(int rows, int columns);
// Bytes that give the terminal its own colours back (palette sequences),
// written first when it is given back; empty for none. At most 2 KB.
void setGiveBackColours(std::string_view bytes);
// Bytes that give the terminal its cursor style back (DECSCUSR), as it
// answered at start; without an answer its default style (CSI 0 SP q).
void setGiveBackCursorStyle(std::string_view bytes);
// After an interruption the shell continues on a clean line below the
// picture: `row` is the picture's last row, and giving back feeds a line
// from it. 0: at the leave position (the end of a normal run).
void setLeaveBelow(int row);
// For setLeaveBelow(): a new line from where the cursor is.
constexpr int leaveAtCursor = -1;
// The one routine that gives the terminal back, on every path (exit,
// suspend, crash, a second termination signal): writes the colours, then
// leaveSequence() (or the line below the picture), waits until the terminal
// has taken it (it answers a status query; a real line is drained), and only
// then restores the modes, so no signal key can flush the bytes away.
// Async-signal-safe.
void giveBack();
// Whether the terminal answers questions (it did not at start): the
// give-back then only drains, without waiting for an answer.
void setTerminalAnswers(bool answers);

struct Size {
    int columns = 0;
    int rows = 0; // 0 x 0 when the terminal does not say
};
Size size(int fd);

// Writes every byte unless the terminal is gone. Async-signal-safe.
bool writeAll(int fd, const char* bytes, std::size_t count);

// Signal handling, on an alternate stack. Every signal whose default ends
// the process (TERM, HUP, QUIT, INT, USR1, USR2, ALRM, XCPU, XFSZ, SYS, TRAP,
// PROF, VTALRM, PWR, IO, STKFLT and the real-time ones) is noted and acted on
// at the next safe point, ending with 128 + its number; a second one while
// the first is pending gives the terminal back and ends at once. Crashes
// (SEGV, BUS, FPE, ILL, ABRT) give the terminal back from the handler and are
// raised again. TSTP, CONT and WINCH are noted. Each noted signal wakes
// wakeFd().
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
