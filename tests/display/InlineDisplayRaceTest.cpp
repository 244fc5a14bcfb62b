// SPDX-FileCopyrightText: 2026 Oren Valdis
// SPDX-License-Identifier: ISC

// render on the host's GUI thread while run goes on in its audio thread, as
// Ardour calls them, for each plugin that draws: the pictures are whole, and
// queue_draw, called from run, comes at most 30 times a second of audio. Built
// twice: with the other display tests, and with ThreadSanitizer against the
// sanitized modules (tests/threads), where a data race between the two fails.

#include "tests/display/DisplayHost.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>

namespace {

using DisplayHost::Host;

TEST(InlineDisplayRace, RenderOnOneThreadAgainstRunOnAnother)
{
    constexpr double rate = 48000.0;
    constexpr uint32_t block = 64;
    constexpr uint64_t seconds = 20;
    constexpr uint64_t blocks = seconds * 48000 / block;
    for (const SweepHost::Plugin plugin : DisplayHost::plugins) {
        SCOPED_TRACE(DisplayHost::nameOf(plugin));
        Host h(plugin, rate, block);
        h.instance().control(SweepHost::sync) = SweepHost::freeRun;
        h.instance().control(SweepHost::rate) = 7.0f;
        h.instance().activate();
        std::atomic<bool> done{false};
        std::thread audio([&] {
            for (uint64_t b = 0; b < blocks; ++b) {
                // A control moves now and then, as automation does.
                h.instance().control(SweepHost::shape) = float(b / 500 % 4);
                h.instance().run(block);
            }
            done.store(true);
        });
        uint64_t renders = 0;
        const uint32_t widths[] = {160, 1, 333, 160, 48};
        while (!done.load() || renders < 10) {
            const uint32_t w = widths[renders % 5];
            const DisplayHost::ImageSurface* s = h.render(w, 90);
            ASSERT_NE(s, nullptr);
            ASSERT_EQ(s->width, int(w));
            // Read the whole picture, as the host does when it paints it.
            const DisplayHost::Picture p = DisplayHost::copy(*s);
            for (const uint32_t pixel : p.pixels)
                ASSERT_EQ(pixel >> 24, 0xffu);
            ++renders;
        }
        audio.join();
        EXPECT_LE(h.redraws.count.load(), seconds * 30 + 1);
        EXPECT_GE(h.redraws.count.load(), seconds * 30 - seconds);
    }
}

} // namespace
