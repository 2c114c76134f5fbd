#include "platform/terminal/input_decoder.h"

#include <algorithm>
#include <array>

#include "platform/bios.h"
#include "platform/keys.h"
#include "platform/mouse_driver.h"
#include "platform/pc/text_screen.h"
#include "platform/terminal/cp437.h"

namespace {

// C0 control bytes that mean something here.
enum ControlByte : std::uint8_t {
    Nul = 0x00,
    CtrlC = 0x03,
    Bell = 0x07,
    BackspaceByte = 0x08,
    TabByte = 0x09,
    LineFeed = 0x0A,
    CtrlL = 0x0C,
    CarriageReturn = 0x0D,
    CtrlZ = 0x1A,
    EscapeByte = 0x1B,
    Space = 0x20,
    Delete = 0x7F,
};

// Alt+letter gives ASCII 0 and the letter key's scan code; Alt+digit a
// code of its own.
std::uint8_t altScan(std::uint8_t b) {
    if (b >= '0' && b <= '9') {
        return scanOfAltDigit(static_cast<char>(b));
    }
    if ((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z')) {
        return scanOfAscii[b];
    }
    return 0;
}

// The scan codes of Ctrl+\ Ctrl+] Ctrl+^ Ctrl+_ (bytes 0x1C-0x1F).
constexpr std::uint8_t ctrlSymbolScan[4] = {0x2B, 0x1B, 0x07, 0x0C};

// Bits of an xterm mouse report's button code.
enum MouseCode : int {
    MouseButtonMask = 0x03,
    MouseNoButton = 0x03,
    MouseShift = 0x04,
    MouseMeta = 0x08,
    MouseCtrl = 0x10,
    MouseMotion = 0x20,
    MouseWheel = 0x40,
    MouseExtraButtons = 0x80,
};

// xterm numbers the buttons left, middle, right.
constexpr std::uint8_t driverButton[3] = {LeftButton, MiddleButton, RightButton};

constexpr int x10Offset = 32;
constexpr int cellPixels = 8;

constexpr std::size_t maxSequence = 32;
constexpr int maxParameter = 9999;
constexpr std::string_view pasteEnd = "\x1b[201~";

constexpr bool isParameterOrIntermediate(std::uint8_t b) {
    return b >= 0x20 && b <= 0x3F;
}
constexpr bool isFinal(std::uint8_t b) {
    return b >= 0x40 && b <= 0x7E;
}
constexpr bool isContinuation(std::uint8_t b) {
    return (b & 0xC0) == 0x80;
}

// The numbers of a CSI's parameters, after any private prefix; missing ones
// are 0.
struct Parameters {
    char prefix = 0;
    int values[4] = {0, 0, 0, 0};
    int count = 0;
};

Parameters parse(const std::string& sequence) {
    Parameters p;
    std::size_t i = 0;
    if (!sequence.empty() &&
        (sequence[0] == '<' || sequence[0] == '?' || sequence[0] == '>' || sequence[0] == '=')) {
        p.prefix = sequence[0];
        i = 1;
    }
    int value = 0;
    bool any = false;
    for (; i < sequence.size(); ++i) {
        char c = sequence[i];
        if (c >= '0' && c <= '9') {
            value = std::min(value * 10 + (c - '0'), maxParameter);
            any = true;
        } else if (c == ';' || c == ':') {
            if (p.count < 4)
                p.values[p.count] = value;
            ++p.count;
            value = 0;
            any = true;
        } else {
            // An intermediate byte: these keys have none.
            p.prefix = '!';
        }
    }
    if (any) {
        if (p.count < 4)
            p.values[p.count] = value;
        ++p.count;
    }
    return p;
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
    // A time before the last byte decides nothing (the caller may know the
    // terminal quiet only up to an earlier moment).
    if (nowNs < lastByteNs_)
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
                key(KeyEscape, ScanEscape);
            } else if (stalled == State::Csi && bare) {
                key(KeyEscape, ScanEscape);
                controlOrPrintable('[');
            } else if (stalled == State::Ss3 && bare) {
                extendedKey(altScan('O'));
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

void InputDecoder::key(std::uint8_t ascii, std::uint8_t scan) {
    DecodedInput in;
    in.host.kind = HostInput::Kind::Key;
    in.host.ascii = ascii;
    in.host.scan = scan;
    push(in);
}

void InputDecoder::extendedKey(std::uint8_t scan) {
    key(0, scan);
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
    if (b == EscapeByte) {
        key(KeyEscape, ScanEscape);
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
    if (const std::uint8_t scan = altScan(b); scan != 0) {
        extendedKey(scan);
        return;
    }
    key(KeyEscape, ScanEscape);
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
    if (b == EscapeByte) {
        stringEscape_ = true;
        return;
    }
    if (b == Bell) {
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
    if (b >= 'A' && b <= 'E') {
        extendedKey(static_cast<std::uint8_t>(ScanF1 + (b - 'A')));
    } else if (b == EscapeByte) {
        state_ = State::Escape;
    }
}

void InputDecoder::inSs3(std::uint8_t b) {
    if (b >= '0' && b <= '9' && sequence_.size() < maxSequence) {
        sequence_ += static_cast<char>(b);
        return;
    }
    state_ = State::Ground;
    sequence_.clear();
    if (isFinal(b)) {
        ss3Final(b);
    } else {
        ground(b);
    }
}

void InputDecoder::x10MouseByte(std::uint8_t b) {
    x10Bytes_[x10Count_++] = b;
    if (x10Count_ < 3) {
        return;
    }
    state_ = State::Ground;
    const int code = x10Bytes_[0] - x10Offset;
    const bool release = (code & MouseButtonMask) == MouseNoButton && !(code & MouseMotion);
    mouseReport(code, x10Bytes_[1] - x10Offset, x10Bytes_[2] - x10Offset, release);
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
    if (b == EscapeByte) {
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

void InputDecoder::controlOrPrintable(std::uint8_t b) {
    switch (b) {
    case CtrlC: {
        DecodedInput in;
        in.host.kind = HostInput::Kind::Break;
        push(in);
        return;
    }
    case CtrlZ: {
        DecodedInput in;
        in.kind = DecodedInput::Kind::Suspend;
        push(in);
        return;
    }
    case CtrlL: {
        DecodedInput in;
        in.kind = DecodedInput::Kind::Redraw;
        push(in);
        return;
    }
    case CarriageReturn:
        key(KeyEnter, ScanEnter);
        return;
    case LineFeed:
        key(KeyCtrlJ, ScanJ);
        return;
    case BackspaceByte:
    case Delete:
        key(KeyBackspace, ScanBackspace);
        return;
    case TabByte:
        key(KeyTab, ScanTab);
        return;
    case Nul:
        key(KeyCtrl2, ScanTwo);
        return;
    default:
        break;
    }
    constexpr std::uint8_t ctrlSymbolFirst = 0x1C;
    if (b < ctrlSymbolFirst) {
        key(b, scanOfAscii['a' + b - 1]); // Ctrl+letter
    } else if (b < Space) {
        key(b, ctrlSymbolScan[b - ctrlSymbolFirst]);
    } else if (b < Delete) {
        key(b, scanOfAscii[b]);
    }
}

void InputDecoder::codePoint(char32_t c) {
    const int byte = cp437::fromUnicode(c);
    if (byte < 0)
        return;
    // Characters beyond ASCII come as a PC gives Alt+keypad entries: scan 0.
    key(static_cast<std::uint8_t>(byte), byte < Delete ? scanOfAscii[byte] : 0);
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
            if (static_cast<std::uint8_t>(c) != EscapeByte)
                pasteByte(static_cast<std::uint8_t>(c));
        pasteByte(b);
        return;
    }
    // Pasted text is typed text: lines end with Enter (CR LF or LF alone as
    // one), Tab stays Tab, other controls are dropped so a paste cannot break
    // the run or suspend it.
    const bool afterCr = pasteLastWasCr_;
    pasteLastWasCr_ = b == CarriageReturn;
    if (b == CarriageReturn) {
        key(KeyEnter, ScanEnter);
    } else if (b == LineFeed) {
        if (!afterCr)
            key(KeyEnter, ScanEnter);
    } else if (b == TabByte) {
        key(KeyTab, ScanTab);
    } else if (b >= 0x80) {
        ground(b);
    } else if (b >= Space && b < Delete) {
        key(b, scanOfAscii[b]);
    }
}

void InputDecoder::csiFinal(std::uint8_t final) {
    const Parameters p = parse(sequence_);
    if (p.prefix == '<') {
        if (final == 'M' || final == 'm')
            sgrMouse(final == 'm');
        return;
    }
    if (p.prefix != 0)
        return; // replies to queries and private forms: not keys
    if (cursorOrFunctionKey(final))
        return;
    switch (final) {
    case 'Z': {
        constexpr std::uint8_t scanBackTab = ScanTab;
        extendedKey(scanBackTab);
        return;
    }
    case '~':
        if (p.count > 0)
            tildeKey(p.values[0]);
        return;
    default:
        return;
    }
}

void InputDecoder::tildeKey(int code) {
    constexpr int pasteStart = 200;
    switch (code) {
    case 1:
    case 7:
        extendedKey(ScanHome);
        return;
    case 2:
        extendedKey(ScanInsert);
        return;
    case 3:
        extendedKey(ScanDelete);
        return;
    case 4:
    case 8:
        extendedKey(ScanEnd);
        return;
    case 5:
        extendedKey(ScanPageUp);
        return;
    case 6:
        extendedKey(ScanPageDown);
        return;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
        extendedKey(static_cast<std::uint8_t>(ScanF1 + (code - 11)));
        return;
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
        extendedKey(static_cast<std::uint8_t>(ScanF1 + 5 + (code - 17)));
        return;
    case 23:
        extendedKey(ScanF11);
        return;
    case 24:
        extendedKey(ScanF12);
        return;
    case pasteStart:
        pasting_ = true;
        pasteMatch_.clear();
        pasteLastWasCr_ = false;
        return;
    default:
        return;
    }
}

// The finals that CSI and SS3 forms share: the cursor keys, Home, End and
// F1 to F4. True when `final` was one of them.
bool InputDecoder::cursorOrFunctionKey(std::uint8_t final) {
    switch (final) {
    case 'A':
        extendedKey(ScanUp);
        return true;
    case 'B':
        extendedKey(ScanDown);
        return true;
    case 'C':
        extendedKey(ScanRight);
        return true;
    case 'D':
        extendedKey(ScanLeft);
        return true;
    case 'H':
        extendedKey(ScanHome);
        return true;
    case 'F':
        extendedKey(ScanEnd);
        return true;
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
        extendedKey(static_cast<std::uint8_t>(ScanF1 + (final - 'P')));
        return true;
    default:
        return false;
    }
}

void InputDecoder::ss3Final(std::uint8_t final) {
    if (cursorOrFunctionKey(final))
        return;
    switch (final) {
    case 'M':
        key(KeyEnter, ScanEnter); // keypad Enter in application mode
        return;
    default:
        break;
    }
    // The keypad in application mode: SS3 j to SS3 y are * + , - . / 0-9.
    constexpr std::string_view keypad = "*+,-./0123456789";
    if (final >= 'j' && final <= 'y') {
        const std::uint8_t c = static_cast<std::uint8_t>(keypad[final - 'j']);
        key(c, scanOfAscii[c]);
    }
}

void InputDecoder::sgrMouse(bool release) {
    const Parameters p = parse(sequence_);
    if (p.count < 3)
        return;
    mouseReport(p.values[0], p.values[1], p.values[2], release);
}

void InputDecoder::mouseReport(int code, int column, int row, bool release) {
    if (code < 0)
        return;
    std::uint8_t flags = 0;
    if (code & MouseShift)
        flags |= LeftShiftDown;
    if (code & MouseCtrl)
        flags |= CtrlDown;
    if (code & MouseMeta)
        flags |= AltDown;
    if (flags != shiftFlags_) {
        shiftFlags_ = flags;
        DecodedInput in;
        in.host.kind = HostInput::Kind::ShiftFlags;
        in.host.value = flags;
        push(in);
    }
    // Wheels and buttons beyond the third have no place on this mouse.
    if (code & (MouseWheel | MouseExtraButtons))
        return;

    // Cells beyond the PC's screen (a larger terminal) are its edge.
    const std::int32_t x = (std::clamp(column, 1, TextScreen::columns) - 1) * cellPixels;
    const std::int32_t y = (std::clamp(row, 1, TextScreen::rows) - 1) * cellPixels;
    if (x != mouseX_ || y != mouseY_) {
        mouseX_ = x;
        mouseY_ = y;
        DecodedInput in;
        in.host.kind = HostInput::Kind::MouseMove;
        in.host.x = x;
        in.host.y = y;
        push(in);
    }

    const int button = code & MouseButtonMask;
    const std::uint8_t bit = button == MouseNoButton ? 0 : driverButton[button];
    std::uint8_t buttons = buttons_;
    if (code & MouseMotion) {
        // Motion tells which button is held: none means a release was lost.
        buttons = bit == 0 ? 0 : static_cast<std::uint8_t>(buttons | bit);
    } else if (release) {
        buttons = bit == 0 ? 0 : static_cast<std::uint8_t>(buttons & ~bit);
    } else {
        buttons = static_cast<std::uint8_t>(buttons | bit);
    }
    if (buttons != buttons_) {
        buttons_ = buttons;
        DecodedInput in;
        in.host.kind = HostInput::Kind::MouseButtons;
        in.host.value = buttons;
        in.host.x = x;
        in.host.y = y;
        push(in);
    }
}
