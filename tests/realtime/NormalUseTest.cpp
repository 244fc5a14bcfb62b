// SPDX-FileCopyrightText: 2026 Oren Valdis
// SPDX-License-Identifier: ISC

// Through the module as a host runs it: the output for the settings of normal
// use is bit for bit the engine's, run in this process over the same input
// with the kernel that the module's init picks here. The engine's own records
// (tests/dsp/fixtures) then hold for the module too.
#include "tests/support/Lv2Host.hpp"
#include "tests/support/SweepCases.hpp"

#include "dsp/VornaPhaserDsp.hpp"
#include "dsp/simd/FloatingPointMode.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using Lv2Host::Instance;
namespace Port = Lv2Host;

constexpr uint32_t block = 256;

struct Stereo
{
    std::vector<float> left, right;
};

// The engine as the plugin drives it: parameters, then the rate, cleared on
// activation, and each block under the plugin's floating-point mode. Both
// copies of the engine, the module's and this one, pick the same kernel on
// the same processor.
Stereo engine(const SweepCases::Setting& s, const std::vector<float> in[2],
              const std::vector<float>& sweep)
{
    VornaPhaserDsp dsp;
    const float values[] = {0.0f, s.color, s.depth, s.cutoff, s.mix, s.phase};
    for (uint32_t i = 0; i < 6; ++i)
        dsp.setParameter(i, values[i]);
    dsp.init(static_cast<float>(s.rate));
    dsp.clear();
    const size_t n = sweep.size();
    Stereo out{std::vector<float>(n), std::vector<float>(n)};
    for (size_t at = 0; at < n; at += block) {
        const VornaSimd::ScopedFloatingPointMode<VornaSimd::Denormals::flushedToZero> mode;
        dsp.process(&in[0][at], &in[1][at], &sweep[at], &out.left[at], &out.right[at], block);
    }
    return out;
}

Stereo module(const SweepCases::Setting& s, const std::vector<float> in[2],
              const std::vector<float>& sweep)
{
    Instance p(s.rate, block);
    p.control(Port::color) = s.color;
    p.control(Port::depth) = s.depth;
    p.control(Port::cutoff) = s.cutoff;
    p.control(Port::mix) = s.mix;
    p.control(Port::phase) = s.phase;
    p.activate();
    const size_t n = sweep.size();
    Stereo out{std::vector<float>(n), std::vector<float>(n)};
    for (size_t at = 0; at < n; at += block) {
        std::memcpy(p.buffer(Port::inLeft), &in[0][at], block * sizeof(float));
        std::memcpy(p.buffer(Port::inRight), &in[1][at], block * sizeof(float));
        std::memcpy(p.buffer(Port::inSweep), &sweep[at], block * sizeof(float));
        p.run(block);
        std::memcpy(&out.left[at], p.buffer(Port::outLeft), block * sizeof(float));
        std::memcpy(&out.right[at], p.buffer(Port::outRight), block * sizeof(float));
    }
    return out;
}

TEST(Module, NormalUseGivesTheEnginesOutputBitForBit)
{
    for (const SweepCases::Setting& s : SweepCases::normalUse()) {
        SCOPED_TRACE(SweepCases::describe(s));
        const auto n = static_cast<size_t>(1.5 * s.rate) / block * block;
        const std::vector<float> sweep = SweepCases::sweep(s.shape, s.sweepHz, s.rate, n);
        std::vector<float> in[2] = {std::vector<float>(n), std::vector<float>(n)};
        Signals::fillNoise(in[0], 1, 1.0f);
        Signals::fillNoise(in[1], 2, 1.0f);

        const Stereo expected = engine(s, in, sweep);
        const Stereo got = module(s, in, sweep);
        EXPECT_EQ(SweepCases::hash(got.left, got.right),
                  SweepCases::hash(expected.left, expected.right));
        // The first sample apart, to show how far the two went.
        for (size_t k = 0; k < n; ++k) {
            if (std::memcmp(&got.left[k], &expected.left[k], sizeof(float)) != 0 ||
                std::memcmp(&got.right[k], &expected.right[k], sizeof(float)) != 0) {
                ADD_FAILURE() << "first differs at sample " << k << ": " << got.left[k] << " "
                              << got.right[k] << " for the engine's " << expected.left[k] << " "
                              << expected.right[k];
                break;
            }
        }
    }
}

} // namespace
