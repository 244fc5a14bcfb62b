// SPDX-FileCopyrightText: 2026 Oren Valdis
// SPDX-License-Identifier: ISC

// The engine's parameter model, lifecycle and the audible results of its
// equations: fade times, sweep range, block handling and the guards on bad input.
#include "tests/support/Kernels.hpp"
#include "tests/support/PhaserPorts.hpp"
#include "tests/support/Signals.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

using VornaPhaserDspDetail::dspOf;
using VornaPhaserDspDetail::poleExp;

struct Stereo
{
    std::vector<float> left, right;
};

// Runs the engine over the inputs in blocks of the given length.
Stereo run(VornaPhaserDsp& dsp, const std::vector<float>& left, const std::vector<float>& right,
           const std::vector<float>& sweep, size_t block = 256)
{
    Stereo out{std::vector<float>(left.size()), std::vector<float>(left.size())};
    for (size_t at = 0; at < left.size(); at += block) {
        const int32_t len = static_cast<int32_t>(std::min(block, left.size() - at));
        dsp.process(&left[at], &right[at], &sweep[at], &out.left[at], &out.right[at], len);
    }
    return out;
}

TEST(Constants, InitDerivesAndClampsTheRate)
{
    struct Row
    {
        float argument;
        float rate;
    };
    const Row rows[] = {{1, 1},
                        {48000, 48000},
                        {192000, 192000},
                        {44100.9f, 44100},
                        {0, 1},
                        {-5, 1},
                        {std::numeric_limits<float>::quiet_NaN(), 1},
                        {250000, 192000}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.argument);
        VornaPhaserDsp dsp;
        dsp.init(row.argument);
        EXPECT_EQ(dspOf(dsp).rate, row.rate);
    }
}

// The engine's own exponential, in place of libm's expf: e^x correctly rounded for
// every pole of every rate init() can set, the denormal and zero ones at the lowest
// rates included. libm's expf is off by one unit in the last place at about one
// pole in 3500 (glibc 2.36 on x86-64), so it is not the reference; the exact value
// comes from long double, rounded once.
TEST(Constants, PolesAreCorrectlyRoundedAtEveryRate)
{
    int mismatches = 0;
    for (int rate = 1; rate <= 192000; ++rate) {
        const float r = static_cast<float>(rate);
        for (const float x : {-(1.0f / 0.1f) / r, -207.34511f / r}) {
            const float exact = static_cast<float>(std::exp(static_cast<long double>(x)));
            if (poleExp(x) != exact && ++mismatches <= 5)
                ADD_FAILURE() << "rate " << rate << ": e^" << x << " gives " << poleExp(x)
                              << ", not " << exact;
        }
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(SweepTable, HasTheListedShape)
{
    VornaPhaserDsp dsp;
    dsp.init(48000);
    const float* table = VornaPhaserDsp::sweepTable;
    const std::pair<int, float> listed[] = {{0, 1.0f},         {1, 0.97841954f},
                                            {16, 0.66117376f}, {32, 0.36039329f},
                                            {48, 0.13143227f}, {63, 0.0050166128f}};
    for (auto [index, value] : listed)
        EXPECT_FLOAT_EQ(table[index], value) << "index " << index;
    EXPECT_NEAR(table[64], 0.0f, 1e-7f);
    for (int i = 1; i < 128; ++i)
        EXPECT_EQ(table[i], table[128 - i]) << "index " << i;
}

TEST(Parameters, DefaultsAccessAndNeutralAnswers)
{
    VornaPhaserDsp dsp;
    for (uint32_t i = 0; i < 6; ++i) {
        EXPECT_EQ(dsp.getParameter(i), PhaserPorts::parameters[i].def) << i;
        EXPECT_EQ(VornaPhaserDsp::parameterRange(i)->def, PhaserPorts::parameters[i].def) << i;
    }
    EXPECT_EQ(dsp.getParameter(6), 0.0f); // the meter before any processing
    EXPECT_EQ(dsp.getParameter(7), 0.0f);

    dsp.setParameter(2, 150);
    EXPECT_EQ(dsp.getParameter(2), 150.0f); // stored without clamping
    dsp.setParameter(0, 0.7f);
    EXPECT_EQ(dsp.getBypass(), 0.7f);
    dsp.setParameter(6, 0.5f);
    dsp.setParameter(9, 3.0f);
    EXPECT_EQ(dsp.getBypassMeter(), 0.0f);
    EXPECT_EQ(dsp.getParameter(9), 0.0f);

    // Parameters survive init and clear.
    dsp.init(44100);
    dsp.clear();
    EXPECT_EQ(dsp.getParameter(2), 150.0f);
    EXPECT_EQ(dsp.getBypass(), 0.7f);
}

TEST(Parameters, StaticMetadata)
{
    for (uint32_t i = 0; i < PhaserPorts::parameterCount; ++i) {
        SCOPED_TRACE(i);
        const PhaserPorts::Parameter& r = PhaserPorts::parameters[i];
        EXPECT_STREQ(VornaPhaserDsp::parameterName(i), r.name);
        EXPECT_STREQ(VornaPhaserDsp::parameterShortName(i), r.shortName);
        EXPECT_STREQ(VornaPhaserDsp::parameterSymbol(i), r.symbol);
        EXPECT_STREQ(VornaPhaserDsp::parameterUnit(i), r.unit);
        const VornaPhaserDsp::ParameterRange* range = VornaPhaserDsp::parameterRange(i);
        ASSERT_NE(range, nullptr);
        EXPECT_EQ(range->def, r.def);
        EXPECT_EQ(range->min, r.min);
        EXPECT_EQ(range->max, r.max);
        EXPECT_FALSE(VornaPhaserDsp::parameterIsTrigger(i));
        EXPECT_EQ(VornaPhaserDsp::parameterIsBoolean(i), r.isBoolean);
        EXPECT_EQ(VornaPhaserDsp::parameterIsInteger(i), r.isInteger);
        EXPECT_EQ(VornaPhaserDsp::parameterIsLogarithmic(i), r.isLogarithmic);
    }
    for (uint32_t i : {7u, 100u, 0xffffffffu}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(VornaPhaserDsp::parameterName(i), nullptr);
        EXPECT_EQ(VornaPhaserDsp::parameterShortName(i), nullptr);
        EXPECT_EQ(VornaPhaserDsp::parameterSymbol(i), nullptr);
        EXPECT_EQ(VornaPhaserDsp::parameterUnit(i), nullptr);
        EXPECT_EQ(VornaPhaserDsp::parameterRange(i), nullptr);
        EXPECT_FALSE(VornaPhaserDsp::parameterIsTrigger(i));
        EXPECT_FALSE(VornaPhaserDsp::parameterIsBoolean(i));
        EXPECT_FALSE(VornaPhaserDsp::parameterIsInteger(i));
        EXPECT_FALSE(VornaPhaserDsp::parameterIsLogarithmic(i));
    }
}

// The kernel init picks: the one named by VORNA_EXPECTED_KERNEL where the run
// knows its processor (the emulated ones), else the widest this machine runs.
// A kernel asked for and not runnable here gives that same automatic pick.
TEST(Kernels, InitPicksTheWidestKernelTheProcessorRuns)
{
    auto chosenBy = [](VornaPhaserDspDetail::KernelChoice choice) {
        const Kernels::KernelScope scope(choice);
        VornaPhaserDsp dsp;
        dsp.init(48000);
        return VornaPhaserDspDetail::kernelChoiceOf(dspOf(dsp).kernel);
    };
    auto nameOf = [](VornaPhaserDspDetail::KernelChoice choice) -> std::string {
        for (const Kernels::Kernel& kernel : Kernels::allKernels())
            if (kernel.choice == choice)
                return kernel.name;
        return "none";
    };

    const std::string chosen = nameOf(chosenBy(VornaPhaserDspDetail::KernelChoice::automatic));
    std::printf("init picks the %s kernel\n", chosen.c_str());
    const char* expected = std::getenv("VORNA_EXPECTED_KERNEL");
    if (expected != nullptr && *expected != '\0')
        EXPECT_EQ(chosen, expected);
    else
        EXPECT_EQ(chosen, Kernels::availableKernels().back().name);

    for (const Kernels::Kernel& kernel : Kernels::allKernels()) {
        SCOPED_TRACE(kernel.name);
        const bool runs = VornaPhaserDspDetail::kernelAvailable(kernel.choice);
        EXPECT_EQ(nameOf(chosenBy(kernel.choice)), runs ? kernel.name : chosen);
    }
}

// The remaining tests run on every kernel the machine has.
class Engine : public ::testing::TestWithParam<Kernels::Kernel>
{
protected:
    Kernels::KernelScope kernel{GetParam().choice};
};

TEST_P(Engine, ClearAndEmptyCallsLeaveWhatTheyShould)
{
    VornaPhaserDsp dsp;
    dsp.init(48000);
    const std::vector<float> in = Signals::noise(512, 3), sweep = Signals::ramp(512, 1, 48000);
    run(dsp, in, in, sweep);
    const float meter = dsp.getBypassMeter();
    ASSERT_GT(meter, 0.0f);

    // count 0 (and below) touches nothing.
    const mydsp before = dspOf(dsp);
    float outL[4] = {7, 7, 7, 7}, outR[4] = {7, 7, 7, 7};
    dsp.process(in.data(), in.data(), sweep.data(), outL, outR, 0);
    dsp.process(in.data(), in.data(), sweep.data(), outL, outR, -3);
    EXPECT_EQ(outL[0], 7.0f);
    EXPECT_EQ(outR[3], 7.0f);
    EXPECT_EQ(std::memcmp(&before.stereoOffset, &dspOf(dsp).stereoOffset,
                          sizeof(float) * 9 + sizeof before.channel),
              0);
    EXPECT_EQ(dsp.getBypassMeter(), meter);

    // clear zeroes the signal state and keeps the meter.
    dsp.clear();
    const mydsp& d = dspOf(dsp);
    EXPECT_EQ(d.activeGain, 0.0f);
    EXPECT_EQ(d.noteHigh, 0.0f);
    EXPECT_EQ(d.channel[1].stage4, 0.0f);
    EXPECT_EQ(dsp.getBypassMeter(), meter);
}

TEST_P(Engine, SplitBlocksAndInPlaceProcessingGiveTheSameOutput)
{
    const size_t n = 200;
    const std::vector<float> left = Signals::noise(n, 4), right = Signals::noise(n, 5);
    const std::vector<float> sweep = Signals::triangle(n, 40, 48000);

    VornaPhaserDsp whole;
    whole.init(48000);
    whole.setParameter(5, 90);
    const Stereo expected = run(whole, left, right, sweep, n);

    VornaPhaserDsp split;
    split.init(48000);
    split.setParameter(5, 90);
    std::vector<float> inL = left, inR = right; // processed in place
    size_t at = 0;
    for (int32_t len : {1, 7, 31, 32, 33, 96}) {
        split.process(&inL[at], &inR[at], &sweep[at], &inL[at], &inR[at], len);
        at += len;
    }
    ASSERT_EQ(at, n);
    EXPECT_EQ(inL, expected.left);
    EXPECT_EQ(inR, expected.right);
    EXPECT_EQ(split.getBypassMeter(), whole.getBypassMeter());

    // In place over the same blocks is exact.
    VornaPhaserDsp inPlace;
    inPlace.init(48000);
    inPlace.setParameter(5, 90);
    inL = left;
    inR = right;
    inPlace.process(inL.data(), inR.data(), sweep.data(), inL.data(), inR.data(), n);
    EXPECT_EQ(inL, expected.left);
    EXPECT_EQ(inR, expected.right);
}

TEST_P(Engine, BypassedFromTheStartPassesInputUnchanged)
{
    VornaPhaserDsp dsp;
    dsp.setParameter(0, 1);
    dsp.init(48000);
    const std::vector<float> left = Signals::noise(4800, 6), right = Signals::noise(4800, 7);
    const Stereo out = run(dsp, left, right, Signals::ramp(4800, 2, 48000));
    EXPECT_EQ(out.left, left);
    EXPECT_EQ(out.right, right);
    EXPECT_EQ(dsp.getBypassMeter(), 0.0f);
}

TEST_P(Engine, BypassFadeEndsAfterAbout44200Samples)
{
    VornaPhaserDsp dsp;
    dsp.init(48000);
    const std::vector<float> in = Signals::noise(96000, 8), sweep = Signals::ramp(96000, 1, 48000);
    run(dsp, in, in, sweep);
    // A float smoother stalls where its step drops below half an ulp: some 1.4e-4 short.
    ASSERT_NEAR(dsp.getBypassMeter(), 1.0f, 2e-4f);

    dsp.setParameter(0, 1);
    float l, r;
    int samples = 0;
    while (dsp.getBypassMeter() >= 1e-4f && samples < 50000) {
        dsp.process(&in[samples], &in[samples], &sweep[samples], &l, &r, 1);
        ++samples;
    }
    EXPECT_NEAR(samples, 44210, 30);

    // And back: the effect fades in at the same rate.
    dsp.setParameter(0, 0);
    std::vector<float> outL(4800), outR(4800);
    dsp.process(in.data(), in.data(), sweep.data(), outL.data(), outR.data(), 4800);
    EXPECT_NEAR(dsp.getBypassMeter(), 1.0f - std::exp(-1.0f), 1e-3f);
}

TEST_P(Engine, MixSettlesOnEqualPowerGains)
{
    VornaPhaserDsp dsp;
    dsp.init(48000);
    const std::vector<float> in = Signals::noise(96000, 9), sweep = Signals::ramp(96000, 1, 48000);
    run(dsp, in, in, sweep);
    // Within the stall of a float smoother (see the bypass fade).
    EXPECT_NEAR(dspOf(dsp).dryGain, 0.70710677f, 3e-4f);
    EXPECT_NEAR(dspOf(dsp).wetGain, 0.70710677f, 3e-4f);

    // Mix 0 settles at the unfiltered input.
    dsp.setParameter(4, 0);
    run(dsp, in, in, sweep);
    const Stereo out = run(dsp, in, in, sweep);
    for (size_t k = 0; k < in.size(); k += 97)
        EXPECT_NEAR(out.left[k], in[k], 3e-4f * std::fabs(in[k]) + 1e-6f) << k;
}

// Complex gain of the engine for a sine at frequencyHz, measured over whole periods.
std::complex<double> measuredGain(const std::vector<float>& out, size_t from, size_t length,
                                  double frequencyHz, double rate)
{
    std::complex<double> sum = 0;
    for (size_t k = from; k < from + length; ++k)
        sum += static_cast<double>(out[k]) * std::polar(1.0, -2 * M_PI * frequencyHz * k / rate);
    // The input is sin, i.e. the projection of a unit sine is -i/2.
    return sum / (static_cast<double>(length) * std::complex<double>(0, -0.5));
}

// Input high-pass followed by four allpass sections at cornerHz, as the equations give them.
std::complex<double> expectedGain(double frequencyHz, double cornerHz, const mydsp& d)
{
    const std::complex<double> zInv = std::polar(1.0, -2 * M_PI * frequencyHz / d.rate);
    const double c = 2 * M_PI * cornerHz / d.rate - 1;
    const std::complex<double> highPass =
        static_cast<double>(d.dcGain) * (1.0 - zInv) / (1.0 - static_cast<double>(d.dcPole) * zInv);
    return highPass * std::pow((c + zInv) / (1.0 + c * zInv), 4);
}

TEST_P(Engine, ConstantSweepSettlesAtTheEndsOfTheRange)
{
    struct Row
    {
        float color, position;
        double cornerHz;
    };
    const Row rows[] = {{1, 0.0f, 2200}, {1, 0.5f, 80}, {0, 0.0f, 6000}, {0, 0.5f, 300}};
    const double rate = 48000, probeHz = 1000;
    const size_t n = 4 * 48000;
    std::vector<float> sine(n);
    for (size_t k = 0; k < n; ++k)
        sine[k] = static_cast<float>(std::sin(2 * M_PI * probeHz * k / rate));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.cornerHz);
        VornaPhaserDsp dsp;
        dsp.setParameter(1, row.color);
        dsp.setParameter(2, 0);   // no feedback: a plain allpass chain
        dsp.setParameter(4, 100); // wet only
        dsp.init(rate);
        const Stereo out = run(dsp, sine, sine, std::vector<float>(n, row.position));
        const std::complex<double> gain = measuredGain(out.left, n - 48000, 48000, probeHz, rate);
        const std::complex<double> expected = expectedGain(probeHz, row.cornerHz, dspOf(dsp));
        // The note smoothers settle a few hundredths of a semitone short of their
        // targets (float stall), which moves the phase by a few thousandths.
        EXPECT_NEAR(gain.real(), expected.real(), 6e-3);
        EXPECT_NEAR(gain.imag(), expected.imag(), 6e-3);
        // The right channel at stereo phase 0 sits at (nearly) the same place.
        const std::complex<double> right = measuredGain(out.right, n - 48000, 48000, probeHz, rate);
        EXPECT_NEAR(std::abs(right - gain), 0.0, 1e-2);
    }
}

TEST_P(Engine, StaysBoundedAtEveryRate)
{
    // Below about 18850 Hz (6912 Hz with Color on) the top of the range would put
    // the allpass coefficient at or above 1. A constant sweep of 0 parks the
    // allpass there; the triangle passes through it.
    for (float rate : {1.0f, 100.0f, 4000.0f, 8000.0f, 11025.0f, 16000.0f}) {
        for (float color : {0.0f, 1.0f}) {
            for (float depth : {0.0f, 75.0f, 99.0f}) {
                for (bool parked : {false, true}) {
                    SCOPED_TRACE(testing::Message() << rate << " Hz, color " << color << ", depth "
                                                    << depth << (parked ? ", sweep at 0" : ""));
                    VornaPhaserDsp dsp;
                    dsp.setParameter(1, color);
                    dsp.setParameter(2, depth);
                    dsp.init(rate);
                    const size_t n = 100000;
                    const std::vector<float> in = Signals::noise(n, 10, 1.0f);
                    const Stereo out =
                        run(dsp, in, in,
                            parked ? std::vector<float>(n, 0.0f) : Signals::triangle(n, 3, 16000));
                    float peak = 0;
                    for (size_t k = 0; k < n; ++k)
                        peak = std::max({peak, std::fabs(out.left[k]), std::fabs(out.right[k])});
                    EXPECT_LT(peak, 100.0f);
                }
            }
        }
    }
}

// The values fixed per call are kept between calls; a new rate must not reuse them.
TEST_P(Engine, NewRateGivesWhatAFreshEngineGives)
{
    const size_t n = 2048;
    const std::vector<float> left = Signals::noise(n, 12), right = Signals::noise(n, 13);
    const std::vector<float> sweep = Signals::triangle(n, 5, 96000);

    VornaPhaserDsp reused;
    reused.setParameter(3, 2000);
    reused.init(48000);
    run(reused, left, right, sweep);
    reused.init(96000);
    const Stereo out = run(reused, left, right, sweep);

    VornaPhaserDsp fresh;
    fresh.setParameter(3, 2000);
    fresh.init(96000);
    const Stereo expected = run(fresh, left, right, sweep);
    EXPECT_EQ(out.left, expected.left);
    EXPECT_EQ(out.right, expected.right);
}

// A host may split its cycles anywhere (at automation points, events, or a
// small period), so with the controls constant the output must not depend on
// where the calls begin and end: long enough for the smoothers to settle, at
// depths where the loop magnifies the smallest difference, and with a
// non-finite input sample, whose recovery must not depend on the calls either.
TEST_P(Engine, AnyPartitionGivesTheOutputOfOneBlock)
{
    const double rate = 48000;
    const size_t n = static_cast<size_t>(4 * rate);
    const std::vector<float> left = Signals::noise(n, 31), right = Signals::noise(n, 32);
    const std::vector<float> sweep = Signals::ramp(n, 1, rate);
    std::vector<float> spoiled = left;
    spoiled[n / 2 + 5] = std::numeric_limits<float>::quiet_NaN();

    // Call lengths: each list repeats to the end; an empty list means random
    // lengths from 0 to 300 (an empty call included).
    const std::vector<std::vector<size_t>> partitions = {
        {1},
        {2},
        {3},
        {4},
        {5},
        {7},
        {16},
        {31},
        {32},
        {33},
        {64},
        {100},
        {256},
        {257},
        {1000},
        {4096},
        {1, 31, 5, 500},
        {},
        {},
    };
    struct Case
    {
        float depth;
        const std::vector<float>* left;
    };
    for (const Case& c : {Case{75, &left}, Case{99, &left}, Case{99, &spoiled}}) {
        auto render = [&](VornaPhaserDsp& dsp, const std::vector<size_t>& lengths, uint32_t seed) {
            Stereo out{std::vector<float>(n), std::vector<float>(n)};
            Signals::Prng random{seed};
            for (size_t at = 0, i = 0; at < n; ++i) {
                size_t len;
                if (lengths.empty()) {
                    len = (random.next() >> 8) % 301;
                } else {
                    len = lengths[i % lengths.size()];
                }
                len = std::min(len, n - at);
                dsp.process(&(*c.left)[at], &right[at], &sweep[at], &out.left[at], &out.right[at],
                            static_cast<int32_t>(len));
                at += len;
            }
            return out;
        };
        auto fresh = [&](VornaPhaserDsp& dsp) {
            dsp.setParameter(2, c.depth);
            dsp.setParameter(5, 90);
            dsp.init(static_cast<float>(rate));
        };
        VornaPhaserDsp whole;
        fresh(whole);
        const Stereo expected = render(whole, {n}, 0);
        for (size_t p = 0; p < partitions.size(); ++p) {
            VornaPhaserDsp dsp;
            fresh(dsp);
            const Stereo out = render(dsp, partitions[p], static_cast<uint32_t>(p));
            float largest = 0;
            size_t first = n;
            for (size_t k = 0; k < n; ++k) {
                const bool same = std::memcmp(&out.left[k], &expected.left[k], 4) == 0 &&
                                  std::memcmp(&out.right[k], &expected.right[k], 4) == 0;
                if (!same && first == n)
                    first = k;
                largest = std::max({largest, std::fabs(out.left[k] - expected.left[k]),
                                    std::fabs(out.right[k] - expected.right[k])});
            }
            EXPECT_EQ(first, n) << "depth " << c.depth << (c.left == &spoiled ? ", a NaN" : "")
                                << ", partition " << p << ": first difference at sample " << first
                                << ", largest " << largest;
            EXPECT_EQ(dsp.getBypassMeter(), whole.getBypassMeter()) << p;
        }
    }
}

// Once the smoothers stop moving, each run reuses the values of the first run
// that started where they stopped. The output must be what computing every run
// gives: settled, while a control moves away and back (the same call values
// again, the smoothers elsewhere), after a clear, and at block lengths that
// split runs.
TEST_P(Engine, SettledRunsGiveWhatComputedRunsGive)
{
    const double rate = 44100;
    const size_t n = static_cast<size_t>(5.5 * rate);
    const std::vector<float> left = Signals::noise(n, 21), right = Signals::noise(n, 22);
    const std::vector<float> sweep = Signals::triangle(n, 0.7, rate);
    // From each of these seconds on: the mix, or a clear (mix < 0).
    const struct
    {
        double at;
        float mix;
    } events[] = {{0, 50}, {2, 80}, {2.2, 50}, {3.8, -1}};
    for (size_t block : {32, 256, 100}) {
        SCOPED_TRACE("blocks of " + std::to_string(block));
        Stereo out[2];
        for (bool reuse : {false, true}) {
            VornaPhaserDsp dsp;
            dsp.setParameter(5, 90);
            dsp.init(static_cast<float>(rate));
            dspOf(dsp).reuseSettledRuns = reuse;
            Stereo& o = out[reuse ? 1 : 0];
            for (size_t e = 0; e < std::size(events); ++e) {
                // Settled by the end of the first and third stretch and of the whole.
                EXPECT_EQ(dspOf(dsp).settledValid, reuse && e >= 1) << e;
                if (events[e].mix < 0)
                    dsp.clear();
                else
                    dsp.setParameter(4, events[e].mix);
                const auto from = static_cast<ptrdiff_t>(events[e].at * rate);
                const auto to = e + 1 < std::size(events)
                                    ? static_cast<ptrdiff_t>(events[e + 1].at * rate)
                                    : static_cast<ptrdiff_t>(n);
                const Stereo part = run(dsp, {left.begin() + from, left.begin() + to},
                                        {right.begin() + from, right.begin() + to},
                                        {sweep.begin() + from, sweep.begin() + to}, block);
                o.left.insert(o.left.end(), part.left.begin(), part.left.end());
                o.right.insert(o.right.end(), part.right.begin(), part.right.end());
            }
        }
        EXPECT_TRUE(out[0].left == out[1].left && out[0].right == out[1].right);
    }
}

TEST_P(Engine, RecoversFromNonFiniteInput)
{
    for (float bad : {std::numeric_limits<float>::quiet_NaN(),
                      std::numeric_limits<float>::infinity(), -3e38f}) {
        SCOPED_TRACE(bad);
        VornaPhaserDsp dsp;
        dsp.init(48000);
        std::vector<float> in = Signals::noise(4096, 11);
        const std::vector<float> sweep = Signals::ramp(4096, 1, 48000);
        run(dsp, in, in, sweep);
        in[100] = bad;
        in[101] = bad; // -3e38 twice overflows inside the filters
        std::vector<float> outL(256), outR(256);
        dsp.process(in.data(), in.data(), sweep.data(), outL.data(), outR.data(), 256);
        // A NaN reaches the output from its sample to the end of its run of 32,
        // alike in every kernel: no limit or cap on the way turns it into a number.
        if (std::isnan(bad)) {
            for (size_t k = 0; k < outL.size(); ++k)
                ASSERT_EQ(std::isnan(outL[k]), k >= 100 && k < 128) << k;
        }
        // The end of that run reset the whole state: from there on the output
        // is a fresh engine's...
        VornaPhaserDsp fresh;
        fresh.init(48000);
        std::vector<float> freshL(128), freshR(128);
        fresh.process(&in[128], &in[128], &sweep[128], freshL.data(), freshR.data(), 128);
        EXPECT_TRUE(std::equal(freshL.begin(), freshL.end(), outL.begin() + 128));
        EXPECT_TRUE(std::equal(freshR.begin(), freshR.end(), outR.begin() + 128));
        // ...so finite input gives finite output again.
        const Stereo out = run(dsp, std::vector<float>(in.begin() + 256, in.end()),
                               std::vector<float>(in.begin() + 256, in.end()),
                               std::vector<float>(sweep.begin() + 256, sweep.end()));
        for (size_t k = 0; k < out.left.size(); ++k)
            ASSERT_TRUE(std::isfinite(out.left[k]) && std::isfinite(out.right[k])) << k;
    }
}

TEST_P(Engine, SweepWrapsAsACyclePosition)
{
    const size_t n = 4096;
    const std::vector<float> in = Signals::noise(n, 12);
    auto render = [&](const std::vector<float>& sweep) {
        VornaPhaserDsp dsp;
        dsp.setParameter(5, 90);
        dsp.init(48000);
        return run(dsp, in, in, sweep).left;
    };
    auto constant = [&](float v) { return std::vector<float>(n, v); };

    // Whole cycles away from an in-range position give exactly the same output.
    const std::pair<float, float> sameCycle[] = {
        {-0.25f, 0.75f}, {1.25f, 0.25f}, {2.5f, 0.5f}, {-3.75f, 0.25f}, {1.0f, 0.0f}};
    for (auto [outside, inside] : sameCycle)
        EXPECT_EQ(render(constant(outside)), render(constant(inside))) << outside;

    // Non-finite positions, and tiny negative ones that wrap to 1 when rounded, read as 0.
    const std::vector<float> atZero = render(constant(0.0f));
    for (float odd :
         {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
          -std::numeric_limits<float>::infinity(), -1e-30f, -1e-9f})
        EXPECT_EQ(render(constant(odd)), atZero) << odd;

    // A ramp from 0 to 2 is two cycles: the same as the wrapped ramp, up to the
    // rounding of the added whole cycle.
    std::vector<float> twice = Signals::ramp(n, 20, 48000), wrapped(n);
    for (size_t k = 0; k < n; ++k) {
        twice[k] *= 2.0f;
        wrapped[k] = twice[k] - std::floor(twice[k]);
    }
    const std::vector<float> a = render(twice), b = render(wrapped);
    for (size_t k = 0; k < n; ++k)
        ASSERT_NEAR(a[k], b[k], 1e-5f) << k;
}

TEST_P(Engine, StereoPhaseFarOutsideItsRangeStaysFinite)
{
    for (float phase : {-900.0f, 1e9f, std::numeric_limits<float>::infinity()}) {
        SCOPED_TRACE(phase);
        VornaPhaserDsp dsp;
        dsp.setParameter(5, phase);
        // Without feedback the chain is bounded however the position jumps.
        dsp.setParameter(2, 0);
        dsp.init(48000);
        const std::vector<float> in = Signals::noise(48000, 13);
        const Stereo out = run(dsp, in, in, Signals::ramp(48000, 1, 48000));
        for (size_t k = 0; k < in.size(); ++k)
            ASSERT_TRUE(std::isfinite(out.right[k])) << k;
    }
}

INSTANTIATE_TEST_SUITE_P(Kernels, Engine, ::testing::ValuesIn(Kernels::availableKernels()),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
