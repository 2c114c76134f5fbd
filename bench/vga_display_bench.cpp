// The VGA display's cost: one picture drawn from a frame. Text mode 3 at
// 720x400 on the title screen (with the cursor on and blinking characters),
// mode 10h at 640x350 from varied planes with a graphics cursor over them;
// each in both pixel formats. pixels_per_second is a counter.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "app/art/art.h"
#include "platform/display/vga_display.h"
#include "platform/pc/vga.h"

namespace {

Frame titleFrame() {
    Frame f;
    f.palette = biosDefaultPalette;
    f.dac = biosDefaultDac;
    std::memcpy(f.cells.data(), titleImage, f.cells.size());
    f.cells[1] |= TextAttribute::blinkBit;
    f.cursorVisible = true;
    f.cursorColumn = 40;
    f.cursorRow = 12;
    return f;
}

Frame egaFrame() {
    Frame f = titleFrame();
    f.videoMode = EgaMode640x350;
    auto planes = std::make_shared<EgaPlanes>();
    std::uint32_t seed = 12345;
    for (auto& plane : *planes) {
        for (auto& byte : plane) {
            seed = seed * 1103515245u + 12345u;
            byte = static_cast<std::uint8_t>(seed >> 16);
        }
    }
    f.planes = planes;
    f.graphicsCursor.shown = true;
    f.graphicsCursor.left = 300;
    f.graphicsCursor.top = 170;
    f.graphicsCursor.masks.assign(32, 0x0F0F);
    return f;
}

void draw(benchmark::State& state, const Frame& frame, PixelFormat format) {
    const DisplaySize size = displaySize(frame);
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(size.width) * size.height);
    std::uint64_t refresh = 0;
    for (auto _ : state) {
        drawFrame(frame, refresh++, pixels.data(), format);
        benchmark::DoNotOptimize(pixels.data());
        benchmark::ClobberMemory();
    }
    state.counters["pixels_per_second"] = benchmark::Counter(
        static_cast<double>(pixels.size()) * static_cast<double>(state.iterations()),
        benchmark::Counter::kIsRate);
}

void BM_Text720x400(benchmark::State& state) {
    draw(state, titleFrame(), PixelFormat::Xrgb8888);
}
void BM_Text720x400Rgba(benchmark::State& state) {
    draw(state, titleFrame(), PixelFormat::Rgba8888);
}
void BM_Ega640x350(benchmark::State& state) {
    draw(state, egaFrame(), PixelFormat::Xrgb8888);
}

BENCHMARK(BM_Text720x400)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Text720x400Rgba)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Ega640x350)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
