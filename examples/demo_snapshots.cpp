// Linked into the headless build of the demonstration only: writes the
// mode 10h picture to PNG files at given machine times.
//
//   ZORV_DEMO_SNAPSHOTS="900:aligned.png,1400:unaligned.png"
//
// The pictures are taken from the timer tick, so each one shows the planes
// as the tick after its time finds them, between two of the program's
// platform calls.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/bios.h"
#include "platform/headless/headless.h"
#include "platform/video.h"
#include "tools/png_file.h"

namespace {

struct Snapshot {
    std::uint64_t atMs;
    std::string path;
};

std::vector<Snapshot> pending;
InterruptRoutine chained = nullptr;

RgbImage egaPicture(const Machine& m) {
    RgbImage image(egaBytesPerRow * 8, egaRows);
    for (int y = 0; y < egaRows; ++y) {
        for (int x = 0; x < image.width; ++x) {
            // Pixel colour, attribute palette register, DAC register, 6 bits.
            const int reg = m.vga.attribute.palette[m.vga.ega.pixel(x, y)] & m.vga.dac.pixelMask;
            const auto level = [&](int c) {
                return static_cast<std::uint8_t>(m.vga.dac.registers[reg * 3 + c] * 255 / 63);
            };
            image.set(x, y, level(0), level(1), level(2));
        }
    }
    return image;
}

void snapshotTick() {
    if (chained != nullptr) {
        chained();
    }
    const std::uint64_t nowMs = headless::nowNs() / 1'000'000;
    while (!pending.empty() && pending.front().atMs <= nowMs) {
        const Machine& m = headless::pc();
        if (m.vga.mode == EgaMode640x350) {
            writePng(pending.front().path, egaPicture(m));
        } else {
            std::fprintf(stderr, "%s: not in mode 10h, no picture\n", pending.front().path.c_str());
        }
        pending.erase(pending.begin());
    }
}

struct SnapshotHook {
    SnapshotHook() {
        const char* list = std::getenv("ZORV_DEMO_SNAPSHOTS");
        if (list == nullptr) {
            return;
        }
        std::string rest = list;
        while (!rest.empty()) {
            const std::size_t comma = rest.find(',');
            const std::string item = rest.substr(0, comma);
            rest = comma == std::string::npos ? "" : rest.substr(comma + 1);
            const std::size_t colon = item.find(':');
            if (colon == std::string::npos) {
                continue;
            }
            pending.push_back({std::strtoull(item.c_str(), nullptr, 10), item.substr(colon + 1)});
        }
        chained = getInterruptVector(UserTimerTick);
        setInterruptVector(UserTimerTick, snapshotTick);
    }
};

SnapshotHook hook;

} // namespace
