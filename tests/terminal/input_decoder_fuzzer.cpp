// The input decoder under libFuzzer: any bytes, in any split, at any times,
// must neither crash it nor leave it stuck; afterwards a plain key still
// comes through as itself.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/terminal/input_decoder.h"

namespace {

void check(bool ok) {
    if (!ok)
        std::abort();
}

void drain(InputDecoder& decoder) {
    DecodedInput d;
    while (decoder.take(d)) {
        if (d.kind != DecodedInput::Kind::Host)
            continue;
        const HostInput& h = d.host;
        if (h.kind == HostInput::Kind::MouseMove || h.kind == HostInput::Kind::MouseButtons) {
            check(h.x >= 0 && h.x <= 632 && h.x % 8 == 0);
            check(h.y >= 0 && h.y <= 192 && h.y % 8 == 0);
        }
        if (h.kind == HostInput::Kind::MouseButtons)
            check(h.value <= 7);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    InputDecoder decoder;
    std::uint64_t now = 1'000'000'000;
    // Each chunk: a length byte, a gap byte (ms; its top bit: take the
    // events after this chunk), then the bytes.
    std::size_t i = 0;
    while (i < size) {
        const std::size_t length = data[i] % 32;
        const std::uint8_t gap = i + 1 < size ? data[i + 1] : 0;
        i += 2;
        const std::size_t n = i < size ? (size - i < length ? size - i : length) : 0;
        now += static_cast<std::uint64_t>(gap % 80) * 1'000'000;
        decoder.advance(now);
        decoder.feed(std::string_view(reinterpret_cast<const char*>(data + i), n), now);
        i += n;
        if (gap & 0x80)
            drain(decoder);
    }
    drain(decoder);
    // Time alone brings it back to rest, and then 'q' is 'q'.
    now += InputDecoder::pasteTimeoutNs + InputDecoder::escapeTimeoutNs;
    decoder.advance(now);
    check(decoder.deadline() == UINT64_MAX);
    drain(decoder);
    decoder.feed("q", now);
    DecodedInput d;
    check(decoder.take(d) && d.kind == DecodedInput::Kind::Host &&
          d.host.kind == HostInput::Kind::Key && d.host.ascii == 'q');
    check(!decoder.take(d));
    return 0;
}
