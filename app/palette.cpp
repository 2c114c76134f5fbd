// The fades between the found colours and the grey of the title screen. They
// have no delay of their own: 256 steps of DAC port writes are the pacing, as
// on the PC the program was written for.
#include "app/palette.h"

#include <cstdlib>
#include <cstring>

#include "platform/ports.h"

namespace {

constexpr std::uint8_t noMaskedBits = 0xFF;
constexpr int dacEntries = 256;
constexpr int fadeSteps = 256; // no byte is further than 255 from its target
constexpr int dacShift = 2;    // 0..255 bytes show as 0..63 DAC levels

} // namespace

void setPalette(const Palette& palette) {
    outPort(DacPixelMask, noMaskedBits);
    for (int i = 0; i < dacEntries; ++i) {
        // The index goes out for every entry, so nothing relies on the
        // auto-increment of the write index.
        outPort(DacWriteIndex, static_cast<std::uint8_t>(i));
        const std::uint8_t* rgb = &palette.bytes[i * 3];
        outPort(DacData, rgb[0] >> dacShift);
        outPort(DacData, rgb[1] >> dacShift);
        outPort(DacData, rgb[2] >> dacShift);
    }
}

void fadePalette(const Palette& from, const Palette& to) {
    // std::malloc rather than new: the program reports nothing and must not
    // throw. Without the working copy the fade cannot be shown, so the colours
    // jump straight to `to`, which keeps the promise that `to` shows on return.
    auto* work = static_cast<Palette*>(std::malloc(sizeof(Palette)));
    if (work == nullptr) {
        setPalette(to);
        return;
    }
    std::memcpy(work, &from, sizeof(Palette));
    for (int step = 0; step < fadeSteps; ++step) {
        for (std::size_t b = 0; b < sizeof(Palette::bytes); ++b) {
            if (work->bytes[b] < to.bytes[b]) {
                ++work->bytes[b];
            }
            if (work->bytes[b] > to.bytes[b]) {
                --work->bytes[b];
            }
        }
        setPalette(*work);
    }
    std::free(work);
}
