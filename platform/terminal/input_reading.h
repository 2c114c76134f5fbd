// Reading the terminal for the machine: only when it has input, and only as
// fast as the machine takes it. Decoded input waits for the machine in the
// decoder, at most `readAheadEvents` of it; what comes beyond stays in the
// kernel's queue (and the sender is held back there), so a paste of any size
// costs no memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/terminal/input_decoder.h"
#include "platform/terminal/terminal_link.h"

class TerminalReader {
  public:
    static constexpr std::size_t readAheadEvents = 1024;

    explicit TerminalReader(TerminalLink& link) : link_(link) {}

    // The never-blocking descriptor reads go to.
    void setInput(int fd) { input_ = fd; }

    InputDecoder& decoder() { return decoder_; }
    const InputDecoder& decoder() const { return decoder_; }

    bool roomToRead() const { return decoder_.queued() < readAheadEvents; }

    // Bytes the start-up questions read that were no answer.
    void feedTypeahead(std::string_view bytes);

    // The decoder's timeouts judged at the time the terminal was last read
    // to the end (see drainedAtNs_).
    void advance() { decoder_.advance(drainedAtNs_); }
    // When the decoder next has something to say by itself (a lone Escape
    // becoming a key); UINT64_MAX while reading waits for room.
    std::uint64_t decoderDue() const;

    // A read: noteRead() at its start, then readAvailable() (the back end may
    // bring the terminal back from a stop in between).
    void noteRead();
    void readAvailable();
    // Whether the terminal is due to be read at a safe point.
    bool readDue(std::uint64_t realNs) const;
    // A wait on the terminal that timed out: as good as a read (one that
    // found the queue empty, when the terminal was watched).
    void noteNothingCame();

    // Blocks up to `timeoutNs` (UINT64_MAX: no limit) for terminal input or a
    // noted signal. True when the terminal has input to read.
    bool poll(std::uint64_t timeoutNs);

  private:
    TerminalLink& link_;
    int input_ = -1; // the same terminal, opened apart for reads that never block
    InputDecoder decoder_;
    // When a read last found the terminal's queue empty. The decoder's
    // timeouts (a lone Escape, a paste whose end never comes) are judged at
    // this time and not later: while the machine is full and reading waits,
    // the rest of a sequence or a paste may be in the kernel's queue.
    std::uint64_t drainedAtNs_ = 0;
    std::uint64_t lastReadNs_ = 0;
};
