// Turns the bytes a terminal sends into what a PC's keyboard and mouse would
// have given. Pure: bytes and the time they arrived in, events out; it never
// touches the terminal, so every sequence and every timing is testable. The
// state machine that finds the sequences is here; what they name is in
// terminal_keys.h (keys) and mouse_reports.h (the mouse).
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "platform/pc/backend.h"
#include "platform/terminal/control_sequence.h"
#include "platform/terminal/mouse_reports.h"
#include "platform/terminal/terminal_keys.h"

struct DecodedInput {
    enum class Kind : std::uint8_t {
        Host,    // `host` goes to the machine
        Suspend, // Ctrl+Z: the back end suspends the program (job control)
        Redraw,  // Ctrl+L: the back end draws the whole screen again
    };
    Kind kind = Kind::Host;
    HostInput host{};
};

class InputDecoder {
  public:
    // An Escape with nothing after it for this long is the Escape key; a
    // sequence that stops this long is abandoned.
    static constexpr std::uint64_t escapeTimeoutNs = 50'000'000;
    // A bracketed paste whose end marker never comes ends after this quiet.
    static constexpr std::uint64_t pasteTimeoutNs = 500'000'000;

    void feed(std::string_view bytes, std::uint64_t nowNs);
    // Settle what the passing of time decides (Escape alone, a stalled
    // sequence). Call before take() when no bytes came.
    void advance(std::uint64_t nowNs);
    // When advance() would next decide something; UINT64_MAX for never.
    std::uint64_t deadline() const;

    bool take(DecodedInput& out);
    bool empty() const { return queue_.empty(); }
    // Events decoded and not yet taken. Nothing is ever dropped: the caller
    // bounds this by feeding only as fast as it takes.
    std::size_t queued() const { return queue_.size(); }
    // Whether a Ctrl+C is among the events waiting.
    bool breakQueued() const;

    // A cursor position question went unanswered in its time: its answer
    // may still come, and is then no key. Late answers of other kinds
    // (device attributes, OSC, DCS) are never keys.
    void expectLateCursorReport() { ++lateCursorReports_; }

  private:
    enum class State : std::uint8_t {
        Ground,
        Escape,           // ESC seen
        Csi,              // ESC [ and parameters
        LinuxFunctionKey, // ESC [ [
        Ss3,              // ESC O
        X10Mouse,         // ESC [ M and its three raw bytes
        Utf8,             // inside a multi-byte character
        SkipCsi,          // an over-long sequence, dropped up to its final byte
        String,           // ESC ] or ESC P: an answer, dropped up to its end
    };

    // One method per state, each taking the next byte.
    void byte(std::uint8_t b);
    void ground(std::uint8_t b);
    void afterEscape(std::uint8_t b);
    void inCsi(std::uint8_t b);
    void linuxFunctionKey(std::uint8_t b);
    void inSs3(std::uint8_t b);
    void x10MouseByte(std::uint8_t b);
    void utf8Continuation(std::uint8_t b);
    void skipCsi(std::uint8_t b);
    void inString(std::uint8_t b);
    void escapeThen(std::uint8_t b);

    void controlOrPrintable(std::uint8_t b);
    void csiFinal(std::uint8_t final);
    bool lateCursorReport(const CsiParameters& p);
    void ss3Final(std::uint8_t final);
    void sgrMouse(bool release);
    void mouseReport(int buttonCode, int column, int row, bool release);
    void pasteByte(std::uint8_t b);
    void codePoint(char32_t c);

    void press(std::optional<TerminalKey> key);
    void press(std::optional<PcKey> pc, std::uint8_t shiftFlags);
    void key(std::uint8_t ascii, std::uint8_t scan);
    void push(const DecodedInput& input);

    State state_ = State::Ground;
    std::string sequence_; // parameter and intermediate bytes of the current sequence
    std::uint32_t utf8Value_ = 0;
    int utf8Remaining_ = 0;
    int utf8Length_ = 0;
    std::uint8_t x10Bytes_[3] = {};
    int x10Count_ = 0;
    std::uint8_t stringIntroducer_ = 0;
    bool stringEmpty_ = true;
    bool stringEscape_ = false; // an ESC inside the string: ST, or a new sequence
    bool pasting_ = false;
    std::string pasteMatch_; // the part of the paste's end marker seen so far
    bool pasteLastWasCr_ = false;
    std::uint64_t lastByteNs_ = 0;

    MouseReports mouse_;

    std::deque<DecodedInput> queue_;
    std::size_t breaksQueued_ = 0;
    int lateCursorReports_ = 0;
};
