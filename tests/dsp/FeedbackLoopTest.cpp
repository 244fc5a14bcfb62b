// SPDX-FileCopyrightText: 2026 Oren Valdis
// SPDX-License-Identifier: ISC

// The feedback loop under every kind of sweep: normal use keeps its output bit
// for bit, and sweeps that move fast enough to pump energy into the loop leave
// the output finite and bounded, and normal again once they slow down.
#include "tests/support/Kernels.hpp"
#include "tests/support/SweepCases.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>

namespace {

using SweepCases::Setting;
using SweepCases::Shape;
using VornaPhaserDspDetail::dspOf;
using VornaPhaserDspDetail::wetLimit;

struct Played
{
    std::vector<float> left, right;
    uint32_t resets;
};

Played play(const Setting& s, const std::vector<float>& sweep, size_t block)
{
    VornaPhaserDsp dsp;
    dsp.setParameter(1, s.color);
    dsp.setParameter(2, s.depth);
    dsp.setParameter(3, s.cutoff);
    dsp.setParameter(4, s.mix);
    dsp.setParameter(5, s.phase);
    dsp.init(static_cast<float>(s.rate));
    const size_t n = sweep.size();
    Played out{std::vector<float>(n), std::vector<float>(n), 0};
    std::vector<float> left(n), right(n);
    Signals::fillNoise(left, 1, 1.0f);
    Signals::fillNoise(right, 2, 1.0f);
    for (size_t at = 0; at < n; at += block) {
        const int32_t len = static_cast<int32_t>(std::min(block, n - at));
        dsp.process(&left[at], &right[at], &sweep[at], &out.left[at], &out.right[at], len);
    }
    out.resets = dspOf(dsp).runawayResets;
    return out;
}

float peak(const Played& p, size_t from = 0)
{
    float m = 0;
    for (size_t k = from; k < p.left.size(); ++k)
        m = std::max({m, std::fabs(p.left[k]), std::fabs(p.right[k])});
    return m;
}

class FeedbackLoop : public ::testing::TestWithParam<Kernels::Kernel>
{
protected:
    Kernels::KernelScope kernel{GetParam().choice};
};

// Each kernel's output for the normal-use settings, recorded before the loop
// had any bound. Kernels without a record are still checked for untouched bounds.
const std::map<std::string, std::vector<uint64_t>>& recordedOutputs()
{
    static const std::map<std::string, std::vector<uint64_t>> recorded = {
#include "tests/dsp/fixtures/normal-use-hashes.inc"
    };
    return recorded;
}

TEST_P(FeedbackLoop, NormalUseKeepsItsOutputBitForBit)
{
    const auto& settings = SweepCases::normalUse();
    const std::string key = SweepCases::recordKey(GetParam().name);
    const auto found = recordedOutputs().find(key);
    const bool print = std::getenv("VORNA_PRINT_HASHES") != nullptr;
    if (found == recordedOutputs().end())
        std::printf("no recorded output for %s: bounds checked only\n", key.c_str());
    std::string table;
    for (size_t i = 0; i < settings.size(); ++i) {
        const Setting& s = settings[i];
        SCOPED_TRACE(SweepCases::describe(s));
        const auto n = static_cast<size_t>(1.5 * s.rate);
        const Played out = play(s, SweepCases::sweep(s.shape, s.sweepHz, s.rate, n), 256);
        // Neither bound came anywhere near acting...
        EXPECT_EQ(out.resets, 0u);
        EXPECT_LT(peak(out), wetLimit / 64);
        // ...so the output is what it always was.
        const uint64_t h = SweepCases::hash(out.left, out.right);
        char line[64];
        std::snprintf(line, sizeof line, "0x%016llxull,\n", static_cast<unsigned long long>(h));
        table += line;
        if (found != recordedOutputs().end() && i < found->second.size()) {
            EXPECT_EQ(h, found->second[i]);
        }
    }
    if (print)
        std::printf("{\"%s\", {\n%s}},\n", key.c_str(), table.c_str());
}

struct Runaway
{
    double rate;
    Shape shape;
    double sweepHz;
    float depth, cutoff;
    size_t block;
};

TEST_P(FeedbackLoop, FastSweepsStayBoundedAndRecover)
{
    const Runaway cases[] = {
        {48000, Shape::sine, 15, 99, 10, 256},     {48000, Shape::sine, 30, 99, 10, 256},
        {48000, Shape::sine, 30, 90, 10, 256},     {48000, Shape::triangle, 18, 99, 10, 256},
        {48000, Shape::triangle, 31, 99, 10, 256}, {48000, Shape::ramp, 35, 99, 10, 256},
        {48000, Shape::square, 500, 99, 10, 256},  {48000, Shape::random, 0, 99, 10, 256},
        {48000, Shape::random, 0, 99, 500, 256},   {48000, Shape::random, 0, 99, 10, 1},
        {48000, Shape::random, 0, 99, 10, 4096},   {48000, Shape::audio, 440, 99, 10, 256},
        {8000, Shape::sine, 20, 99, 10, 256},      {8000, Shape::square, 500, 99, 10, 256},
        {8000, Shape::random, 0, 99, 10, 256},     {8000, Shape::random, 0, 99, 500, 256},
        {8000, Shape::audio, 440, 99, 10, 256},    {192000, Shape::random, 0, 99, 10, 256},
    };
    for (const Runaway& c : cases) {
        const Setting s{c.rate, 1, c.depth, c.cutoff, 50, 0, c.shape, c.sweepHz};
        SCOPED_TRACE(SweepCases::describe(s) + ", blocks of " + std::to_string(c.block));
        // 8 s of the fast sweep, then 3 s of a slow ramp.
        const auto fast = static_cast<size_t>(8 * c.rate), slow = static_cast<size_t>(3 * c.rate);
        std::vector<float> sweep = SweepCases::sweep(c.shape, c.sweepHz, c.rate, fast);
        const std::vector<float> ramp = SweepCases::sweep(Shape::ramp, 0.25, c.rate, slow);
        sweep.insert(sweep.end(), ramp.begin(), ramp.end());
        const Played out = play(s, sweep, c.block);
        bool finite = true;
        for (size_t k = 0; k < out.left.size(); ++k)
            finite = finite && std::isfinite(out.left[k]) && std::isfinite(out.right[k]);
        EXPECT_TRUE(finite);
        // The limited chain output plus the unfiltered input of peak 1.
        EXPECT_LE(peak(out), wetLimit + 1.0f);
        // Back to what normal use gives within two seconds of the slow ramp.
        EXPECT_LT(peak(out, fast + 2 * static_cast<size_t>(c.rate)), 32.0f);
    }
}

INSTANTIATE_TEST_SUITE_P(Kernels, FeedbackLoop, ::testing::ValuesIn(Kernels::availableKernels()),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
