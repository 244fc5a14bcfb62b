// SPDX-FileCopyrightText: 2026 Oren Valdis
// SPDX-License-Identifier: ISC

#include "framework/PluginInternal.hpp"
#include "tests/plugin/PhaserBlock.hpp"

#include <gtest/gtest.h>

#include <vector>

using namespace Framework;

namespace {

struct Output
{
    std::vector<float> left, right;
};

// Two seconds of the same input at `inputRate` through a phaser created at
// `createdAt` and then, if `movedTo` is not 0, told of a new rate by the host.
Output render(double createdAt, double movedTo, double inputRate)
{
    nextBufferSize = 4800;
    nextSampleRate = createdAt;
    PluginAdapter adapter(nullptr, nullptr);
    nextBufferSize = 0;
    nextSampleRate = 0.0;
    if (movedTo != 0.0)
        adapter.setSampleRate(movedTo);

    Output out;
    PhaserBlock block(4800, inputRate);
    for (int i = 0; i < 20; ++i) {
        block.next();
        block.run(adapter);
        out.left.insert(out.left.end(), block.outLeft().begin(), block.outLeft().end());
        out.right.insert(out.right.end(), block.outRight().begin(), block.outRight().end());
    }
    return out;
}

} // namespace

// After the host changes the rate, the engine works with the new rate's constants:
// its output is that of an engine created at the new rate.
TEST(SampleRate, ChangeReachesTheEngine)
{
    const Output created = render(96000.0, 0.0, 96000.0);
    const Output moved = render(48000.0, 96000.0, 96000.0);
    const Output stale = render(48000.0, 0.0, 96000.0); // what a stored-only rate gave

    EXPECT_EQ(moved.left, created.left);
    EXPECT_EQ(moved.right, created.right);
    EXPECT_NE(stale.left, created.left);
}
