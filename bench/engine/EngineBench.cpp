// SPDX-FileCopyrightText: 2026 Oren Valdis
// SPDX-License-Identifier: ISC

// The engine's cost per stereo frame at 48 kHz for blocks of 1 to 1024 frames
// (hosts that split their cycles at automation points or events call with
// short ones): each kernel this machine can run, and the plain per-sample loop of
// the same equations for comparison. Nanoseconds, and cycles of the core's
// clock as measured here. The controls stay put and the timing starts long
// after the smoothers have settled, as in a session without automation.
#include "bench/CoreClock.hpp"
#include "dsp/VornaPhaserDsp.hpp"
#include "dsp/VornaPhaserDspInternal.hpp"
#include "dsp/simd/FloatingPointMode.hpp"
#include "tests/support/PhaserReference.hpp"
#include "tests/support/Signals.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

namespace {

constexpr float rateHz = 48000;

struct Signals
{
    std::vector<float> left, right, sweep, outLeft, outRight;
    explicit Signals(size_t n) : left(n), right(n), sweep(n), outLeft(n), outRight(n)
    {
        ::Signals::Prng prng{1};
        for (size_t k = 0; k < n; ++k) {
            left[k] = prng.unit() - 0.5f;
            right[k] = 0.5f * std::sin(0.01f * k);
            const double phase = k * 0.3 / rateHz;
            sweep[k] = static_cast<float>(phase - std::floor(phase));
        }
    }
};

// Times the loop itself and reports nanoseconds per stereo frame as a plain
// number (a rate counter would print it as seconds), and the same in cycles.
template <typename Process>
void timeFrames(benchmark::State& state, int64_t frames, Process&& process)
{
    const double ghz = VornaBench::coreClockGhz();
    const auto begin = std::chrono::steady_clock::now();
    for (auto _ : state) {
        process();
        benchmark::ClobberMemory();
    }
    const double elapsedNs =
        std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - begin).count();
    const double nsPerFrame =
        elapsedNs / (static_cast<double>(state.iterations()) * static_cast<double>(frames));
    state.counters["ns_per_frame"] = nsPerFrame;
    state.counters["cycles_per_frame"] = nsPerFrame * ghz;
}

void engine(benchmark::State& state, VornaPhaserDspDetail::KernelChoice choice)
{
    if (!VornaPhaserDspDetail::kernelAvailable(choice)) {
        state.SkipWithError("not in this build, or not run by this processor");
        return;
    }
    const int32_t frames = static_cast<int32_t>(state.range(0));
    Signals s(48000);
    VornaPhaserDspDetail::setKernelChoice(choice);
    VornaPhaserDsp dsp;
    dsp.setParameter(5, 90);
    dsp.init(rateHz);
    VornaPhaserDspDetail::setKernelChoice(VornaPhaserDspDetail::KernelChoice::automatic);
    // The caller (the plugin) runs the engine with denormals flushed.
    const VornaSimd::ScopedFloatingPointMode<VornaSimd::Denormals::flushedToZero> flushToZero;
    // Three seconds first: the smoothers settle within two.
    for (int pass = 0; pass < 3; ++pass)
        for (size_t at = 0; at + frames <= s.left.size(); at += frames)
            dsp.process(&s.left[at], &s.right[at], &s.sweep[at], &s.outLeft[at], &s.outRight[at],
                        frames);
    size_t at = 0;
    timeFrames(state, frames, [&] {
        if (at + frames > s.left.size())
            at = 0;
        dsp.process(&s.left[at], &s.right[at], &s.sweep[at], &s.outLeft[at], &s.outRight[at],
                    frames);
        at += frames;
    });
}

void plainLoop(benchmark::State& state)
{
    const int32_t frames = static_cast<int32_t>(state.range(0));
    Signals s(48000);
    PhaserReference::Phaser plain;
    plain.stereoPhase = 90;
    plain.init(rateHz);
    const VornaSimd::ScopedFloatingPointMode<VornaSimd::Denormals::flushedToZero> flushToZero;
    size_t at = 0;
    timeFrames(state, frames, [&] {
        if (at + frames > s.left.size())
            at = 0;
        plain.process(&s.left[at], &s.right[at], &s.sweep[at], &s.outLeft[at], &s.outRight[at],
                      frames);
        at += frames;
    });
}

// On a shared machine the other tenants only ever add time: the fastest of
// several repetitions is the figure to compare, the median says how noisy it was.
void blocks(benchmark::internal::Benchmark* b)
{
    for (int frames : {1, 4, 16, 32, 64, 256, 1024})
        b->Arg(frames);
    b->Repetitions(7)->ReportAggregatesOnly(true);
    b->ComputeStatistics(
        "min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });
}

BENCHMARK_CAPTURE(engine, fma, VornaPhaserDspDetail::KernelChoice::fma)->Apply(blocks);
BENCHMARK_CAPTURE(engine, baseline, VornaPhaserDspDetail::KernelChoice::baseline)->Apply(blocks);
BENCHMARK_CAPTURE(engine, neon, VornaPhaserDspDetail::KernelChoice::neon)->Apply(blocks);
BENCHMARK_CAPTURE(engine, portable, VornaPhaserDspDetail::KernelChoice::portable)->Apply(blocks);
BENCHMARK(plainLoop)->Apply(blocks);

} // namespace

BENCHMARK_MAIN();
