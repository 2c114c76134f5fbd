// Reading the terminal for the machine: only when it has input, and only as
// fast as the machine takes it. Decoded input waits for the machine in the
// decoder, at most `readAheadEvents` of it; bytes beyond that are held
// undecoded, at most `heldBytesLimit` of them. What comes beyond that is
// read and dropped until the terminal's queue runs dry, so a paste or a
// flood of any size costs bounded memory and the sender is never held back
// for hours. Every byte held or dropped is looked through for Ctrl+C as it
// comes: Ctrl+C behind any backlog is seen at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include "platform/terminal/break_scan.h"
#include "platform/terminal/input_decoder.h"
#include "platform/terminal/terminal_link.h"

class TerminalReader {
  public:
    static constexpr std::size_t readAheadEvents = 1024;
    static constexpr std::size_t heldBytesLimit = 4 << 20;

    explicit TerminalReader(TerminalLink& link) : link_(link) {}

    // The never-blocking descriptor reads go to.
    void setInput(int fd) { input_ = fd; }

    InputDecoder& decoder() { return decoder_; }
    const InputDecoder& decoder() const { return decoder_; }

    // Bytes dropped in one read of the terminal at most: the machine runs
    // on between them.
    static constexpr std::size_t dropPerRead = 1 << 20;

    bool roomToDecode() const { return decoder_.queued() < readAheadEvents; }

    // Whether a Ctrl+C waits, decoded or among the bytes held.
    bool breakQueued() const { return breakHeld_ || decoder_.breakQueued(); }
    // Whether one waits among the bytes held behind the decoder's read-ahead
    // (the machine is that far behind: it ends the run at once).
    bool breakHeld() const { return breakHeld_; }

    // Bytes the start-up questions read that were no answer.
    void feedTypeahead(std::string_view bytes);

    // The decoder's timeouts judged at the time the terminal was last read
    // to the end (see drainedAtNs_).
    void advance() {
        if (!held_.empty())
            decodeHeld();
        decoder_.advance(drainedAtNs_);
    }
    // When the decoder next has something to say by itself (a lone Escape
    // becoming a key); UINT64_MAX while reading waits for room.
    std::uint64_t decoderDue() const;

    // A read: noteRead() at its start, then readAvailable() (the back end may
    // bring the terminal back from a stop in between).
    void noteRead();
    void readAvailable();
    // Whether the terminal is due to be read at a safe point.
    bool readDue(std::uint64_t realNs) const;
    // A wait on the terminal that timed out at `realNs`: as good as a read
    // (one that found the queue empty, when the terminal was watched).
    void noteNothingCame(std::uint64_t realNs);

    // Blocks up to `timeoutNs` (UINT64_MAX: no limit) for terminal input or a
    // noted signal. True when the terminal has input to read.
    bool poll(std::uint64_t timeoutNs);

  private:
    // Bytes read at one time, not yet decoded.
    struct Held {
        std::string bytes;
        std::uint64_t readAtNs;
    };
    // Returns whether the terminal's queue may hold more.
    bool take(std::string_view bytes, std::uint64_t readAtNs);
    void hold(std::string_view bytes, std::uint64_t readAtNs);
    void decodeHeld();

    TerminalLink& link_;
    int input_ = -1; // the same terminal, opened apart for reads that never block
    InputDecoder decoder_;
    // When a read last found the terminal's queue empty. The decoder's
    // timeouts (a lone Escape, a paste whose end never comes) are judged at
    // this time and not later: while the machine is full and reading waits,
    // the rest of a sequence or a paste may be in the kernel's queue.
    std::uint64_t drainedAtNs_ = 0;
    std::uint64_t lastReadNs_ = 0;
    std::deque<Held> held_;
    std::size_t heldBytes_ = 0;
    // Every byte read goes through it, so that it knows a paste from typing
    // when bytes come to be held or dropped.
    BreakScan breakScan_;
    bool breakHeld_ = false;
    // Past the limit: dropping until a read finds the queue dry (the flood
    // over), so that nothing after a gap is taken as if it followed on.
    bool dropping_ = false;
    std::size_t droppedThisRead_ = 0;
};
