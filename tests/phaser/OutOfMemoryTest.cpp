// SPDX-FileCopyrightText: 2026 Oren Valdis
// SPDX-License-Identifier: ISC

// Vorna phaser's instantiate out of memory at every one of its allocations in
// turn, its own and its phaser's: the host gets null each time and nothing
// stays allocated, until there is memory enough. Its objects are linked in,
// with the test kit's malloc (AllocHook.cpp).
#include "tests/support/AllocHook.hpp"
#include "tests/support/TestHost.hpp"

#include "lv2/atom/atom.h"
#include "lv2/buf-size/buf-size.h"
#include "lv2/core/lv2.h"

#include <gtest/gtest.h>

#include <cstdint>

// The linked Vorna phaser's entry point (phaser/VornaPhaser.cpp).
extern "C" const LV2_Descriptor* lv2_descriptor(uint32_t index);

namespace {

TEST(VornaPhaserMemory, OutOfMemoryDuringInstantiateYieldsNullAndFreesEverything)
{
    TestHost::UridMap map;
    TestHost::Options options(map);
    options.add(LV2_BUF_SIZE__nominalBlockLength, LV2_ATOM__Int, 256);
    const auto features = TestHost::features({map.feature(), options.feature()});
    const LV2_Descriptor* const d = lv2_descriptor(0);
    ASSERT_NE(d, nullptr);

    // Once without failures, so that the host has mapped every URI beforehand.
    d->cleanup(d->instantiate(d, 48000.0, "", features.data()));

    long failures = 0;
    for (long successes = 0; successes < 1000; ++successes) {
        AllocHook::start(successes);
        const LV2_Handle handle = d->instantiate(d, 48000.0, "", features.data());
        const AllocHook::Counts counts = AllocHook::stop();
        if (handle != nullptr) {
            d->cleanup(handle);
            break;
        }
        ++failures;
        EXPECT_EQ(counts.releases, counts.allocations) << "after failing allocation " << successes;
    }
    // Its sweep buffer, the phaser's instance with the plugin, its data and the
    // per-parameter arrays inside, and itself last.
    EXPECT_GE(failures, 6);
    EXPECT_LT(failures, 1000);
}

} // namespace
