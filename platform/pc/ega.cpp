// 3C4h/3C5h (R/W): Sequencer index/data; register 2 is the map mask, the
//                  planes a CPU write reaches.
// 3CEh/3CFh (R/W): Graphics Controller index/data, registers 0-8: set/reset,
//                  enable set/reset, colour compare, data rotate and function
//                  select, read map select, mode, miscellaneous, colour don't
//                  care, bit mask.
#include "platform/pc/ega.h"

#include <algorithm>
#include <cstdint>

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <sys/mman.h>
#include <unistd.h>
#endif

#include "platform/ports.h"
#include "platform/video.h"

namespace {

constexpr std::uint8_t allPlanes = 0x0F;
constexpr std::uint8_t readMode1 = 0x08; // mode register bit 3

// Cleared planes are given back to the host where it can hand out zeroed
// pages again (Linux: whole pages inside them): a machine that stays in text
// mode then keeps none of their 256 KiB resident. The rest is written.
void clearPlanes(std::array<std::array<std::uint8_t, 0x10000>, 4>& planes) {
    auto* const first = planes.front().data();
    auto* const end = planes.back().data() + planes.back().size();
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
    // The first and last page boundaries inside, stepped to from the ends.
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    auto* const from = first + (page - reinterpret_cast<std::uintptr_t>(first) % page) % page;
    auto* const to = end - reinterpret_cast<std::uintptr_t>(end) % page;
    if (from < to && madvise(from, static_cast<std::size_t>(to - from), MADV_DONTNEED) == 0) {
        std::fill(first, from, 0);
        std::fill(to, end, 0);
        return;
    }
#endif
    std::fill(first, end, 0);
}

} // namespace

void Ega::reset() {
    clearPlanes(planes);
    graphicsIndex = 0;
    sequencerIndex = 0;
    loadBiosDefaults(TextMode80x25);
}

void Ega::loadBiosDefaults(std::uint8_t videoMode) {
    graphics = {};
    graphics[GraphicsMisc] = videoMode == EgaMode640x350 ? 0x05 : 0x0E;
    graphics[GraphicsColorDontCare] = allPlanes;
    graphics[GraphicsBitMask] = 0xFF;
    mapMask = allPlanes;
    latches = {};
    if (videoMode == EgaMode640x350) {
        clearPlanes(planes);
    }
}

void Ega::out(std::uint16_t port, std::uint8_t value) {
    switch (port) {
    case SequencerIndex:
        sequencerIndex = value;
        break;
    case SequencerData:
        if (sequencerIndex == SequencerMapMask) {
            mapMask = value & allPlanes;
        }
        break;
    case GraphicsIndex:
        graphicsIndex = value;
        break;
    case GraphicsData:
        if (graphicsIndex < graphics.size()) {
            graphics[graphicsIndex] = value;
        }
        break;
    default:
        break;
    }
}

std::uint8_t Ega::in(std::uint16_t port) const {
    switch (port) {
    case SequencerIndex:
        return sequencerIndex;
    case SequencerData:
        return sequencerIndex == SequencerMapMask ? mapMask : 0;
    case GraphicsIndex:
        return graphicsIndex;
    case GraphicsData:
        return graphicsIndex < graphics.size() ? graphics[graphicsIndex] : 0xFF;
    default:
        return 0xFF;
    }
}

// Every read loads all four latches. Read mode 0 answers the plane that the
// read map selects; read mode 1 answers 1 for each pixel whose colour matches
// the colour compare register in the planes that "don't care" keeps.
std::uint8_t Ega::read(std::uint16_t offset) {
    for (int p = 0; p < 4; ++p) {
        latches[p] = planes[p][offset];
    }
    if ((graphics[GraphicsMode] & readMode1) == 0) {
        return latches[graphics[GraphicsReadMapSelect] & 3];
    }
    std::uint8_t result = 0xFF;
    for (int p = 0; p < 4; ++p) {
        if ((graphics[GraphicsColorDontCare] >> p) & 1) {
            std::uint8_t want = ((graphics[GraphicsColorCompare] >> p) & 1) ? 0xFF : 0x00;
            result &= static_cast<std::uint8_t>(~(latches[p] ^ want));
        }
    }
    return result;
}

// Write modes 0-3 as the EGA has them: the processor byte (rotated) or the
// set/reset colour, combined with the latch by the function select, merged
// with the latch through the bit mask, into the planes the map mask enables.
void Ega::write(std::uint16_t offset, std::uint8_t value) {
    const std::uint8_t writeMode = graphics[GraphicsMode] & 3;
    const std::uint8_t rotate = graphics[GraphicsDataRotate] & 7;
    const std::uint8_t function = (graphics[GraphicsDataRotate] >> 3) & 3;
    const std::uint8_t rotated =
        static_cast<std::uint8_t>((value >> rotate) | (value << ((8 - rotate) & 7)));
    std::uint8_t bitMask = graphics[GraphicsBitMask];

    if (writeMode == 1) {
        for (int p = 0; p < 4; ++p) {
            if ((mapMask >> p) & 1) {
                planes[p][offset] = latches[p];
            }
        }
        return;
    }
    if (writeMode == 3) {
        bitMask &= rotated;
    }
    for (int p = 0; p < 4; ++p) {
        if (((mapMask >> p) & 1) == 0) {
            continue;
        }
        const bool setResetBit = (graphics[GraphicsSetReset] >> p) & 1;
        std::uint8_t data;
        switch (writeMode) {
        case 0:
            data = ((graphics[GraphicsEnableSetReset] >> p) & 1) ? (setResetBit ? 0xFF : 0x00)
                                                                 : rotated;
            break;
        case 2:
            data = ((value >> p) & 1) ? 0xFF : 0x00;
            break;
        default:
            data = setResetBit ? 0xFF : 0x00;
            break;
        }
        switch (function) {
        case 1:
            data &= latches[p];
            break;
        case 2:
            data |= latches[p];
            break;
        case 3:
            data ^= latches[p];
            break;
        default:
            break;
        }
        planes[p][offset] = static_cast<std::uint8_t>((data & bitMask) | (latches[p] & ~bitMask));
    }
}

std::uint8_t Ega::pixel(int x, int y) const {
    const int offset = y * egaBytesPerRow + x / 8;
    const int bit = 7 - (x & 7);
    std::uint8_t colour = 0;
    for (int p = 0; p < 4; ++p) {
        colour |= static_cast<std::uint8_t>(((planes[p][offset] >> bit) & 1) << p);
    }
    return colour;
}
