// SPDX-FileCopyrightText: 2026 Oren Valdis
// SPDX-License-Identifier: ISC

// What the module promises an audio thread, checked from a host's seat: no heap
// and no locks in run and connect_port, the host's floating-point mode left as it
// was, no denormals after silence, recovery from non-finite input, bounded output
// at low rates and for any sweep value, and no crash on out-of-range controls.

#include "tests/support/FloatingPointControl.hpp"
#include "tests/support/Lv2Host.hpp"
#include "tests/support/RtGuard.hpp"
#include "tests/support/SweepCases.hpp"
#include "tests/support/SweepHost.hpp"
#include "tests/support/TestHost.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <limits>
#include <memory>
#include <mutex>
#include <string>

namespace {

using Lv2Host::Instance;
using Signals::Noise;
namespace Port = Lv2Host;

constexpr float inf = std::numeric_limits<float>::infinity();
constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float fmax = std::numeric_limits<float>::max();
constexpr float denorm = std::numeric_limits<float>::denorm_min();

struct Controls
{
    float enable, color, depth, cutoff, mix, phase;
};

void apply(Instance& p, const Controls& c)
{
    p.control(Port::enable) = c.enable;
    p.control(Port::color) = c.color;
    p.control(Port::depth) = c.depth;
    p.control(Port::cutoff) = c.cutoff;
    p.control(Port::mix) = c.mix;
    p.control(Port::phase) = c.phase;
}

std::string describe(const Controls& c)
{
    char text[160];
    std::snprintf(text, sizeof text, "enable %g color %g depth %g cutoff %g mix %g phase %g",
                  c.enable, c.color, c.depth, c.cutoff, c.mix, c.phase);
    return text;
}

struct Block
{
    float maxAbs = 0.0f;
    bool finite = true;
    long subnormals = 0;
    long nonZero = 0;
};

// Both outputs of the last block of n frames.
Block inspect(std::initializer_list<const float*> outputs, uint32_t n)
{
    Block b;
    for (const float* out : outputs) {
        for (uint32_t i = 0; i < n; ++i) {
            const float v = out[i];
            if (!std::isfinite(v))
                b.finite = false;
            else
                b.maxAbs = std::fmax(b.maxAbs, std::fabs(v));
            if (std::fpclassify(v) == FP_SUBNORMAL)
                ++b.subnormals;
            if (v != 0.0f)
                ++b.nonZero;
        }
    }
    return b;
}

Block inspect(Instance& p, uint32_t n)
{
    return inspect({p.buffer(Port::outLeft), p.buffer(Port::outRight)}, n);
}

// ---------------------------------------------------------------------------
// No allocation, no lock, no output on the audio thread.

const Controls everyKindOfControls[] = {
    {1, 1, 75, 500, 50, 0},          // defaults
    {1, 0, 0, 10, 0, -180},          // range minimums, Color off
    {1, 1, 99, 5000, 100, 180},      // range maximums
    {0, 1, 75, 500, 50, 0},          // effect disabled from the start
    {0.5f, 0.5f, 50, 1000, 50, 90},  // half-way values: enabled, Color off
    {1, 1, -100, -10, -50, 360},     // out of range below and above
    {1, 2, 150, 0, 150, -720},       //
    {1, -1, 1e6f, 1e9f, 1e6f, 1e9f}, // huge
    {nan, nan, nan, nan, nan, nan},  // not a number (never a change for the binding)
    {inf, inf, inf, inf, inf, inf},
    {-inf, -inf, -inf, -inf, -inf, -inf},
    {fmax, -fmax, fmax, -fmax, fmax, -fmax},
    {denorm, denorm, denorm, denorm, denorm, denorm},
};

TEST(RealTime, RunAndConnectNeitherAllocateNorLockForAnyControls)
{
    for (const Controls& c : everyKindOfControls) {
        SCOPED_TRACE(describe(c));
        Instance p(48000.0, 4096);
        Noise noise(3);
        noise.fill(p.buffer(Port::inLeft), 4096);
        noise.fill(p.buffer(Port::inRight), 4096);
        float position = 0.0f;
        Signals::fillRamp(p.buffer(Port::inSweep), 4096, position, 1.0f / 4800.0f);
        apply(p, c);
        p.activate();

        RtGuard::Counts counts;
        std::string printed;
        {
            TestHost::Capture capture(2);
            RtGuard::guarded(counts, [&] {
                for (uint32_t frames : {1u, 31u, 32u, 33u, 256u, 4096u, 0u, 4096u}) {
                    p.connectAll();
                    p.run(frames);
                }
                p.connectInPlace();
                p.run(512);
                p.connect(Port::depth, nullptr); // an unconnected control keeps its value
                p.run(256);
                p.connect(11, &position); // beyond the last port: ignored
                p.connectAll();
            });
            printed = capture.text();
        }
        EXPECT_EQ(counts.allocations, 0);
        EXPECT_EQ(counts.releases, 0);
        EXPECT_EQ(counts.locks, 0);
        EXPECT_EQ(printed, "");
        p.deactivate();
    }
}

// The counters see the module itself, or the zeros above would prove nothing.
TEST(RealTime, GuardSeesAllocationsAndLocks)
{
    RtGuard::Counts counts;
    RtGuard::guarded(counts, [] { Instance p(48000.0, 64); });
    if (RtGuard::seesAllocations()) {
        EXPECT_GT(counts.allocations, 0);
        EXPECT_GT(counts.releases, 0);
    }
    std::mutex m;
    RtGuard::guarded(counts, [&] { std::lock_guard<std::mutex> lock(m); });
    EXPECT_EQ(counts.locks, 1);
}

TEST(RealTime, BypassTransitionsNeitherAllocateNorLock)
{
    constexpr uint32_t block = 64;
    Instance p(48000.0, block);
    Noise noise(11);
    float position = 0.0f;
    RtGuard::Counts counts;
    bool reachedCopy = false;
    auto cycle = [&] {
        noise.fill(p.buffer(Port::inLeft), block);
        noise.fill(p.buffer(Port::inRight), block);
        Signals::fillRamp(p.buffer(Port::inSweep), block, position, 1.0f / 9600.0f);
        RtGuard::guarded(counts, [&] { p.run(block); });
    };
    auto copied = [&] {
        for (uint32_t i = 0; i < block; ++i)
            if (p.buffer(Port::outLeft)[i] != p.buffer(Port::inLeft)[i] ||
                p.buffer(Port::outRight)[i] != p.buffer(Port::inRight)[i])
                return false;
        return true;
    };

    for (int i = 0; i < 375; ++i) // half a second with the effect on
        cycle();
    p.control(Port::enable) = 0.0f;
    // The fade takes about 0.92 s; give it 1.5 s and watch it hand over to the copy.
    for (int i = 0; i < 1125 && !reachedCopy; ++i) {
        cycle();
        reachedCopy = copied();
    }
    ASSERT_TRUE(reachedCopy) << "the bypass fade never ended in a plain copy";
    for (int i = 0; i < 100; ++i) {
        cycle();
        ASSERT_TRUE(copied());
    }
    p.control(Port::enable) = 1.0f;
    for (int i = 0; i < 375; ++i)
        cycle();
    EXPECT_FALSE(copied()) << "the effect did not come back";

    EXPECT_EQ(counts.allocations, 0);
    EXPECT_EQ(counts.releases, 0);
    EXPECT_EQ(counts.locks, 0);
}

// ---------------------------------------------------------------------------
// The host's floating-point mode survives run.

// The mode alone: the sticky flags are results of arithmetic.
uint64_t fpMode()
{
    return FpControl::mode();
}
void setFpMode(uint64_t mode)
{
    FpControl::write(mode);
}
#if defined(VORNA_FP_MODE_SSE)
// Masks all, then: FTZ, DAZ, both, each rounding mode, everything at once; and
// unmasked exceptions: all but inexact (feenableexcept), invalid alone, all.
const uint64_t hostModes[] = {0x1F80, 0x9F80, 0x1FC0, 0x9FC0, 0x3F80, 0x5F80,
                              0x7F80, 0xFFC0, 0x1100, 0x1F00, 0x0000};
#elif defined(VORNA_FP_MODE_FPCR) || defined(VORNA_FP_MODE_FPSCR)
// Default, flush-to-zero, each rounding mode, default-NaN, every trap enabled
// (where the core implements trap enables; elsewhere they read back as 0).
const uint64_t hostModes[] = {0x0, 0x1000000, 0x400000, 0x800000, 0xC00000, 0x2000000, 0x9F00};
#else
const uint64_t hostModes[] = {0};
#endif

#define SKIP_WITHOUT_FP_MODES()                                                                    \
    if (!FpControl::inForce())                                                                     \
    GTEST_SKIP() << "valgrind does not emulate floating-point modes"

TEST(RealTime, HostFloatingPointModeIsTheSameAfterRun)
{
    SKIP_WITHOUT_FP_MODES();
    if (!FpControl::known)
        GTEST_SKIP() << "no known floating-point control register on this processor";
    const uint64_t saved = fpMode();
    struct Path
    {
        const char* name;
        float enable;
        uint32_t frames;
    };
    // Processing, the fully bypassed copy (activated with the effect off), no frames.
    for (const Path& path : {Path{"processing", 1.0f, 256}, Path{"bypassed", 0.0f, 256},
                             Path{"empty block", 1.0f, 0}}) {
        for (uint64_t mode : hostModes) {
            SCOPED_TRACE(std::string(path.name) + " mode " + std::to_string(mode));
            Instance p(44100.0, 256);
            Noise(5).fill(p.buffer(Port::inLeft), 256);
            p.buffer(Port::inRight)[17] = denorm;
            p.buffer(Port::inRight)[18] = nan;
            p.control(Port::enable) = path.enable;
            p.activate();
            setFpMode(mode);
            const uint64_t host = fpMode(); // as the processor took it
            p.run(path.frames);
            p.run(path.frames);
            const uint64_t after = fpMode();
            setFpMode(saved);
            EXPECT_EQ(after, host) << std::hex << after;
        }
    }
}

// ---------------------------------------------------------------------------
// Numeric guarantees.

// Runs `seconds` of audio in blocks of 256, input from `source`, and folds every
// output block into `seen`.
template <typename Source>
void play(Instance& p, double seconds, double rate, Source&& source, Block& seen)
{
    const uint32_t block = 256;
    const long blocks = long(seconds * rate / block);
    for (long b = 0; b < blocks; ++b) {
        source(p.buffer(Port::inLeft), p.buffer(Port::inRight), p.buffer(Port::inSweep), block);
        p.run(block);
        const Block now = inspect(p, block);
        seen.finite = seen.finite && now.finite;
        seen.maxAbs = std::fmax(seen.maxAbs, now.maxAbs);
        seen.subnormals += now.subnormals;
        seen.nonZero += now.nonZero;
    }
}

TEST(RealTime, NoDenormalOutputAfterDenormalInputAndLongSilence)
{
    SKIP_WITHOUT_FP_MODES();
    const Controls sets[] = {
        {1, 1, 75, 500, 50, 0},
        {1, 1, 99, 10, 100, 180}, // longest ringing: most feedback, lowest cutoff, wet only
        {1, 0, 99, 10, 100, -90},
    };
    for (const Controls& c : sets) {
        SCOPED_TRACE(describe(c));
        Instance p(48000.0, 256);
        apply(p, c);
        Noise noise(21);
        float position = 0.0f;
        auto signal = [&](float* l, float* r, float* s, uint32_t n) {
            noise.fill(l, n);
            noise.fill(r, n);
            Signals::fillRamp(s, n, position, 0.5f / 48000.0f);
        };
        auto denormals = [&](float* l, float* r, float* s, uint32_t n) {
            for (uint32_t i = 0; i < n; ++i) {
                l[i] = noise.next() * 1e-39f; // every value subnormal
                r[i] = (i & 1) ? denorm : -denorm;
            }
            Signals::fillRamp(s, n, position, 0.5f / 48000.0f);
        };
        auto silence = [&](float* l, float* r, float* s, uint32_t n) {
            for (uint32_t i = 0; i < n; ++i)
                l[i] = r[i] = 0.0f;
            Signals::fillRamp(s, n, position, 0.5f / 48000.0f);
        };
        // The host runs without flush-to-zero: the module has to bring its own.
        const uint64_t saved = fpMode();
        setFpMode(hostModes[0]);
        Block loud, tiny, quiet, last;
        play(p, 1.0, 48000.0, signal, loud);
        play(p, 1.0, 48000.0, denormals, tiny);
        play(p, 9.0, 48000.0, silence, quiet);
        play(p, 1.0, 48000.0, silence, last);
        setFpMode(saved);

        EXPECT_TRUE(loud.finite && tiny.finite && quiet.finite && last.finite);
        EXPECT_EQ(tiny.subnormals, 0);
        EXPECT_EQ(quiet.subnormals + last.subnormals, 0);
        // The state drains through the normal range towards flushed zeros instead
        // of lingering at some level, so the tenth second costs what the first did.
        EXPECT_LT(last.maxAbs, 1e-30f);
    }
}

TEST(RealTime, FiniteInputGivesFiniteOutputFromTheBlockAfterNonFiniteInput)
{
    struct Bad
    {
        const char* name;
        uint32_t port;
        uint32_t sample;
        float value;
    };
    const Bad cases[] = {
        {"NaN left", Port::inLeft, 10, nan},
        {"inf right", Port::inRight, 0, inf},
        {"-inf left, last sample", Port::inLeft, 255, -inf},
        {"NaN sweep", Port::inSweep, 100, nan},
        {"inf sweep", Port::inSweep, 3, inf},
        {"FLT_MAX left", Port::inLeft, 7, fmax},
    };
    for (float color : {1.0f, 0.0f}) {
        for (const Bad& bad : cases) {
            SCOPED_TRACE(std::string(bad.name) + (color != 0.0f ? ", Color on" : ", Color off"));
            Instance p(48000.0, 256);
            p.control(Port::color) = color;
            p.control(Port::depth) = 99.0f;
            Noise noise(8);
            float position = 0.0f;
            auto signal = [&](float* l, float* r, float* s, uint32_t n) {
                noise.fill(l, n);
                noise.fill(r, n);
                Signals::fillRamp(s, n, position, 1.0f / 48000.0f);
            };
            Block before, after;
            play(p, 0.5, 48000.0, signal, before);
            ASSERT_TRUE(before.finite);

            signal(p.buffer(Port::inLeft), p.buffer(Port::inRight), p.buffer(Port::inSweep), 256);
            p.buffer(bad.port)[bad.sample] = bad.value;
            if (bad.port != Port::inSweep) // more of it, in both channels
                for (uint32_t i = bad.sample; i < 256; i += 37) {
                    p.buffer(Port::inLeft)[i] = bad.value;
                    p.buffer(Port::inRight)[i] = -bad.value;
                }
            p.run(256);

            play(p, 0.5, 48000.0, signal, after);
            EXPECT_TRUE(after.finite);
            EXPECT_LT(after.maxAbs, 100.0f);
        }
    }
}

// The limited chain output plus unfiltered input of peak 1: a runaway loop is
// held there, and a non-finite sample counts as above it.
constexpr float boundedPeak = 4097.0f;

// Peak of 8 s at depth 99, Color on, mix 50 with the given sweep; infinity when
// any sample is not finite.
float peakUnderSweep(double rate, SweepCases::Shape shape, double hz, float cutoff)
{
    Instance p(rate, 256);
    p.control(Port::depth) = 99.0f;
    p.control(Port::cutoff) = cutoff;
    const auto frames = static_cast<size_t>(8 * rate);
    const std::vector<float> sweep = SweepCases::sweep(shape, hz, rate, frames);
    Noise noise(21);
    size_t at = 0;
    auto signal = [&](float* l, float* r, float* s, uint32_t n) {
        noise.fill(l, n);
        noise.fill(r, n);
        std::memcpy(s, &sweep[at], n * sizeof(float));
        at += n;
    };
    Block seen;
    play(p, 8.0, rate, signal, seen);
    return seen.finite ? seen.maxAbs : inf;
}

// Smoke cases through the module; the engine's tests run the whole table of
// rates, Colors, depths and fast sweeps on every kernel.
TEST(RealTime, OutputStaysBoundedAtLowSampleRates)
{
    for (float color : {1.0f, 0.0f}) {
        SCOPED_TRACE(color != 0.0f ? "Color on" : "Color off");
        // A constant sweep of 0 parks the allpass at the top of the range,
        // where a low rate would make the chain unstable.
        Instance p(8000.0, 256);
        p.control(Port::color) = color;
        p.control(Port::depth) = 99.0f;
        p.control(Port::mix) = 100.0f;
        Noise noise(13);
        auto signal = [&](float* l, float* r, float* s, uint32_t n) {
            noise.fill(l, n);
            noise.fill(r, n);
            std::fill(s, s + n, 0.0f);
        };
        Block seen;
        play(p, 4.0, 8000.0, signal, seen);
        EXPECT_TRUE(seen.finite);
        EXPECT_LT(seen.maxAbs, 100.0f);
    }
    // A sweep fast enough to pump energy into the deepest loop with the lowest
    // bass cut: at 8 kHz this used to grow past +400 dBFS.
    EXPECT_LE(peakUnderSweep(8000.0, SweepCases::Shape::audio, 440, 10), boundedPeak);
}

TEST(RealTime, AnySweepValueGivesBoundedOutput)
{
    const float values[] = {
        nan,    -nan,        inf,          -inf, fmax,  -fmax,       1e30f,
        -1e30f, 16777217.0f, -16777217.0f, 1.0f, -1.0f, 0.99999994f, -0.99999994f,
        denorm, -denorm,     -0.0f,        2.5f, -2.5f, 1e9f,        -1e-30f,
    };
    for (float phase : {0.0f, 180.0f, -180.0f, 1e6f}) {
        for (float v : values) {
            SCOPED_TRACE("sweep " + std::to_string(v) + " phase " + std::to_string(phase));
            Instance p(48000.0, 256);
            p.control(Port::phase) = phase;
            Noise noise(2);
            auto signal = [&](float* l, float* r, float* s, uint32_t n) {
                noise.fill(l, n);
                noise.fill(r, n);
                for (uint32_t i = 0; i < n; ++i)
                    s[i] = v;
            };
            Block seen;
            play(p, 0.25, 48000.0, signal, seen);
            EXPECT_TRUE(seen.finite);
            EXPECT_LT(seen.maxAbs, 100.0f);
        }
    }
    // Every bit pattern at once: each sample a different float.
    Instance p(48000.0, 256);
    Noise noise(4);
    Signals::Prng prng{1};
    auto signal = [&](float* l, float* r, float* s, uint32_t n) {
        noise.fill(l, n);
        noise.fill(r, n);
        for (uint32_t i = 0; i < n; ++i) {
            const uint32_t bits = prng.next();
            std::memcpy(&s[i], &bits, sizeof bits);
        }
    };
    Block seen;
    play(p, 0.5, 48000.0, signal, seen);
    EXPECT_TRUE(seen.finite);
    EXPECT_LT(seen.maxAbs, 100.0f);

    // A moving sweep with the deepest feedback and the lowest bass cut, which
    // used to drive the output to infinity within seconds; the engine's tests
    // run every shape on every kernel.
    EXPECT_LE(peakUnderSweep(48000.0, SweepCases::Shape::random, 0, 10), boundedPeak);
}

// ---------------------------------------------------------------------------
// Controls outside their declared ranges are used as given (see docs/behaviour.md).

void playNoise(Instance& p, double seconds, Block& seen, Noise& noise, float& position)
{
    play(
        p, seconds, 48000.0,
        [&](float* l, float* r, float* s, uint32_t n) {
            noise.fill(l, n);
            noise.fill(r, n);
            Signals::fillRamp(s, n, position, 1.0f / 48000.0f);
        },
        seen);
}

TEST(RealTime, OutOfRangeControlsThatKeepTheOutputBounded)
{
    const Controls sets[] = {
        {1, 1, -99, 500, 50, 0},   {1, 0, 150, 500, 50, 0},   {1, 1, 75, 0, 50, 0},
        {1, 1, 75, 24000, 50, 0},  {1, 1, 75, inf, 50, 0},    {1, 1, 75, 500, -50, 0},
        {1, 1, 75, 500, 150, 0},   {1, 1, 75, 500, 200, 0},   {1, 1, 75, 500, 1e6f, 0},
        {1, 1, 75, 500, 50, 360},  {1, 1, 75, 500, 50, -540}, {1, 1, 75, 500, 50, 1e6f},
        {1, 1, 75, 500, 50, inf},  {1, 2, 75, 500, 50, 0},    {1, -1, 75, 500, 50, 0},
        {1, 0.9f, 75, 500, 50, 0}, {2, 1, 75, 500, 50, 0},    {-1, 1, 75, 500, 50, 0},
    };
    for (const Controls& c : sets) {
        SCOPED_TRACE(describe(c));
        Instance p(48000.0, 256);
        apply(p, c);
        Noise noise(17);
        float position = 0.0f;
        Block seen;
        TestHost::Capture capture(2);
        playNoise(p, 3.0, seen, noise, position);
        EXPECT_EQ(capture.text(), "");
        EXPECT_TRUE(seen.finite);
        EXPECT_LT(seen.maxAbs, 100.0f);
    }
}

TEST(RealTime, OutOfRangeControlsThatOverflowDoNotCrashAndTheOutputRecovers)
{
    // A loop gain above one, an unstable feedback high-pass, an undefined mix law,
    // a stereo offset too large for single precision.
    const Controls sets[] = {
        {1, 1, 101, 500, 50, 0},    {1, 1, 150, 500, 50, 0},  {1, 1, -150, 500, 50, 0},
        {1, 1, 1e6f, 500, 50, 0},   {1, 1, inf, 500, 50, 0},  {1, 1, -inf, 500, 50, 0},
        {1, 1, 75, -10, 50, 0},     {1, 1, 0, -10, 50, 0},    {1, 1, 75, -inf, 50, 0},
        {1, 1, 75, 500, inf, 0},    {1, 1, 75, 500, -inf, 0}, {1, 1, 75, 500, 50, 1e9f},
        {1, 1, 75, 500, 50, -1e9f},
    };
    for (const Controls& c : sets) {
        SCOPED_TRACE(describe(c));
        Instance p(48000.0, 256);
        apply(p, c);
        Noise noise(19);
        float position = 0.0f;
        Block held, settling, after;
        TestHost::Capture capture(2);
        playNoise(p, 2.0, held, noise, position);
        apply(p, everyKindOfControls[0]);
        playNoise(p, 1.0, settling, noise, position);
        playNoise(p, 1.0, after, noise, position);
        EXPECT_EQ(capture.text(), "");
        EXPECT_TRUE(after.finite);
        EXPECT_LT(after.maxAbs, 100.0f);
    }
}

#if defined(VORNA_PHASER_MODULE_PATH)
// ---------------------------------------------------------------------------
// Vorna phaser: the same promises, with its sweep inside and the transport on
// its atom input.

using VornaInstance = SweepHost::Instance;

VornaInstance* makeVorna(uint32_t maxFrames)
{
    return new VornaInstance(48000.0, maxFrames, 4096, true, SweepHost::vornaPhaser);
}

void apply(VornaInstance& v, const Controls& c)
{
    const float values[] = {c.enable, c.color, c.depth, c.cutoff, c.mix, c.phase};
    for (uint32_t i = 0; i < PhaserPorts::controlCount; ++i)
        v.phaserControl(PhaserPorts::enable + i) = values[i];
}

Block inspect(const VornaInstance& v, uint32_t n)
{
    return inspect({v.output(), v.rightOutput()}, n);
}

TEST(VornaPhaserRealTime, RunAndConnectNeitherAllocateNorLockForAnyControls)
{
    for (const Controls& c : everyKindOfControls) {
        SCOPED_TRACE(describe(c));
        const std::unique_ptr<VornaInstance> v(makeVorna(4096));
        apply(*v, c);
        v->activate();
        RtGuard::Counts counts;
        std::string printed;
        {
            TestHost::Capture capture(2);
            for (const uint32_t frames : {1u, 31u, 32u, 33u, 256u, 4096u, 0u, 4096u}) {
                // The transport is written before the guarded call, as a host prepares it.
                v->addPosition(0, SweepHost::rolling(1000.0 * frames, 48000.0, 133.0, 7.0));
                v->addPosition(frames / 2, SweepHost::modHost(77.0, 48000.0, 90.0));
                RtGuard::guarded(counts, [&] {
                    v->connectAll();
                    v->plugin()->run(v->handle(), frames);
                });
                v->clearEvents();
            }
            RtGuard::guarded(counts, [&] {
                v->connect(SweepHost::timeIn, nullptr);
                v->connectOwn(SweepHost::VornaPhaserPort::position, nullptr);
                v->plugin()->run(v->handle(), 512);
                v->connectOwn(SweepHost::VornaPhaserPort::count, nullptr); // ignored
                v->connectAll();
            });
            printed = capture.text();
        }
        EXPECT_EQ(counts.allocations, 0);
        EXPECT_EQ(counts.releases, 0);
        EXPECT_EQ(counts.locks, 0);
        EXPECT_EQ(printed, "");
        v->deactivate();
    }
}

TEST(VornaPhaserRealTime, HostFloatingPointModeIsTheSameAfterRun)
{
    SKIP_WITHOUT_FP_MODES();
    if (!FpControl::known)
        GTEST_SKIP() << "no known floating-point control register on this processor";
    const uint64_t saved = fpMode();
    struct Path
    {
        const char* name;
        float enable, sync;
        uint32_t frames;
    };
    for (const Path& path :
         {Path{"processing, tempo sync", 1.0f, 0.0f, 256},
          Path{"processing, free", 1.0f, 1.0f, 256}, Path{"bypassed", 0.0f, 0.0f, 256},
          Path{"empty block", 1.0f, 0.0f, 0}}) {
        for (const uint64_t mode : hostModes) {
            SCOPED_TRACE(std::string(path.name) + " mode " + std::to_string(mode));
            const std::unique_ptr<VornaInstance> v(makeVorna(256));
            v->input(1)[17] = denorm;
            v->input(1)[18] = nan;
            v->phaserControl(PhaserPorts::enable) = path.enable;
            v->control(SweepHost::sync) = path.sync;
            v->activate();
            v->addPosition(3, SweepHost::rolling(12345.0, 44100.0, 97.0));
            setFpMode(mode);
            const uint64_t host = fpMode(); // as the processor took it
            v->run(path.frames);
            v->run(path.frames);
            const uint64_t after = fpMode();
            setFpMode(saved);
            EXPECT_EQ(after, host) << std::hex << after;
        }
    }
}

TEST(VornaPhaserRealTime, NoDenormalOutputAfterDenormalInputAndLongSilence)
{
    SKIP_WITHOUT_FP_MODES();
    constexpr uint32_t block = 256;
    const std::unique_ptr<VornaInstance> v(makeVorna(block));
    apply(*v, {1, 1, 99, 10, 100, 180}); // the longest ringing
    v->activate();
    Noise noise(21);
    const auto play = [&](double seconds, const std::function<float(uint32_t)>& sample) {
        Block seen;
        for (long b = 0; b < long(seconds * 48000.0 / block); ++b) {
            for (int c = 0; c < 2; ++c)
                for (uint32_t i = 0; i < block; ++i)
                    v->input(c)[i] = sample(i);
            v->run(block);
            const Block now = inspect(*v, block);
            seen.finite = seen.finite && now.finite;
            seen.maxAbs = std::fmax(seen.maxAbs, now.maxAbs);
            seen.subnormals += now.subnormals;
        }
        return seen;
    };
    // The host runs without flush-to-zero: the module has to bring its own.
    const uint64_t saved = fpMode();
    setFpMode(hostModes[0]);
    const Block loud = play(1.0, [&](uint32_t) { return noise.next(); });
    const Block tiny = play(1.0, [&](uint32_t i) { return (i & 1) ? denorm : -denorm; });
    const Block quiet = play(9.0, [](uint32_t) { return 0.0f; });
    const Block last = play(1.0, [](uint32_t) { return 0.0f; });
    setFpMode(saved);
    EXPECT_TRUE(loud.finite && tiny.finite && quiet.finite && last.finite);
    EXPECT_EQ(tiny.subnormals + quiet.subnormals + last.subnormals, 0);
    EXPECT_LT(last.maxAbs, 1e-30f);
}

// Whatever its sweep is told, by its controls or by the transport, the sweep
// stays a position in the cycle and the output stays bounded.
TEST(VornaPhaserRealTime, AnySweepControlOrTransportGivesBoundedOutput)
{
    constexpr uint32_t block = 256;
    const auto play = [&](const std::function<void(VornaInstance&)>& hostile) {
        const std::unique_ptr<VornaInstance> v(makeVorna(block));
        v->phaserControl(PhaserPorts::depth) = 99.0f;
        v->activate();
        Block seen;
        bool inCycle = true;
        for (int b = 0; b < 48; ++b) {
            hostile(*v);
            v->run(block);
            const Block now = inspect(*v, block);
            seen.finite = seen.finite && now.finite;
            seen.maxAbs = std::fmax(seen.maxAbs, now.maxAbs);
            inCycle = inCycle && v->position() >= 0.0f && v->position() <= 1.0f;
        }
        EXPECT_TRUE(seen.finite);
        EXPECT_LT(seen.maxAbs, 100.0f);
        EXPECT_TRUE(inCycle);
    };
    for (uint32_t port = SweepHost::shape; port <= SweepHost::depth; ++port) {
        for (const float value : {nan, -nan, inf, -inf, fmax, -fmax, denorm, 1e9f, -1e9f, 0.0f}) {
            SCOPED_TRACE("sweep port " + std::to_string(port) + " at " + std::to_string(value));
            play([&](VornaInstance& v) {
                v.control(port) = value;
                v.control(SweepHost::sync) = port == SweepHost::sync ? value : 1.0f;
            });
        }
    }
    // The fastest sweep its controls allow, and the fastest transport its
    // sweep takes, with positions that jump every block.
    play([](VornaInstance& v) {
        v.control(SweepHost::sync) = 1.0f;
        v.control(SweepHost::rate) = 20.0f;
        v.control(SweepHost::shape) = 3.0f;
    });
    uint64_t frame = 0;
    play([&](VornaInstance& v) {
        SweepHost::Position p;
        p.beat = double(frame++ % 7) * 1e12, p.bpm = 1e5f, p.speed = -1000.0f;
        v.addPosition(int64_t(frame % block), p);
        v.control(SweepHost::beats) = 0.25f;
    });
}

#endif

} // namespace
