// The cost of one full fade (256 steps of 1,025 DAC port writes) on the
// headless machine: host time per fade as the benchmark's own figure, and the
// machine time the same fade takes on the emulated PC as a counter.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>

#include "app/palette.h"
#include "platform/headless/headless.h"

namespace {

void BM_FullFade(benchmark::State& state) {
    headless::reset();
    Palette found;
    Palette grey;
    for (int i = 0; i < 768; ++i) {
        found.bytes[i] = static_cast<std::uint8_t>((i * 4) % 256);
    }
    std::fill(std::begin(grey.bytes), std::end(grey.bytes), std::uint8_t{188});

    std::uint64_t machineNs = 0;
    bool toGrey = true;
    for (auto _ : state) {
        const std::uint64_t start = headless::nowNs();
        if (toGrey) {
            fadePalette(found, grey);
        } else {
            fadePalette(grey, found);
        }
        machineNs += headless::nowNs() - start;
        toGrey = !toGrey;
        // Frames pile up during a long run; they are not what is measured.
        state.PauseTiming();
        headless::clearFrames();
        state.ResumeTiming();
    }
    state.counters["machine_s_per_fade"] = benchmark::Counter(static_cast<double>(machineNs) / 1e9,
                                                              benchmark::Counter::kAvgIterations);
    state.counters["port_writes_per_fade"] = 256.0 * 1025.0;
}
BENCHMARK(BM_FullFade)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
