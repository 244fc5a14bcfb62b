// SPDX-FileCopyrightText: 2026 Oren Valdis
// SPDX-License-Identifier: ISC

// A host that unmasks floating-point exceptions survives whatever it sends:
// non-finite and huge audio, sweep and control values, on every path of run,
// and any sample rate. A host that rounds down, up or toward zero hears what
// one that rounds to nearest hears. Built twice: against the built module,
// which runs the kernel its init picks here, and linked with the module's own
// objects, where each kernel this machine runs is picked in turn.

#include "tests/support/FloatingPointControl.hpp"
#include "tests/support/HostTraps.hpp"
#include "tests/support/Kernels.hpp"
#include "tests/support/Lv2Host.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

using Lv2Host::Instance;
namespace Port = Lv2Host;

constexpr float inf = std::numeric_limits<float>::infinity();
constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float fmax = std::numeric_limits<float>::max();
constexpr float denorm = std::numeric_limits<float>::denorm_min();

// The kernels this test reaches: through the built module only the one its
// init picks (the engine's choice in this process tells which).
std::vector<Kernels::Kernel> reachableKernels()
{
#if defined(VORNA_MODULE_PATH)
    using namespace VornaPhaserDspDetail;
    const KernelChoice chosen = kernelChoiceOf(chooseKernel());
    for (const Kernels::Kernel& kernel : Kernels::allKernels())
        if (kernel.choice == chosen)
            return {kernel};
    return {};
#else
    return Kernels::availableKernels();
#endif
}

// One port given one value: an audio port on scattered samples of both
// channels (the sweep on every sample from the first), a control for the
// whole run.
struct Hostile
{
    uint32_t port;
    float value;
};

std::vector<Hostile> hostileValues()
{
    std::vector<Hostile> cases;
    for (float v : {nan, -nan, inf, -inf, fmax, -fmax, 1e30f, denorm})
        for (uint32_t port : {Port::inLeft, Port::inSweep})
            cases.push_back({port, v});
    for (float v : {nan, inf, -inf, fmax, -fmax, denorm})
        for (uint32_t port = Port::enable; port <= Port::phase; ++port)
            cases.push_back({port, v});
    return cases;
}

std::string describe(const Hostile& h)
{
    char text[64];
    std::snprintf(text, sizeof text, "port %u = %g", h.port, double(h.value));
    return text;
}

// The host's side of one case: a block of plain signal with the traps masked
// as usual, then the traps unmasked and blocks with the hostile value, then
// plain blocks again (the engine recovering from what it was given).
void playUnmasked(const Hostile& h, float enable)
{
    constexpr uint32_t block = 256;
    Instance p(48000.0, block);
    p.control(Port::enable) = enable;
    const float plain = h.port >= Port::enable ? p.control(h.port) : 0.0f;
    Signals::Noise noise(7);
    auto signal = [&] {
        noise.fill(p.buffer(Port::inLeft), block);
        noise.fill(p.buffer(Port::inRight), block);
        for (uint32_t i = 0; i < block; ++i)
            p.buffer(Port::inSweep)[i] = float(i) / block;
    };
    p.activate();
    signal();
    p.run(block);

    const HostTraps::Unmasked traps;
    for (int b = 0; b < 4; ++b) {
        signal();
        if (b < 2) {
            if (h.port == Port::inSweep)
                for (uint32_t i = 0; i < block; ++i)
                    p.buffer(Port::inSweep)[i] = h.value;
            else if (h.port < Port::outLeft)
                for (uint32_t i = 10; i < block; i += 37) {
                    p.buffer(Port::inLeft)[i] = h.value;
                    p.buffer(Port::inRight)[i] = -h.value;
                }
            else
                p.control(h.port) = h.value;
        } else if (h.port >= Port::enable) {
            p.control(h.port) = plain;
        }
        p.run(block);
    }
    p.run(0);
}

class HostUnmasksExceptions : public ::testing::TestWithParam<Kernels::Kernel>
{
protected:
    Kernels::KernelScope kernel{GetParam().choice};
};

TEST_P(HostUnmasksExceptions, NoValueItSendsTrapsIt)
{
    if (!HostTraps::delivered())
        GTEST_SKIP() << "this processor (or its emulator) delivers no trapped exceptions";
    // The effect on, and off (its fade, then the plain copy).
    for (float enable : {1.0f, 0.0f}) {
        for (const Hostile& h : hostileValues()) {
            SCOPED_TRACE(describe(h) + (enable != 0.0f ? ", effect on" : ", effect off"));
            EXPECT_EXIT(
                {
                    playUnmasked(h, enable);
                    std::_Exit(0);
                },
                ::testing::ExitedWithCode(0), "");
        }
    }
}

// A new rate through the options interface, with the exceptions unmasked.
void changeRateUnmasked(float rate)
{
    Instance p(48000.0, 256);
    const auto* const options = static_cast<const LV2_Options_Interface*>(
        Lv2Host::descriptor()->extension_data(LV2_OPTIONS__interface));
    const LV2_Options_Option change[] = {{LV2_OPTIONS_INSTANCE, 0,
                                          p.uridMap().map(LV2_PARAMETERS__sampleRate),
                                          sizeof(float), p.uridMap().map(LV2_ATOM__Float), &rate},
                                         {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr}};
    const HostTraps::Unmasked traps;
    options->set(p.handle(), change);
    p.activate();
    p.run(256);
}

// The other entry points that compute with a host's numbers: the sample rate
// given to instantiate and through the options interface.
TEST(HostTraps, NoSampleRateTrapsInstantiateOrTheOptionsInterface)
{
    if (!HostTraps::delivered())
        GTEST_SKIP() << "this processor (or its emulator) delivers no trapped exceptions";
    const double dinf = std::numeric_limits<double>::infinity();
    for (double rate : {double(nan), dinf, -dinf, 1e300, 1e-310, 0.0, -1.0, 1.0, 8e9}) {
        SCOPED_TRACE(::testing::Message() << "instantiated at " << rate);
        EXPECT_EXIT(
            {
                const HostTraps::Unmasked traps;
                Instance p(rate, 256);
                p.activate();
                p.run(256);
                std::_Exit(0);
            },
            ::testing::ExitedWithCode(0), "");
    }
    for (float rate : {nan, inf, -inf, fmax, denorm, 0.0f, -1.0f, 1.0f}) {
        SCOPED_TRACE(::testing::Message() << "changed to " << rate);
        EXPECT_EXIT(
            {
                changeRateUnmasked(rate);
                std::_Exit(0);
            },
            ::testing::ExitedWithCode(0), "");
    }
}

INSTANTIATE_TEST_SUITE_P(Kernels, HostUnmasksExceptions, ::testing::ValuesIn(reachableKernels()),
                         [](const auto& info) { return std::string(info.param.name); });

// What the host hands over, worked out beforehand in round to nearest: noise
// and a moving sweep, and controls that change twice, the effect turned off
// (its fade) and on again among them.
struct Material
{
    static constexpr uint32_t block = 256;
    static constexpr uint32_t blocks = 16;
    std::vector<float> audio[3];
    Material()
    {
        Signals::Noise noise(3);
        for (std::vector<float>& channel : audio)
            channel.resize(block * blocks);
        noise.fill(audio[0].data(), block * blocks);
        noise.fill(audio[1].data(), block * blocks);
        for (uint32_t i = 0; i < block * blocks; ++i)
            audio[2][i] = float(i % 1000) / 1000.0f;
    }
    static void controls(Instance& p, uint32_t b)
    {
        if (b == 4) {
            p.control(Port::depth) = 95.0f;
            p.control(Port::cutoff) = 40.0f;
            p.control(Port::mix) = 80.0f;
            p.control(Port::phase) = 90.0f;
        }
        if (b == 8)
            p.control(Port::enable) = 0.0f;
        if (b == 12)
            p.control(Port::enable) = 1.0f;
    }
};

// The host's side of one instance's life with its register in `state`: made
// at 44.1 kHz, moved to 48 kHz through the options interface, activated, run,
// cleaned up. Between the calls the host does no arithmetic of its own.
struct Life
{
    std::vector<float> out;
    uint64_t host = 0;                // the mode as the processor took it
    std::vector<uint64_t> afterCalls; // the mode after each call
};

Life liveUnder(uint64_t state, const Material& m)
{
    constexpr uint32_t block = Material::block;
    Life life;
    life.out.reserve(2 * block * Material::blocks);
    life.afterCalls.reserve(Material::blocks + 4);
    const float newRate = 48000.0f;
    const uint64_t saved = FpControl::read();
    FpControl::write(state);
    life.host = FpControl::mode();
    const auto called = [&] { life.afterCalls.push_back(FpControl::mode()); };
    {
        Instance p(44100.0, block);
        called();
        const auto* const options = static_cast<const LV2_Options_Interface*>(
            Lv2Host::descriptor()->extension_data(LV2_OPTIONS__interface));
        const LV2_Options_Option change[] = {
            {LV2_OPTIONS_INSTANCE, 0, p.uridMap().map(LV2_PARAMETERS__sampleRate), sizeof(float),
             p.uridMap().map(LV2_ATOM__Float), &newRate},
            {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr}};
        options->set(p.handle(), change);
        called();
        p.activate();
        called();
        for (uint32_t b = 0; b < Material::blocks; ++b) {
            for (uint32_t port : {Port::inLeft, Port::inRight, Port::inSweep})
                std::memcpy(p.buffer(port), m.audio[port].data() + b * block,
                            block * sizeof(float));
            Material::controls(p, b);
            p.run(block);
            called();
            for (uint32_t port : {Port::outLeft, Port::outRight})
                life.out.insert(life.out.end(), p.buffer(port), p.buffer(port) + block);
        }
    }
    called();
    FpControl::write(saved);
    return life;
}

class HostRoundingMode : public ::testing::TestWithParam<Kernels::Kernel>
{
protected:
    Kernels::KernelScope kernel{GetParam().choice};
};

TEST_P(HostRoundingMode, ChangesNoSampleAndComesBackFromEveryCall)
{
    if (!FpControl::known)
        GTEST_SKIP() << "no known floating-point control register on this processor";
    if (!FpControl::inForce())
        GTEST_SKIP() << "valgrind does not emulate floating-point modes";
    const Material material;
    const uint64_t base = FpControl::read();
    const Life nearest = liveUnder(FpControl::withRounding(base, 0), material);
    for (const FpControl::Rounding& rounding : FpControl::directedRoundings) {
        SCOPED_TRACE(std::string("rounding ") + rounding.name);
        const Life directed = liveUnder(FpControl::withRounding(base, rounding.bits), material);
        ASSERT_EQ(directed.host & FpControl::roundingField, rounding.bits);
        for (uint64_t after : directed.afterCalls)
            EXPECT_EQ(after, directed.host) << std::hex << after;
        ASSERT_EQ(directed.out.size(), nearest.out.size());
        size_t differing = 0, first = 0;
        for (size_t i = directed.out.size(); i-- > 0;)
            if (std::memcmp(&directed.out[i], &nearest.out[i], sizeof(float)) != 0)
                ++differing, first = i;
        EXPECT_EQ(differing, 0u) << "first at sample " << first << " of " << nearest.out.size();
    }
}

INSTANTIATE_TEST_SUITE_P(Kernels, HostRoundingMode, ::testing::ValuesIn(reachableKernels()),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
