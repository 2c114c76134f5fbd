// The decoder's state machine: one method per state, each taking the next
// byte; the timeouts that settle a lone Escape or a stalled sequence; the
// queue of decoded events.
#include "platform/terminal/input_decoder.h"

#include "platform/keys.h"
#include "platform/terminal/control_sequence.h"

namespace {

constexpr std::size_t maxSequence = 32;
constexpr std::string_view pasteEnd = "\x1b[201~";

constexpr bool isContinuation(std::uint8_t b) {
    return (b & 0xC0) == 0x80;
}

} // namespace

void InputDecoder::feed(std::string_view bytes, std::uint64_t nowNs) {
    for (char c : bytes) {
        advance(nowNs);
        lastByteNs_ = nowNs;
        byte(static_cast<std::uint8_t>(c));
    }
}

std::uint64_t InputDecoder::deadline() const {
    if (state_ != State::Ground)
        return lastByteNs_ + escapeTimeoutNs;
    if (pasting_)
        return lastByteNs_ + pasteTimeoutNs;
    return UINT64_MAX;
}

void InputDecoder::advance(std::uint64_t nowNs) {
    // Nothing waits for time to pass (asked at every safe point); a time
    // before the last byte decides nothing (the caller may know the
    // terminal quiet only up to an earlier moment).
    if ((state_ == State::Ground && !pasting_) || nowNs < lastByteNs_)
        return;
    if (state_ != State::Ground && nowNs - lastByteNs_ >= escapeTimeoutNs) {
        const State stalled = state_;
        const bool bare = sequence_.empty();
        state_ = State::Ground;
        sequence_.clear();
        if (!pasting_) {
            // A lone ESC (or ESC [ / ESC O typed by hand) is keys, not a
            // sequence; anything longer that stalled is dropped.
            if (stalled == State::Escape) {
                press(PcKey::Escape, 0);
            } else if (stalled == State::Csi && bare) {
                press(PcKey::Escape, 0);
                controlOrPrintable('[');
            } else if (stalled == State::Ss3 && bare) {
                press(altKeyOf('O'));
            } else if (stalled == State::String && stringEmpty_) {
                escapeThen(stringIntroducer_);
            }
        }
    }
    if (pasting_ && nowNs - lastByteNs_ >= pasteTimeoutNs) {
        pasting_ = false;
        pasteMatch_.clear();
    }
}

namespace {
bool isBreak(const DecodedInput& d) {
    return d.kind == DecodedInput::Kind::Host && d.host.kind == HostInput::Kind::Break;
}
} // namespace

bool InputDecoder::take(DecodedInput& out) {
    if (queue_.empty())
        return false;
    out = queue_.front();
    queue_.pop_front();
    if (isBreak(out))
        --breaksQueued_;
    return true;
}

// Counted, not searched for: asked at every safe point while the machine is
// full, with thousands of keys waiting.
bool InputDecoder::breakQueued() const {
    return breaksQueued_ > 0;
}

void InputDecoder::push(const DecodedInput& input) {
    if (isBreak(input))
        ++breaksQueued_;
    queue_.push_back(input);
}

void InputDecoder::byte(std::uint8_t b) {
    if (pasting_ && state_ != State::Utf8) {
        pasteByte(b);
        return;
    }
    switch (state_) {
    case State::Ground:
        ground(b);
        return;
    case State::Escape:
        afterEscape(b);
        return;
    case State::Csi:
        inCsi(b);
        return;
    case State::LinuxFunctionKey:
        linuxFunctionKey(b);
        return;
    case State::Ss3:
        inSs3(b);
        return;
    case State::X10Mouse:
        x10MouseByte(b);
        return;
    case State::Utf8:
        utf8Continuation(b);
        return;
    case State::SkipCsi:
        skipCsi(b);
        return;
    case State::String:
        inString(b);
        return;
    }
}

void InputDecoder::afterEscape(std::uint8_t b) {
    if (b == '[') {
        state_ = State::Csi;
        sequence_.clear();
        return;
    }
    if (b == 'O') {
        state_ = State::Ss3;
        sequence_.clear();
        return;
    }
    if (b == AsciiEscape) {
        press(PcKey::Escape, 0);
        return;
    }
    if (b == ']' || b == 'P') {
        // OSC or DCS: a terminal's answer (one that came too late for its
        // question), skipped to its end.
        state_ = State::String;
        stringIntroducer_ = b;
        stringEmpty_ = true;
        stringEscape_ = false;
        return;
    }
    state_ = State::Ground;
    escapeThen(b);
}

// A terminal sends Alt+key as Escape then the key: letters and digits become
// the PC's Alt keys. Anything else is Escape, then the key.
void InputDecoder::escapeThen(std::uint8_t b) {
    if (const std::optional<TerminalKey> alt = altKeyOf(b)) {
        press(alt);
        return;
    }
    press(PcKey::Escape, 0);
    ground(b);
}

// Up to BEL or ST (ESC \\); an ESC followed by anything else ends the string
// and begins a sequence of its own.
void InputDecoder::inString(std::uint8_t b) {
    if (stringEscape_) {
        state_ = State::Ground;
        if (b != '\\') {
            state_ = State::Escape;
            afterEscape(b);
        }
        return;
    }
    if (b == AsciiEscape) {
        stringEscape_ = true;
        return;
    }
    if (b == AsciiBell) {
        state_ = State::Ground;
        return;
    }
    stringEmpty_ = false;
}

void InputDecoder::inCsi(std::uint8_t b) {
    if (sequence_.empty() && b == 'M') {
        state_ = State::X10Mouse;
        x10Count_ = 0;
        return;
    }
    if (sequence_.empty() && b == '[') {
        state_ = State::LinuxFunctionKey;
        return;
    }
    if (isParameterOrIntermediate(b)) {
        sequence_ += static_cast<char>(b);
        if (sequence_.size() > maxSequence) {
            state_ = State::SkipCsi;
            sequence_.clear();
        }
        return;
    }
    state_ = State::Ground;
    if (isFinal(b)) {
        csiFinal(b);
        sequence_.clear();
        return;
    }
    // Anything else breaks the sequence off and counts on its own.
    sequence_.clear();
    ground(b);
}

// The Linux console's F1-F5: ESC [ [ A to ESC [ [ E.
void InputDecoder::linuxFunctionKey(std::uint8_t b) {
    state_ = State::Ground;
    if (b == AsciiEscape) {
        state_ = State::Escape;
    } else {
        press(linuxConsoleKey(b));
    }
}

void InputDecoder::inSs3(std::uint8_t b) {
    if (b >= '0' && b <= '9' && sequence_.size() < maxSequence) {
        sequence_ += static_cast<char>(b);
        return;
    }
    state_ = State::Ground;
    if (isFinal(b)) {
        ss3Final(b);
        sequence_.clear();
    } else {
        sequence_.clear();
        ground(b);
    }
}

void InputDecoder::x10MouseByte(std::uint8_t b) {
    x10Bytes_[x10Count_++] = b;
    if (x10Count_ < 3) {
        return;
    }
    state_ = State::Ground;
    constexpr int offset = MouseReports::x10Offset;
    const int code = x10Bytes_[0] - offset;
    mouseReport(code, x10Bytes_[1] - offset, x10Bytes_[2] - offset, MouseReports::x10Release(code));
}

void InputDecoder::utf8Continuation(std::uint8_t b) {
    if (!isContinuation(b)) {
        state_ = State::Ground;
        byte(b);
        return;
    }
    utf8Value_ = (utf8Value_ << 6) | (b & 0x3F);
    if (--utf8Remaining_ > 0) {
        return;
    }
    state_ = State::Ground;
    static constexpr std::uint32_t smallest[5] = {0, 0, 0x80, 0x800, 0x10000};
    const bool overlong = utf8Value_ < smallest[utf8Length_];
    const bool surrogate = utf8Value_ >= 0xD800 && utf8Value_ <= 0xDFFF;
    if (!overlong && !surrogate && utf8Value_ <= 0x10FFFF) {
        codePoint(static_cast<char32_t>(utf8Value_));
    }
}

void InputDecoder::skipCsi(std::uint8_t b) {
    if (isParameterOrIntermediate(b)) {
        return;
    }
    state_ = State::Ground;
    if (!isFinal(b)) {
        ground(b);
    }
}

void InputDecoder::ground(std::uint8_t b) {
    if (b == AsciiEscape) {
        state_ = State::Escape;
        return;
    }
    if (b >= 0x80) {
        if (b >= 0xC2 && b <= 0xDF)
            utf8Length_ = 2;
        else if (b >= 0xE0 && b <= 0xEF)
            utf8Length_ = 3;
        else if (b >= 0xF0 && b <= 0xF4)
            utf8Length_ = 4;
        else
            return; // a stray continuation or a byte UTF-8 never uses
        static constexpr std::uint8_t leadBits[5] = {0, 0, 0x1F, 0x0F, 0x07};
        utf8Value_ = b & leadBits[utf8Length_];
        utf8Remaining_ = utf8Length_ - 1;
        state_ = State::Utf8;
        return;
    }
    controlOrPrintable(b);
}

void InputDecoder::pasteByte(std::uint8_t b) {
    // Watch for the end marker; bytes that began to look like it but were not
    // are pasted text after all.
    if (b == static_cast<std::uint8_t>(pasteEnd[pasteMatch_.size()])) {
        pasteMatch_ += static_cast<char>(b);
        if (pasteMatch_.size() == pasteEnd.size()) {
            pasting_ = false;
            pasteMatch_.clear();
        }
        return;
    }
    if (!pasteMatch_.empty()) {
        std::string held;
        held.swap(pasteMatch_);
        for (char c : held)
            if (static_cast<std::uint8_t>(c) != AsciiEscape)
                pasteByte(static_cast<std::uint8_t>(c));
        pasteByte(b);
        return;
    }
    // Pasted text is typed text: lines end with Enter (CR LF or LF alone as
    // one), Tab stays Tab, other controls are dropped so a paste cannot break
    // the run or suspend it.
    const bool afterCr = pasteLastWasCr_;
    pasteLastWasCr_ = b == AsciiCarriageReturn;
    if (b == AsciiCarriageReturn || (b == AsciiLineFeed && !afterCr)) {
        press(PcKey::Enter, 0);
    } else if (b == AsciiTab) {
        press(PcKey::Tab, 0);
    } else if (b >= 0x80) {
        ground(b);
    } else if (b >= AsciiSpace && b < AsciiDelete) {
        press(keyOfByte(b));
    }
}
