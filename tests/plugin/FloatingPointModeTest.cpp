// SPDX-FileCopyrightText: 2026 Oren Valdis
// SPDX-License-Identifier: ISC

#include "dsp/simd/FloatingPointMode.hpp"
#include "plugin/PhaserPlugin.hpp"
#include "tests/plugin/PhaserBlock.hpp"
#include "tests/support/FloatingPointControl.hpp"

#include "tests/support/CreationValues.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <ios>
#include <vector>

namespace {

using VornaSimd::Denormals;
using VornaSimd::ScopedFloatingPointMode;

#if defined(VORNA_FP_MODE_SSE)
// Default, round toward zero, round up with the invalid flag already raised,
// round down, the flush bits already on, only denormals-are-zero on, and a
// host's unmasked exceptions: all but inexact (feenableexcept), invalid alone
// with its flag raised, every one: each must come back as it was.
const std::vector<uint64_t> startingStates = {0x1f80, 0x7f80, 0x5f81, 0x3f80, 0x9fc0,
                                              0x1fc0, 0x9f80, 0x1100, 0x1f01, 0x0000};
// The exception flags too must come back: nothing outside the guard raises them.
constexpr uint64_t statusBits = 0;
#elif defined(VORNA_FP_MODE_FPCR)
// Default, round toward zero, round up, round down, flush already on, every
// trap enabled, the invalid trap alone (on cores that implement trap enables;
// elsewhere these read back without them).
const std::vector<uint64_t> startingStates = {0x0,       0xc00000, 0x400000, 0x800000,
                                              0x1000000, 0x9f00,   0x1000100};
constexpr uint64_t statusBits = 0; // kept in FPSR, not here
#elif defined(VORNA_FP_MODE_FPSCR)
// Default, round toward zero, round up, round down, default NaN on, flush
// already on, every trap enabled, the invalid trap alone (read back without
// them on cores that do not implement trap enables).
const std::vector<uint64_t> startingStates = {0x0,       0xc00000,  0x400000, 0x800000,
                                              0x2000000, 0x1000000, 0x9f00,   0x100};
// Comparison flags (NZCV), saturation (QC) and the cumulative exception flags:
// any floating-point comparison outside the guard, such as the bypass test,
// changes them.
constexpr uint64_t statusBits = FpControl::flagBits;
#else
const std::vector<uint64_t> startingStates = {0};
constexpr uint64_t statusBits = 0;
#endif

// Puts the test thread's floating-point state back whatever a test did.
class FloatingPointMode : public WithCreationValues
{
protected:
    FloatingPointMode() : WithCreationValues(4800) {}
    void SetUp() override { fSaved = FpControl::read(); }
    void TearDown() override { FpControl::write(fSaved); }

private:
    uint64_t fSaved = 0;
};

float timesOne(float value)
{
    volatile float one = 1.0f;
    return value * one;
}

// 1 and -1 moved outward by three quarters of their last place: each rounding
// mode rounds the pair another way, and round to nearest outward for both.
struct Pair
{
    float up, down;
};
Pair threeQuartersOut()
{
    volatile float one = 1.0f;
    volatile float step = 0x1.8p-24f;
    return {one + step, -one - step};
}
constexpr float outward = 1.0f + 0x1p-23f;

// The state as the processor took it: trap enables that a core does not
// implement read back as zero.
uint64_t hostState(uint64_t state)
{
    FpControl::write(state);
    const uint64_t host = FpControl::read();
    FpControl::write(startingStates[0]);
    return host;
}

template <Denormals denormals> void checkScope()
{
    using Scope = ScopedFloatingPointMode<denormals>;
    volatile float denormal = 1e-39f;
    for (uint64_t state : startingStates) {
        const uint64_t host = hostState(state);
        SCOPED_TRACE(host);
        FpControl::write(host);
        uint64_t inside = 0;
        float product = -1.0f;
        Pair rounded{};
        {
            const Scope scope;
            inside = FpControl::read();
            product = timesOne(denormal);
            rounded = threeQuartersOut();
        }
        const uint64_t after = FpControl::read();
        FpControl::write(startingStates[0]);
        EXPECT_EQ(inside & ~statusBits,
                  ((host | Scope::setBits) & ~uint64_t(Scope::clearedBits)) & ~statusBits);
        // Round to nearest inside, whatever the host rounds by.
        EXPECT_EQ(inside & FpControl::roundingField, 0u);
        EXPECT_EQ(rounded.up, outward) << std::hexfloat << rounded.up;
        EXPECT_EQ(rounded.down, -outward) << std::hexfloat << rounded.down;
        // Denormals are zero where the scope flushes them or the host already did.
        const bool hostFlushes =
            (host & ScopedFloatingPointMode<Denormals::flushedToZero>::setBits &
             ~uint64_t(Scope::setBits)) != 0;
        if (Scope::flushesDenormals || hostFlushes) {
            EXPECT_EQ(product, 0.0f);
        } else {
            EXPECT_NE(product, 0.0f);
        }
        EXPECT_EQ(after, host);
    }
    EXPECT_NE(timesOne(denormal), 0.0f); // and denormals are back outside the scope
}

} // namespace

// Every exception masked and round to nearest inside, with denormals flushed or
// kept; outside, the state exactly as it was, exception masks or trap enables,
// rounding mode and flags included.
TEST_F(FloatingPointMode, ScopeMasksExceptionsAndRestoresTheState)
{
    checkScope<Denormals::flushedToZero>();
    checkScope<Denormals::kept>();
}

TEST_F(FloatingPointMode, RunLeavesTheControlStateAsItFoundIt)
{
    // Both paths: the engine's (which switches flush-to-zero on) and the copy.
    for (float bypass : {0.0f, 1.0f}) {
        for (uint64_t state : startingStates) {
            const uint64_t host = hostState(state);
            SCOPED_TRACE(std::to_string(bypass) + " " + std::to_string(host));
            PhaserPlugin plugin;
            plugin.setParameterValue(0, bypass);
            PhaserBlock block;
            block.next();
            block.fillSweep(1e-39f); // denormal input as well
            FpControl::write(host);
            block.run(plugin);
            const uint64_t after = FpControl::read();
            FpControl::write(startingStates[0]);
            EXPECT_EQ(after & ~statusBits, host);
        }
    }
}
