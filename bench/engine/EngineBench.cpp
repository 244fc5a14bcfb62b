// The engine's cost per stereo frame at 48 kHz for 64, 256 and 1024-frame
// blocks: each kernel this machine can run, and the plain per-sample loop of
// the same equations for comparison.
#include "dsp/VornaPhaserDsp.hpp"
#include "dsp/VornaPhaserDspInternal.hpp"
#include "tests/dsp/PhaserReference.hpp"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>
#include <xmmintrin.h>

namespace {

constexpr float rateHz = 48000;

struct Signals
{
    std::vector<float> left, right, sweep, outLeft, outRight;
    explicit Signals(size_t n) : left(n), right(n), sweep(n), outLeft(n), outRight(n)
    {
        uint32_t state = 1;
        for (size_t k = 0; k < n; ++k) {
            state = state * 1664525u + 1013904223u;
            left[k] = static_cast<float>(state >> 8) * (1.0f / 16777216.0f) - 0.5f;
            right[k] = 0.5f * std::sin(0.01f * k);
            const double phase = k * 0.3 / rateHz;
            sweep[k] = static_cast<float>(phase - std::floor(phase));
        }
    }
};

void report(benchmark::State& state, int64_t frames)
{
    state.counters["ns/frame"] = benchmark::Counter(static_cast<double>(frames) * 1e-9,
                                                    benchmark::Counter::kIsIterationInvariantRate |
                                                        benchmark::Counter::kInvert);
}

// The caller (the plugin) runs the engine with denormals flushed.
struct FlushToZero
{
    unsigned saved = _mm_getcsr();
    FlushToZero() { _mm_setcsr(saved | 0x8040); }
    ~FlushToZero() { _mm_setcsr(saved); }
};

void engine(benchmark::State& state, VornaPhaserDspDetail::KernelChoice choice)
{
    if (choice == VornaPhaserDspDetail::KernelChoice::fma &&
        !VornaPhaserDspDetail::fmaKernelAvailable()) {
        state.SkipWithError("no AVX2/FMA on this processor");
        return;
    }
    const int32_t frames = static_cast<int32_t>(state.range(0));
    Signals s(48000);
    VornaPhaserDspDetail::setKernelChoice(choice);
    VornaPhaserDsp dsp;
    dsp.setParameter(5, 90);
    dsp.init(rateHz);
    VornaPhaserDspDetail::setKernelChoice(VornaPhaserDspDetail::KernelChoice::automatic);
    FlushToZero ftz;
    size_t at = 0;
    for (auto _ : state) {
        if (at + frames > s.left.size())
            at = 0;
        dsp.process(&s.left[at], &s.right[at], &s.sweep[at], &s.outLeft[at], &s.outRight[at],
                    frames);
        benchmark::ClobberMemory();
        at += frames;
    }
    report(state, frames);
}

void plainLoop(benchmark::State& state)
{
    const int32_t frames = static_cast<int32_t>(state.range(0));
    Signals s(48000);
    PhaserReference::Phaser plain;
    plain.stereoPhase = 90;
    plain.init(rateHz);
    FlushToZero ftz;
    size_t at = 0;
    for (auto _ : state) {
        if (at + frames > s.left.size())
            at = 0;
        plain.process(&s.left[at], &s.right[at], &s.sweep[at], &s.outLeft[at], &s.outRight[at],
                      frames);
        benchmark::ClobberMemory();
        at += frames;
    }
    report(state, frames);
}

BENCHMARK_CAPTURE(engine, fma, VornaPhaserDspDetail::KernelChoice::fma)
    ->Arg(64)
    ->Arg(256)
    ->Arg(1024);
BENCHMARK_CAPTURE(engine, baseline, VornaPhaserDspDetail::KernelChoice::baseline)
    ->Arg(64)
    ->Arg(256)
    ->Arg(1024);
BENCHMARK(plainLoop)->Arg(64)->Arg(256)->Arg(1024);

} // namespace

BENCHMARK_MAIN();
