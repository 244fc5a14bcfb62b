// SPDX-FileCopyrightText: 2026 Oren Valdis
// SPDX-License-Identifier: ISC

// Every kernel against the plain per-sample reference, over noise and several
// sweep shapes, for a table of parameter sets and sample rates.
//
// The same equations in double precision give the exact answer; the plain
// single-precision loop strays from it by its own rounding, which the feedback
// loop amplifies at high depth. A kernel passes when it stays as close to the
// exact answer as the plain loop does.
#include "tests/support/Kernels.hpp"
#include "tests/support/PhaserPorts.hpp"
#include "tests/support/PhaserReference.hpp"
#include "tests/support/Signals.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

struct Params
{
    float bypass, color, depth, cutoffHz, mix, phase;
};

struct Case
{
    const char* name;
    float rate;
    Params first;  // from the start
    Params second; // from the middle on
    std::function<std::vector<float>(size_t, float)> sweep;
};

constexpr const PhaserPorts::Parameter* p = PhaserPorts::parameters;
const Params defaults{p[0].def, p[1].def, p[2].def, p[3].def, p[4].def, p[5].def};

std::vector<float> slowRamp(size_t n, float rate)
{
    return Signals::ramp(n, 0.5, rate);
}
std::vector<float> fastTriangle(size_t n, float rate)
{
    return Signals::triangle(n, 7.0, rate);
}
std::vector<float> randomJumps(size_t n, float)
{
    return Signals::jumps(n, 99);
}
std::vector<float> audioRateRamp(size_t n, float rate)
{
    return Signals::ramp(n, 1500.0, rate);
}

const Case cases[] = {
    {"defaults_48k", 48000, defaults, defaults, slowRamp},
    {"color_off_44k1", 44100, {0, 0, 75, 500, 50, 0}, {0, 0, 75, 500, 50, 0}, fastTriangle},
    {"deep_feedback_96k", 96000, {0, 1, 99, 10, 70, 90}, {0, 1, 99, 5000, 70, 90}, slowRamp},
    {"full_wet_phase_180",
     48000,
     {0, 1, 50, 200, 100, 180},
     {0, 1, 50, 200, 100, 180},
     fastTriangle},
    {"dry_only_phase_neg", 48000, {0, 1, 75, 500, 0, -180}, {0, 1, 75, 500, 0, -90}, slowRamp},
    {"bypass_in_and_out", 48000, {1, 1, 75, 500, 50, 45}, {0, 0, 30, 1000, 50, 45}, fastTriangle},
    {"color_toggle_192k", 192000, {0, 1, 80, 300, 60, 0}, {0, 0, 80, 300, 60, 0}, slowRamp},
    // Deep feedback with a coefficient jumping every sample grows without bound
    // by the equations themselves, so this one keeps the feedback light.
    {"random_positions", 48000, {0, 1, 30, 100, 50, 30}, {0, 0, 30, 100, 50, 30}, randomJumps},
    {"audio_rate_sweep",
     48000,
     {0, 0, 60, 2000, 50, 120},
     {0, 0, 60, 2000, 50, 120},
     audioRateRamp},
    {"low_rate_color_on", 8000, {0, 1, 75, 500, 50, 0}, {0, 1, 75, 500, 50, 0}, fastTriangle},
    {"fractional_rate", 22050.7f, {0, 1, 40, 800, 50, 10}, {0, 1, 40, 800, 50, 10}, slowRamp},
};

template <typename Engine> void apply(Engine& engine, const Params& p)
{
    engine.bypass = p.bypass;
    engine.color = p.color;
    engine.feedbackDepth = p.depth;
    engine.feedbackHpfCutoff = p.cutoffHz;
    engine.mix = p.mix;
    engine.stereoPhase = p.phase;
}

void apply(VornaPhaserDsp& dsp, const Params& p)
{
    const float values[6] = {p.bypass, p.color, p.depth, p.cutoffHz, p.mix, p.phase};
    for (uint32_t i = 0; i < 6; ++i)
        dsp.setParameter(i, values[i]);
}

struct Deviation
{
    double rms = 0, peak = 0;
};

Deviation deviation(const std::vector<float>& a, const std::vector<float>& exact)
{
    Deviation d;
    for (size_t k = 0; k < a.size(); ++k) {
        const double e = std::fabs(static_cast<double>(a[k]) - exact[k]);
        d.rms += e * e;
        d.peak = std::max(d.peak, e);
    }
    d.rms = std::sqrt(d.rms / a.size());
    return d;
}

class ReferenceTest : public ::testing::TestWithParam<Kernels::Kernel>
{
};

TEST_P(ReferenceTest, KernelIsAsCloseToTheEquationsAsThePlainLoop)
{
    Kernels::KernelScope kernel(GetParam().choice);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t n = static_cast<size_t>(1.5 * c.rate);
        const std::vector<float> left = Signals::noise(n, 1), right = Signals::noise(n, 2);
        const std::vector<float> sweep = c.sweep(n, c.rate);

        VornaPhaserDsp dsp;
        PhaserReference::Phaser plain;
        PhaserReference::PhaserOf<double> exact;
        dsp.init(c.rate);
        plain.init(c.rate);
        exact.init(c.rate);

        std::vector<float> out[2], plainOut[2], exactOut[2];
        for (int ch = 0; ch < 2; ++ch)
            out[ch] = plainOut[ch] = exactOut[ch] = std::vector<float>(n);
        const size_t block = 256;
        for (size_t at = 0; at < n; at += block) {
            const Params& p = at < n / 2 ? c.first : c.second;
            apply(dsp, p);
            apply(plain, p);
            apply(exact, p);
            const int32_t len = static_cast<int32_t>(std::min(block, n - at));
            dsp.process(&left[at], &right[at], &sweep[at], &out[0][at], &out[1][at], len);
            plain.process(&left[at], &right[at], &sweep[at], &plainOut[0][at], &plainOut[1][at],
                          len);
            exact.process(&left[at], &right[at], &sweep[at], &exactOut[0][at], &exactOut[1][at],
                          len);
            // The plain float smoother stalls short of its target, by 1.4e-4 at
            // 48 kHz and more at higher rates; the kernels' closed forms do not.
            ASSERT_NEAR(dsp.getBypassMeter(), plain.bypassMeter, 1e-3f) << "at " << at;
        }

        for (int ch = 0; ch < 2; ++ch) {
            const Deviation kernelOff = deviation(out[ch], exactOut[ch]);
            const Deviation plainOff = deviation(plainOut[ch], exactOut[ch]);
            // A little slack for runs of nearly exact output, where the plain
            // loop happens to round well.
            EXPECT_LE(kernelOff.rms, 2.0 * plainOff.rms + 1e-6) << "channel " << ch;
            EXPECT_LE(kernelOff.peak, 3.0 * plainOff.peak + 1e-5) << "channel " << ch;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Kernels, ReferenceTest, ::testing::ValuesIn(Kernels::availableKernels()),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
