// SPDX-FileCopyrightText: 2026 Oren Valdis
// SPDX-License-Identifier: ISC

#include "framework/PluginInternal.hpp"
#include "plugin/PhaserPlugin.hpp"
#include "tests/plugin/PhaserBlock.hpp"

#include "tests/support/CreationValues.hpp"

#include <gtest/gtest.h>

#include <limits>

using Framework::nextBufferSize;
using Framework::nextSampleRate;

namespace {

class Bypass : public WithCreationValues
{
protected:
    Bypass() : WithCreationValues(4800) {}
};

} // namespace

// Walks the gate through every row of its state table.
TEST_F(Bypass, GateGoesThroughAllFiveTransitions)
{
    PhaserPlugin plugin;
    PhaserBlock block;
    plugin.activate();
    ASSERT_FALSE(plugin.isFullyBypassed());

    // processing, bypass <= 0.5: the engine runs and the effect fades in.
    for (int i = 0; i < 10; ++i) {
        block.step(plugin);
        EXPECT_FALSE(block.copied());
        EXPECT_FALSE(plugin.isFullyBypassed());
    }

    // processing, bypass > 0.5, fade still in progress: the engine keeps running.
    plugin.setParameterValue(0, 1.0f);
    block.step(plugin);
    EXPECT_FALSE(block.copied());
    EXPECT_FALSE(plugin.isFullyBypassed());

    // processing, bypass > 0.5, fade finished: this very block is a copy.
    int fadeBlocks = 1;
    while (!plugin.isFullyBypassed() && fadeBlocks < 100) {
        block.step(plugin);
        ++fadeBlocks;
        if (!plugin.isFullyBypassed()) {
            EXPECT_FALSE(block.copied()) << "block " << fadeBlocks;
        }
    }
    ASSERT_TRUE(plugin.isFullyBypassed());
    EXPECT_TRUE(block.copied());
    EXPECT_GT(fadeBlocks, 2);

    // fully bypassed, bypass > 0.5: copies, whatever the sweep input holds.
    for (float sweep : {std::numeric_limits<float>::quiet_NaN(), 1e30f, -7.0f}) {
        block.next();
        block.fillSweep(sweep);
        block.run(plugin);
        EXPECT_TRUE(block.copied()) << sweep;
        EXPECT_TRUE(plugin.isFullyBypassed());
    }

    // fully bypassed, bypass <= 0.5: the engine runs again from the state cleared when
    // the gate closed, exactly like a fresh engine on the same input.
    plugin.setParameterValue(0, 0.0f);
    block.step(plugin);
    EXPECT_FALSE(plugin.isFullyBypassed());
    EXPECT_FALSE(block.copied());

    PhaserPlugin fresh;
    fresh.activate();
    PhaserBlock same = block; // same inputs, same position
    same.run(fresh);
    EXPECT_EQ(block.outLeft(), same.outLeft());
    EXPECT_EQ(block.outRight(), same.outRight());
}

TEST_F(Bypass, HalfAndNotANumberCountAsNotBypassed)
{
    for (float bypass : {0.5f, std::numeric_limits<float>::quiet_NaN()}) {
        SCOPED_TRACE(bypass);
        PhaserPlugin plugin;
        plugin.setParameterValue(0, bypass);
        plugin.activate();
        EXPECT_FALSE(plugin.isFullyBypassed());
        PhaserBlock block;
        for (int i = 0; i < 15; ++i) {
            block.step(plugin);
            EXPECT_FALSE(plugin.isFullyBypassed());
            EXPECT_FALSE(block.copied());
        }
    }
}

TEST_F(Bypass, StartsFullyBypassedWithoutAFade)
{
    // Activated with the bypass on, and never activated at all (the engine's meter
    // starts at 0 then): either way the first block is already a copy.
    for (bool activate : {true, false}) {
        SCOPED_TRACE(activate);
        PhaserPlugin plugin;
        plugin.setParameterValue(0, 1.0f);
        if (activate) {
            plugin.activate();
            EXPECT_TRUE(plugin.isFullyBypassed());
        }
        PhaserBlock block;
        block.step(plugin);
        EXPECT_TRUE(block.copied());
        EXPECT_TRUE(plugin.isFullyBypassed());
    }
}

TEST_F(Bypass, AdapterRunActivatesWithTheBypassOn)
{
    Framework::PluginAdapter adapter(nullptr, nullptr);
    adapter.setParameterValue(0, 1.0f);
    std::vector<float> in(64, 0.5f), sweep(64, 0.0f), outLeft(64), outRight(64);
    const float* inputs[3] = {in.data(), in.data(), sweep.data()};
    float* outputs[2] = {outLeft.data(), outRight.data()};
    adapter.run(inputs, outputs, 64);
    EXPECT_TRUE(adapter.isActive());
    EXPECT_EQ(outLeft, in);
    EXPECT_EQ(outRight, in);
}
