// The built zorvapp on a pseudo-terminal, its output read through libvterm:
// what a user's terminal would show, and the terminal's modes it leaves.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <sys/types.h>
#include <termios.h>

#include "tests/terminal/vterm_screen.h"

class PtySession {
  public:
    struct Options {
        std::vector<std::pair<std::string, std::string>> environment;
        int rows = 25;
        int columns = 80;
        std::string stdoutFile; // standard output redirected there when set
        std::vector<std::string> arguments;
        // The terminal answers the program's questions (cursor position
        // reports), as a real one does.
        bool answerQueries = true;
        // The terminal decodes UTF-8; otherwise every byte is one character.
        bool utf8 = true;
        // What the terminal is given before the program starts: its user's
        // settings (a cursor style).
        std::string terminalSetUp;
    };

    PtySession(const std::string& program, const Options& options);
    ~PtySession();
    PtySession(const PtySession&) = delete;
    PtySession& operator=(const PtySession&) = delete;

    void send(const std::string& bytes);
    // As a terminal that stops typing when the program takes nothing for
    // `timeoutMs` (a held program, a terminal too small): the bytes sent.
    std::size_t sendFor(const std::string& bytes, int timeoutMs);
    void signal(int sig);
    void resize(int rows, int columns);

    // A slow terminal: reads at most `maxBytes` of output (answering what
    // it asks, as the screen does); false when nothing came in `timeoutMs`.
    bool readSome(std::size_t maxBytes, int timeoutMs);
    // Whether the program has ended (without reading its output).
    bool ended() { return reap(false); }
    // Keeps the terminal open from this side too, as a shell would: input
    // written after the program has ended is still taken by the terminal's
    // line discipline (a signal key then flushes output not yet read).
    void holdTerminal();

    // Bytes the program has written that the terminal has not read yet.
    std::size_t unreadOutput() const;
    // Bytes sent that the program has not read yet (after holdTerminal()).
    std::size_t untakenInput() const;
    // Whether the program is stopped (SIGSTOP, a terminal stop signal).
    bool stopped() const;

    // Reads output into the screen until `done` holds or `timeoutMs` passes.
    bool waitFor(const std::function<bool(VtScreen&)>& done, int timeoutMs);
    // Reads output until the program has ended; false on timeout.
    bool waitForExit(int timeoutMs);

    // Called with the size of every chunk read from the program (benchmarks
    // time the frames by it).
    std::function<void(std::size_t)> onOutput;

    VtScreen& screen() { return screen_; }
    const std::string& output() const { return output_; }
    int exitStatus() const { return exitStatus_; } // -1 when ended by a signal
    int exitSignal() const { return exitSignal_; }
    pid_t pid() const { return child_; }
    // The terminal's side of the pty (to set its modes as a shell would).
    int masterFd() const { return master_; }
    // The terminal's modes before the program started and now.
    const termios& modesBefore() const { return before_; }
    termios modesNow() const;
    // The terminal's cursor style before the program started
    // (VTERM_PROP_CURSORSHAPE_*, blinking or not).
    int cursorShapeBefore() const { return cursorShapeBefore_; }
    bool cursorBlinkBefore() const { return cursorBlinkBefore_; }

  private:
    bool pump(int timeoutMs, std::size_t maxBytes = SIZE_MAX);
    bool reap(bool block);

    int master_ = -1;
    int heldSlave_ = -1;
    pid_t child_ = -1;
    bool exited_ = false;
    int exitStatus_ = -1;
    int exitSignal_ = 0;
    bool answerQueries_ = true;
    termios before_{};
    int cursorShapeBefore_ = 0;
    bool cursorBlinkBefore_ = true;
    std::string output_;
    VtScreen screen_;
};

// Whether the modes that raw mode changes are as they were.
bool sameTerminalModes(const termios& a, const termios& b);
