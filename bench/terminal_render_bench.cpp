// Bytes the terminal renderer writes per frame, against the naive encoding
// (every cell with its own position and full colours), on the title screen.
// Each benchmark reports the time to render one frame (Time, CPU), and
// bytes_per_frame, naive_bytes and ratio (ours over naive) as counters.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>

#include "app/art/art.h"
#include "platform/terminal/renderer.h"
#include "tests/terminal/frames.h"

namespace {

// The title screen with the menu drawn in it, colours as found.
Frame titleFrame() {
    Frame f = frames::defaultFrame();
    std::memcpy(f.cells.data(), titleImage, f.cells.size());
    frames::text(f, 54, 8, "(artist             )", 0x5B);
    frames::text(f, 54, 9, "(coder              )", 0x0B);
    frames::text(f, 54, 10, "(courier            )", 0x0B);
    frames::text(f, 54, 11, "(quit               )", 0x0B);
    return f;
}

// Renders `before`, then measures presenting `after` on top of it. The
// renderer that has drawn `before` is kept and copied for each iteration,
// outside the measured time: only the render of `after` is timed (manual
// timing, as pausing the timer costs more than a small frame's render).
void measure(benchmark::State& state, const Frame& before, const Frame& after, ColourDepth depth) {
    using Clock = std::chrono::steady_clock;
    Renderer drawn(depth);
    drawn.render(before);
    std::size_t bytes = 0;
    for (auto _ : state) {
        Renderer renderer = drawn;
        const auto start = Clock::now();
        std::string out = renderer.render(after);
        const auto end = Clock::now();
        bytes = out.size();
        benchmark::DoNotOptimize(out);
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
    const std::size_t naive = renderNaive(after, depth).size();
    state.counters["bytes_per_frame"] = static_cast<double>(bytes);
    state.counters["naive_bytes"] = static_cast<double>(naive);
    state.counters["ratio"] = static_cast<double>(bytes) / static_cast<double>(naive);
}

ColourDepth depthOf(const benchmark::State& state) {
    return static_cast<ColourDepth>(state.range(0));
}

void FullScreenPaletteChange(benchmark::State& state) {
    const Frame title = titleFrame();
    measure(state, title, frames::fadedTowardsGrey(title, 50), depthOf(state));
}

// One visible step of a fade from the title towards grey: every DAC
// component moved by one level.
Frame fadeLevel(const Frame& title, int step) {
    Frame f = title;
    constexpr int grey = 47;
    for (auto& component : f.dac) {
        const int towards = component < grey ? 1 : component > grey ? -1 : 0;
        const int moved = component + towards * step;
        component =
            static_cast<std::uint8_t>(towards > 0 ? std::min(moved, grey) : std::max(moved, grey));
    }
    return f;
}

void OneFadeStep(benchmark::State& state) {
    const Frame title = titleFrame();
    measure(state, fadeLevel(title, 10), fadeLevel(title, 11), depthOf(state));
}

void SingleChangedCell(benchmark::State& state) {
    const Frame title = titleFrame();
    Frame after = title;
    // The menu's highlight colour on one more cell, with a new glyph.
    const int i = ((9 - 1) * 80 + (55 - 1)) * 2;
    after.cells[i] = 0xB1;
    after.cells[i + 1] = static_cast<std::uint8_t>((title.cells[i + 1] & 0xF0) | 0x0E);
    measure(state, title, after, depthOf(state));
}

void SingleCellBothColoursNew(benchmark::State& state) {
    const Frame title = titleFrame();
    Frame after = title;
    frames::put(after, 40, 12, 0xB1, 0x4E);
    measure(state, title, after, depthOf(state));
}

// The title sliding down one more row behind magenta rows.
void ScrollAwayPass(benchmark::State& state) {
    const Frame title = titleFrame();
    measure(state, frames::scrolledDown(title, 4, 0x5B), frames::scrolledDown(title, 5, 0x5B),
            depthOf(state));
}

// The closing screen rising one more row from the bottom.
void ScrollInPass(benchmark::State& state) {
    Frame closing = frames::defaultFrame();
    std::memcpy(closing.cells.data(), closingImage, closing.cells.size());
    measure(state, frames::risenFromBottom(closing, 12), frames::risenFromBottom(closing, 13),
            depthOf(state));
}

void FirstFullDraw(benchmark::State& state) {
    Frame nothing = titleFrame();
    std::size_t bytes = 0;
    const ColourDepth depth = depthOf(state);
    for (auto _ : state) {
        Renderer renderer(depth);
        std::string out = renderer.render(nothing);
        bytes = out.size();
        benchmark::DoNotOptimize(out);
    }
    const std::size_t naive = renderNaive(nothing, depth).size();
    state.counters["bytes_per_frame"] = static_cast<double>(bytes);
    state.counters["naive_bytes"] = static_cast<double>(naive);
    state.counters["ratio"] = static_cast<double>(bytes) / static_cast<double>(naive);
}

constexpr int trueColour = static_cast<int>(ColourDepth::TrueColour);
constexpr int palette256 = static_cast<int>(ColourDepth::Palette256);
// The 16 attribute colours in the terminal's palette: a DAC change is a few
// palette sequences, the cells stay.
constexpr int terminalPalette = static_cast<int>(ColourDepth::TerminalPalette);

} // namespace

BENCHMARK(OneFadeStep)->Arg(terminalPalette)->Arg(trueColour)->Arg(palette256)->UseManualTime();
BENCHMARK(FullScreenPaletteChange)
    ->Arg(terminalPalette)
    ->Arg(trueColour)
    ->Arg(palette256)
    ->UseManualTime();
BENCHMARK(SingleChangedCell)->Arg(trueColour)->Arg(palette256)->UseManualTime();
BENCHMARK(SingleCellBothColoursNew)->Arg(trueColour)->Arg(palette256)->UseManualTime();
BENCHMARK(ScrollAwayPass)->Arg(trueColour)->Arg(palette256)->UseManualTime();
BENCHMARK(ScrollInPass)->Arg(trueColour)->Arg(palette256)->UseManualTime();
BENCHMARK(FirstFullDraw)->Arg(trueColour)->Arg(palette256);

BENCHMARK_MAIN();
