// The input decoder on byte sequences as terminals send them, split and
// timed as they arrive.
#include "platform/terminal/input_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The decoder counts time in nanoseconds, so a table's gap of 100 ms reaches advance() and feed()
// as 100'000'000.
constexpr std::uint64_t ms = 1'000'000;

// Events as short words: K<ascii>:<scan>, M<x>,<y>, B<buttons>@<x>,<y>,
// S<flags>, BREAK, SUSPEND; space-separated.
std::string describe(InputDecoder& decoder) {
    // Taking the events empties the decoder's queue, so a second call shows only what was decoded
    // since the first.
    std::string out;
    DecodedInput d;
    while (decoder.take(d)) {
        if (!out.empty())
            out += ' ';
        // Suspend and Redraw are told by d.kind, so both are dealt with before d.host is looked
        // at.
        if (d.kind == DecodedInput::Kind::Suspend) {
            out += "SUSPEND";
            continue;
        }
        if (d.kind == DecodedInput::Kind::Redraw) {
            out += "REDRAW";
            continue;
        }
        const HostInput& h = d.host;
        // A kind without a case here would add no word, at most a stray separating space, so a new
        // HostInput kind needs its own word to show up in the tables.
        switch (h.kind) {
        case HostInput::Kind::Key:
            // Both codes are written as decimal numbers, which keeps control characters readable:
            // 'a' is K97:30, and a cursor key whose first byte is E0h starts with K224.
            out += "K" + std::to_string(h.ascii) + ":" + std::to_string(h.scan);
            break;
        case HostInput::Kind::ShiftFlags:
            out += "S" + std::to_string(h.value);
            break;
        case HostInput::Kind::MouseMove:
            out += "M" + std::to_string(h.x) + "," + std::to_string(h.y);
            break;
        case HostInput::Kind::MouseButtons:
            out += "B" + std::to_string(h.value) + "@" + std::to_string(h.x) + "," +
                   std::to_string(h.y);
            break;
        case HostInput::Kind::MouseReport:
            out += "R" + std::to_string(h.x) + "," + std::to_string(h.y);
            break;
        case HostInput::Kind::Break:
            out += "BREAK";
            break;
        }
    }
    return out;
}

// One read's worth of bytes. The default gap of 1 ms is short enough for a sequence to go on in
// the next chunk; the tables use 100 to get past the Escape timeout and 600 to get past the
// paste's.
struct Chunk {
    // A \x escape in a literal swallows every hex digit after it, so ESC followed by '1' has to be
    // written as two adjacent literals. A NUL byte needs a std::string with an explicit length, as
    // in the Ctrl+2 row.
    std::string bytes;
    std::uint64_t afterMs = 1; // since the previous chunk
};

// One table row. The events must match describe()'s text exactly, order and spaces included; an
// empty string says that the bytes give no event at all.
struct Case {
    const char* name;
    std::vector<Chunk> chunks;
    const char* events;
};

// Feeds the chunks at their times, then lets a second pass with nothing more.
std::string run(const std::vector<Chunk>& chunks) {
    // Each row gets a fresh decoder, so a sequence, paste or held button left open by one row
    // cannot change the next.
    InputDecoder decoder;
    std::uint64_t t = 1000 * ms;
    for (const Chunk& c : chunks) {
        t += c.afterMs * ms;
        // Time moves on before the new bytes go in, so a timeout that ran out during the gap is
        // decided first. For ESC and then x 100 ms later, this call yields K27:1 and the x follows
        // as K120:45; fed without it, the two could pass for Alt+x, K0:45.
        decoder.advance(t);
        decoder.feed(c.bytes, t);
    }
    // Settles whatever still waits for more bytes: the row with a lone ESC gets its K27:1 only
    // through this call.
    decoder.advance(t + 1000 * ms);
    return describe(decoder);
}

// The cursor block's keys are the enhanced keyboard's grey keys: E0h where
// the keypad's give 0 (readKey gives 0 for both).
const Case keyCases[] = {
    {"Enter", {{"\r"}}, "K13:28"},
    {"Backspace as DEL", {{"\x7f"}}, "K8:14"},
    {"Backspace as BS", {{"\x08"}}, "K8:14"},
    {"Tab", {{"\t"}}, "K9:15"},
    {"Ctrl+J", {{"\n"}}, "K10:36"},
    {"letters and symbols", {{"aZ1 ~"}}, "K97:30 K90:44 K49:2 K32:57 K126:41"},
    {"Ctrl+A", {{"\x01"}}, "K1:30"},
    {"Ctrl with the symbol keys and Ctrl+2",
     {{std::string("\x1c\x1d\x1e\x1f\x00", 5)}},
     "K28:43 K29:27 K30:7 K31:12 K0:3"},
    {"Shift and Ctrl+Alt with a cursor key", {{"\x1b[1;2A\x1b[1;7A"}}, "K224:72 K0:152"},
    {"Ctrl+C is a break", {{"\x03"}}, "BREAK"},
    {"Ctrl+Z suspends", {{"\x1a"}}, "SUSPEND"},
    {"Ctrl+L redraws", {{"\x0c"}}, "REDRAW"},
    {"Alt+letter, either case", {{"\x1bq\x1bQ\x1bm"}}, "K0:16 K0:16 K0:50"},
    {"Alt+digit",
     {{"\x1b"
       "1\x1b"
       "9\x1b"
       "0"}},
     "K0:120 K0:128 K0:129"},
    {"Alt with other keys stays Escape then the key",
     {{"\x1b-\x1b\r"}},
     "K27:1 K45:12 K27:1 K13:28"},
    {"Up Down Right Left (CSI)", {{"\x1b[A\x1b[B\x1b[C\x1b[D"}}, "K224:72 K224:80 K224:77 K224:75"},
    {"Up Down Right Left (SS3)", {{"\x1bOA\x1bOB\x1bOC\x1bOD"}}, "K224:72 K224:80 K224:77 K224:75"},
    {"Home End (CSI, SS3, VT220, rxvt)",
     {{"\x1b[H\x1b[F\x1bOH\x1bOF\x1b[1~\x1b[4~\x1b[7~\x1b[8~"}},
     "K224:71 K224:79 K224:71 K224:79 K224:71 K224:79 K224:71 K224:79"},
    {"Insert Delete PgUp PgDn",
     {{"\x1b[2~\x1b[3~\x1b[5~\x1b[6~"}},
     "K224:82 K224:83 K224:73 K224:81"},
    {"F1-F4 (SS3)", {{"\x1bOP\x1bOQ\x1bOR\x1bOS"}}, "K0:59 K0:60 K0:61 K0:62"},
    {"F1-F5 (rxvt)",
     {{"\x1b[11~\x1b[12~\x1b[13~\x1b[14~\x1b[15~"}},
     "K0:59 K0:60 K0:61 K0:62 K0:63"},
    {"F1-F5 (Linux console)",
     {{"\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E"}},
     "K0:59 K0:60 K0:61 K0:62 K0:63"},
    {"F5-F12",
     {{"\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~\x1b[23~\x1b[24~"}},
     "K0:63 K0:64 K0:65 K0:66 K0:67 K0:68 K0:133 K0:134"},
    {"modified keys are the PC's Ctrl, Shift and Alt keys",
     {{"\x1b[1;5A\x1b[1;2P\x1b[5;3~\x1b[1;6D\x1b[24;5~\x1bO2Q"}},
     "K224:141 K0:84 K0:153 K224:115 K0:138 K0:85"},
    {"Shift+Tab", {{"\x1b[Z"}}, "K0:15"},
    {"keypad in application mode", {{"\x1bOM\x1bOp\x1bOy\x1bOk"}}, "K13:224 K48:82 K57:73 K43:78"},
};

// The same bytes mean different keys depending on the gaps. ESC and x in one chunk are Alt+x
// (K0:45), 100 ms apart they are two keys, and an ESC [ that nothing follows turns back into the
// two keys typed.
const Case timingCases[] = {
    {"Escape alone", {{"\x1b"}}, "K27:1"},
    {"Escape, then a key after the timeout", {{"\x1b"}, {"[A", 100}}, "K27:1 K91:26 K65:30"},
    {"sequence split across reads", {{"\x1b"}, {"["}, {"1"}, {";5"}, {"A"}}, "K224:141"},
    {"Escape twice", {{"\x1b\x1b"}}, "K27:1 K27:1"},
    {"Escape then a letter at once is Alt+letter", {{"\x1bx"}}, "K0:45"},
    {"Escape then a letter after the timeout", {{"\x1b"}, {"x", 100}}, "K27:1 K120:45"},
    {"ESC [ typed by hand", {{"\x1b["}}, "K27:1 K91:26"},
    {"Alt+O and Alt+P are keys, not sequences", {{"\x1bO"}, {"\x1bP", 100}}, "K0:24 K0:25"},
    {"Alt+] is Escape then ]", {{"\x1b]"}}, "K27:1 K93:27"},
    {"UTF-8 split across reads", {{"\xc3"}, {"\xa9"}}, "K130:0"},
};

// Many rows end in a plain key such as q (K113:16). The broken part must leave no event, and the
// key proves that decoding has resumed; without it, a decoder stuck inside the sequence would give
// the same empty result as one that dropped it.
const Case malformedCases[] = {
    {"stalled sequence is dropped", {{"\x1b[1;"}, {"x", 100}}, "K120:45"},
    {"over-long sequence is dropped", {{"\x1b[" + std::string(100, '1') + "Ab"}}, "K98:48"},
    {"huge parameter", {{"\x1b[99999999999999999999~x"}}, "K120:45"},
    {"control byte breaks a sequence off", {{"\x1b[1\x03"}}, "BREAK"},
    {"ESC inside a sequence starts a new one", {{"\x1b[1\x1b[B"}}, "K224:80"},
    {"unknown final byte", {{"\x1b[99qz"}}, "K122:44"},
    {"a huge number on Home is no key", {{"\x1b[999999999999999999;99999Hq"}}, "K113:16"},
    {"a number on a cursor key is no key", {{"\x1b[2A\x1b[9999Dq"}}, "K113:16"},
    {"a modifier beyond xterm's is no key",
     {{"\x1b[1;17A\x1b[3;99999~\x1bO99999P\x1bO17Qq"}},
     "K113:16"},
    {"a third parameter is no key", {{"\x1b[1;5;1A\x1b[5;2;3~q"}}, "K113:16"},
    {"the highest modifier is still a key", {{"\x1b[1;16C\x1b[3;16~"}}, "K0:157 K0:163"},
    {"query replies are not keys", {{"\x1b[?1;2c\x1b[>0;1;0cq"}}, "K113:16"},
    {"late palette and DECRQSS answers are not keys",
     {{"\x1b]4;1;rgb:aaaa/0000/0000\x1b\\\x1b]11;rgb:0/0/0\a\x1bP1$r0m\x1b\\q"}},
     "K113:16"},
    {"late answers split across reads while typing",
     {{"a\x1b[5"}, {";2R"}, {"b\x1b[?6"}, {"2;22c"}, {"c\x1bP1$r48:2:1"}, {":2:3m\x1b"}, {"\\d"}},
     "K97:30 K98:48 K99:46 K100:32"},
    {"a late cursor report at column 1 is no F3", {{"\x1b[1;1R\x1b[24;80Rq"}}, "K113:16"},
    {"Shift+F3 is a key", {{"\x1b[1;2R"}}, "K0:86"},
    {"an answer broken off by a new sequence", {{"\x1b]4;1;rgb\x1b[Aq"}}, "K224:72 K113:16"},
    {"SGR mouse with too few numbers", {{"\x1b[<0;5Mk"}}, "K107:37"},
    {"stray continuation byte", {{"\x80q"}}, "K113:16"},
    {"invalid lead byte", {{"\xffq"}}, "K113:16"},
    {"truncated UTF-8 then ASCII", {{"\xe2\x94q"}}, "K113:16"},
    {"overlong UTF-8", {{"\xc0\x80\xe0\x80\xafq"}}, "K113:16"},
    {"UTF-8 surrogate", {{"\xed\xa0\x80q"}}, "K113:16"},
    {"truncated X10 mouse report then timeout", {{"\x1b[M "}, {"q", 100}}, "K113:16"},
};

// The code page 437 byte arrives as the ascii value with scan code 0, as no single PC key stands
// for it: é is 82h, so K130:0. The smiley and the heart sit at 1 and 3 in that code page, the
// values of Ctrl+A and Ctrl+C, and are therefore dropped. The literals need this source to be
// compiled as UTF-8.
const Case utf8Cases[] = {
    {"accented letters", {{"é"}}, "K130:0"},
    {"box drawing", {{"╔═░"}}, "K201:0 K205:0 K176:0"},
    {"no code page 437 form", {{"€😀q"}}, "K113:16"},
    {"no-break space", {{"\xc2\xa0"}}, "K255:0"},
    {"pictures of controls do not become controls", {{"☺♥q"}}, "K113:16"},
};

// Reports count cells from 1, the driver counts pixels from 0 in cells of 8: column 10, row 5
// becomes (10-1)*8, (5-1)*8 = 72,32. An M comes before the B only when the cell has changed. The
// button bits are left 1, right 2, middle 4, while the reports number them 0, 2 and 1, so right
// and middle together show as B6.
const Case mouseCases[] = {
    {"left press and release", {{"\x1b[<0;10;5M\x1b[<0;10;5m"}}, "M72,32 B1@72,32 B0@72,32"},
    {"right and middle",
     {{"\x1b[<2;1;1M\x1b[<1;1;1M\x1b[<2;1;1m\x1b[<1;1;1m"}},
     "M0,0 B2@0,0 B6@0,0 B4@0,0 B0@0,0"},
    {"motion without buttons", {{"\x1b[<35;2;1M\x1b[<35;3;2M"}}, "M8,0 M16,8"},
    {"drag", {{"\x1b[<0;1;1M\x1b[<32;2;1M\x1b[<0;2;1m"}}, "M0,0 B1@0,0 M8,0 B0@8,0"},
    {"motion with no button ends a lost release",
     {{"\x1b[<0;1;1M\x1b[<35;1;1M"}},
     "M0,0 B1@0,0 B0@0,0"},
    {"modifiers become shift flags",
     {{"\x1b[<4;1;1M\x1b[<4;1;1m\x1b[<16;1;1M\x1b[<24;1;1m\x1b[<35;1;1M"}},
     "S2 M0,0 B1@0,0 B0@0,0 S4 B1@0,0 S12 B0@0,0 S0"},
    {"wheel is ignored", {{"\x1b[<64;5;5M\x1b[<65;5;5M"}}, ""},
    {"outside the PC's screen clamps to its edge", {{"\x1b[<35;200;100M"}}, "M632,192"},
    {"report split across reads", {{"\x1b[<0;"}, {"1"}, {"0;5"}, {"M"}}, "M72,32 B1@72,32"},
    {"X10 report", {{"\x1b[M !!\x1b[M#!!"}}, "M0,0 B1@0,0 B0@0,0"},
};

// Inside the markers CR LF is one Enter and a lone LF is Enter too (K13:28), whereas a typed LF is
// Ctrl+J (K10:36). An ESC [ A in the paste loses its ESC and leaves the text [A. Once the end
// marker is read, 03h is a break again.
const Case pasteCases[] = {
    {"paste is typed text",
     {{"\x1b[200~ab\r\ncd\x1b[201~"}},
     "K97:30 K98:48 K13:28 K99:46 K100:32"},
    {"controls in a paste do nothing",
     {{"\x1b[200~\x03\x1a\x1b[Ax\x1b[201~"}},
     "K91:26 K65:30 K120:45"},
    {"paste with UTF-8 and LF lines", {{"\x1b[200~é\nx\x1b[201~"}}, "K130:0 K13:28 K120:45"},
    {"end marker split across reads", {{"\x1b[200~a\x1b[20"}, {"1~\x03"}}, "K97:30 BREAK"},
    {"unterminated paste ends after a quiet while",
     {{"\x1b[200~a"}, {"\x03", 600}},
     "K97:30 BREAK"},
};

// The pointers span a whole table. EXPECT_EQ lets the remaining rows run after a failure, and the
// trace names the row that failed.
void runTable(const Case* begin, const Case* end) {
    for (const Case* c = begin; c != end; ++c) {
        SCOPED_TRACE(c->name);
        // run() returns a std::string, so this compares the text and not the pointers.
        EXPECT_EQ(run(c->chunks), c->events);
    }
}

TEST(InputDecoder, KeysBecomePcCodes) {
    runTable(std::begin(keyCases), std::end(keyCases));
}

TEST(InputDecoder, EscapeAloneIsToldFromASequenceByTime) {
    runTable(std::begin(timingCases), std::end(timingCases));
}

TEST(InputDecoder, MalformedInputIsDroppedAndDecodingGoesOn) {
    runTable(std::begin(malformedCases), std::end(malformedCases));
}

TEST(InputDecoder, Utf8BecomesCodePage437) {
    runTable(std::begin(utf8Cases), std::end(utf8Cases));
}

TEST(InputDecoder, MouseReportsBecomeDriverInput) {
    runTable(std::begin(mouseCases), std::end(mouseCases));
}

TEST(InputDecoder, BracketedPasteIsTypedText) {
    runTable(std::begin(pasteCases), std::end(pasteCases));
}

// Pins the boundary to the nanosecond: one short of deadline() nothing comes out, and at
// deadline() itself the Escape does. A caller can thus sleep until deadline() and advance to just
// that time.
TEST(InputDecoder, EscapeWaitsForItsTimeoutBeforeDeciding) {
    InputDecoder decoder;
    decoder.feed("\x1b", 10 * ms);
    decoder.advance(10 * ms + InputDecoder::escapeTimeoutNs - 1);
    EXPECT_TRUE(decoder.empty());
    EXPECT_EQ(decoder.deadline(), 10 * ms + InputDecoder::escapeTimeoutNs);
    decoder.advance(10 * ms + InputDecoder::escapeTimeoutNs);
    EXPECT_EQ(describe(decoder), "K27:1");
    // UINT64_MAX says that no timeout is pending, so a caller has nothing to wake up for.
    EXPECT_EQ(decoder.deadline(), UINT64_MAX);
}

TEST(InputDecoder, AHugePasteKeepsEveryKeyAndTheBreakAfterIt) {
    InputDecoder decoder;
    // All of it goes in with one feed() and nothing is taken in between, so the decoder has to
    // hold 100,001 events at once.
    decoder.feed("\x1b[200~" + std::string(100000, 'a') + "\x1b[201~\x03", 10 * ms);
    std::size_t keys = 0;
    bool sawBreak = false;
    DecodedInput d;
    while (decoder.take(d)) {
        // The bytes are only letters and one Ctrl+C, which give host events, so d.kind is not
        // looked at.
        if (d.host.kind == HostInput::Kind::Break)
            sawBreak = true;
        else
            ++keys;
    }
    EXPECT_EQ(keys, 100000u);
    EXPECT_TRUE(sawBreak);
}

// The back end knows the terminal quiet only up to its last read that found
// nothing more; a time before the last byte must not end a paste (or an
// Escape) whose rest is still in the kernel's queue.
// A cursor report at row 1 has the form of F3 with modifiers: it is the
// late answer while one is owed, and a key again after that.
TEST(InputDecoder, ARowOneReportOwedIsNoKeyAndTheNextIs) {
    InputDecoder decoder;
    // Announces one report. The x typed first does not use it up, the first ESC [1;5R is swallowed
    // as the answer, and the second, identical one is Ctrl+F3, K0:96.
    decoder.expectLateCursorReport();
    decoder.feed("x\x1b[1;5R\x1b[1;5R", 1000 * ms);
    decoder.advance(2000 * ms);
    EXPECT_EQ(describe(decoder), "K120:45 K0:96");
}

TEST(InputDecoder, AnEarlierTimeDecidesNothing) {
    InputDecoder decoder;
    decoder.feed("\x1b[200~ab", 2000 * ms);
    // This time is 1990 ms before the last feed. An unsigned difference of the two would wrap
    // round to a huge gap and look like a paste timeout long past.
    decoder.advance(10 * ms);
    decoder.feed("\n\x1b[201~", 2001 * ms);
    std::string keys;
    DecodedInput d;
    while (decoder.take(d))
        keys += static_cast<char>(d.host.ascii);
    // The final \r is the proof that the paste was still open: after an early end the same LF
    // would have come through as 10, not 13.
    EXPECT_EQ(keys, "ab\r");
}

} // namespace
