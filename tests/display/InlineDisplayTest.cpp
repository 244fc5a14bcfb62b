// SPDX-FileCopyrightText: 2026 Oren Valdis
// SPDX-License-Identifier: ISC

// Ardour's inline display of Vorna phaser and both Vorna sweeps, called as
// Ardour calls it: the interface from extension_data, render with the host's
// sizes after run blocks with known settings, queue_draw counted in audio
// time. The pictures themselves are compared with the committed ones by
// check-pictures.py; here what must hold of every picture.

#include "tests/display/DisplayHost.hpp"

#include "tests/support/FloatingPointControl.hpp"
#include "tests/support/HostTraps.hpp"
#include "tests/support/Module.hpp"
#include "tests/support/PhaserPorts.hpp"
#include "tests/support/RtGuard.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace {

using DisplayHost::Host;
using DisplayHost::Picture;
namespace Port = SweepHost;

constexpr double rate = 48000.0;

// Runs `frames` in blocks of `block`.
void play(Host& h, uint64_t frames, uint32_t block = 512)
{
    for (uint64_t done = 0; done < frames; done += block)
        h.instance().run(uint32_t(std::min<uint64_t>(block, frames - done)));
}

Picture picture(Host& h, uint32_t w = 160, uint32_t maxH = 90)
{
    const DisplayHost::ImageSurface* s = h.render(w, maxH);
    if (s == nullptr) {
        ADD_FAILURE() << "render gave no surface at " << w << " x " << maxH;
        return {};
    }
    return DisplayHost::copy(*s);
}

// Every plugin that declares the extension gives it, with a render; the ext
// phaser, which does not declare it, gives none.
TEST(InlineDisplay, ThePluginsThatDeclareItGiveTheInterface)
{
    for (const SweepHost::Plugin plugin : DisplayHost::plugins) {
        SCOPED_TRACE(DisplayHost::nameOf(plugin));
        Host h(plugin);
        ASSERT_NE(h.interface(), nullptr);
        EXPECT_NE(h.interface()->render, nullptr);
        // Before any block: the picture of the defaults, as a block of no
        // frames with the controls at their defaults publishes them.
        const Picture before = picture(h, 64, 64);
        h.instance().activate();
        h.instance().run(0);
        EXPECT_EQ(picture(h, 64, 64), before);
    }
    const Support::Module& ext = Support::Module::atOrAbort(VORNA_MODULE_PATH);
    EXPECT_EQ(ext.descriptor(0)->extension_data(DisplayHost::interfaceUri), nullptr);
}

// The host's sizes, in the order a host may ask for them: each answered with
// a surface of the size the plugin picks (or none where there is nothing to
// draw on), whose every row is readable, opaque and of the stride it says.
TEST(InlineDisplay, EverySizeAHostAsksForIsAnsweredSanely)
{
    struct Case
    {
        uint32_t w, maxH;
        int width, phaserHeight, sweepHeight; // 0: no surface
    };
    const uint32_t huge = std::numeric_limits<uint32_t>::max();
    const Case cases[] = {
        {160, 90, 160, 90, 54},
        {1, 100, 1, 1, 1},
        {160, 0, 0, 0, 0},
        {0, 100, 0, 0, 0},
        {160, 10, 160, 10, 10},
        {160, 1000, 160, 90, 54}, // a limit larger than the last
        {2, 1, 2, 1, 1},
        {100000, 100000, 4096, 2304, 1366},
        {huge, huge, 4096, 2304, 1366},
        {huge, 3, 4096, 3, 3},
        {300, 200, 300, 169, 100},
        {160, 90, 160, 90, 54}, // back to the first
    };
    for (const SweepHost::Plugin plugin : DisplayHost::plugins) {
        SCOPED_TRACE(DisplayHost::nameOf(plugin));
        Host h(plugin);
        h.instance().activate();
        play(h, 4800);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.maxH));
            const DisplayHost::ImageSurface* s = h.render(c.w, c.maxH);
            if (c.width == 0) {
                EXPECT_EQ(s, nullptr);
                continue;
            }
            ASSERT_NE(s, nullptr);
            EXPECT_EQ(s->width, c.width);
            EXPECT_EQ(s->height, plugin == SweepHost::vornaPhaser ? c.phaserHeight : c.sweepHeight);
            EXPECT_GE(s->stride, s->width * 4);
            ASSERT_NE(s->data, nullptr);
            const Picture p = DisplayHost::copy(*s);
            for (const uint32_t pixel : p.pixels)
                ASSERT_EQ(pixel >> 24, 0xffu) << "a picture is opaque";
            // The same size again keeps the same pixels where they are.
            const unsigned char* const data = s->data;
            EXPECT_EQ(h.render(c.w, c.maxH)->data, data);
        }
    }
}

// Vorna phaser's notches move with the sweep: the picture at one position is
// not the picture at another, and is the same at the same position.
TEST(InlineDisplay, ThePhasersNotchesMoveWithTheSweep)
{
    Host a(SweepHost::vornaPhaser), b(SweepHost::vornaPhaser);
    for (Host* h : {&a, &b}) {
        h->instance().control(Port::sync) = SweepHost::freeRun;
        h->instance().control(Port::rate) = 0.5f;
        h->instance().activate();
    }
    play(a, 24000);
    play(b, 24000);
    const Picture first = picture(a);
    EXPECT_EQ(first, picture(b));
    play(a, 12000);
    EXPECT_NE(picture(a), first) << "a quarter cycle on, the notches have moved";
    play(b, 4 * 48000); // two whole cycles on: where a was first
    EXPECT_EQ(picture(b), first);
}

// Bypassed, Vorna phaser draws the response it would have, every pixel dimmed:
// the picture of an instance that is on, at the same position, darker by the
// same factor everywhere.
TEST(InlineDisplay, BypassDimsThePhasersPicture)
{
    Host on(SweepHost::vornaPhaser), off(SweepHost::vornaPhaser);
    off.phaserControl(PhaserPorts::enable) = 0.0f;
    for (Host* h : {&on, &off}) {
        h->phaserControl(PhaserPorts::phase) = 90.0f;
        h->instance().activate();
        play(*h, 10000);
    }
    const Picture bright = picture(on), dim = picture(off);
    ASSERT_EQ(bright.pixels.size(), dim.pixels.size());
    uint64_t brighter = 0;
    for (size_t i = 0; i < bright.pixels.size(); ++i) {
        ASSERT_EQ(dim.pixels[i] >> 24, bright.pixels[i] >> 24);
        for (int shift = 0; shift < 24; shift += 8) {
            const uint32_t b = (bright.pixels[i] >> shift) & 0xff,
                           d = (dim.pixels[i] >> shift) & 0xff;
            ASSERT_EQ(d, b * 90 / 256) << "pixel " << i;
            brighter += b > d;
        }
    }
    EXPECT_GT(brighter, bright.pixels.size()) << "most of the picture is darker";
}

// Vorna sweep's dot runs along its wave: two positions, two pictures; the
// shape changes the wave.
TEST(InlineDisplay, TheSweepsDotRunsAndTheShapeChangesTheWave)
{
    for (const SweepHost::Plugin plugin : {SweepHost::audioPlugin, SweepHost::cvPlugin}) {
        SCOPED_TRACE(DisplayHost::nameOf(plugin));
        Host h(plugin);
        h.instance().control(Port::shape) = 2.0f;
        h.instance().activate();
        play(h, 12000);
        const Picture first = picture(h);
        play(h, 12000);
        const Picture second = picture(h);
        EXPECT_NE(first, second);
        h.instance().control(Port::shape) = 3.0f;
        play(h, 64);
        EXPECT_NE(picture(h), second);
    }
}

// queue_draw: while the sweep moves, about 30 times a second of audio and
// never more, whatever the block length; once it holds still (the transport
// stopped), no more, until a control changes the picture. A host that offers
// no queue_draw, or a careless entry for it, is survived.
TEST(InlineDisplay, RedrawsAreAskedForAtMost30TimesASecondAndOnlyOnChange)
{
    for (const SweepHost::Plugin plugin : DisplayHost::plugins) {
        for (const uint32_t block : {1u, 64u, 1000u, 4096u}) {
            SCOPED_TRACE(std::string(DisplayHost::nameOf(plugin)) + ", blocks of " +
                         std::to_string(block));
            Host h(plugin, rate, 4096);
            h.instance().activate();
            const uint64_t seconds = block == 1 ? 1 : 10;
            play(h, seconds * uint64_t(rate), block);
            const uint64_t moving = h.redraws.count.load();
            EXPECT_LE(moving, 30 * seconds + 1);
            // The first block at or past a 30th of a second since the last.
            const uint64_t interval = uint64_t(rate / 30.0);
            const double perSecond = rate / double((interval + block - 1) / block * block);
            EXPECT_GE(double(moving), 0.95 * perSecond * double(seconds));

            SweepHost::Position stopped = SweepHost::rolling(0.0, rate);
            stopped.speed = 0.0f;
            h.instance().addPosition(0, stopped);
            play(h, 4096, 4096);
            const uint64_t held = h.redraws.count.load();
            play(h, 2 * uint64_t(rate), block);
            EXPECT_EQ(h.redraws.count.load(), held) << "the picture holds still";
            h.instance().control(Port::shape) = 1.0f;
            if (plugin == SweepHost::vornaPhaser)
                h.phaserControl(PhaserPorts::mix) = 80.0f;
            play(h, uint64_t(rate), block);
            EXPECT_EQ(h.redraws.count.load(), held + 1) << "one change, one redraw";
        }
    }
    const LV2_Feature noUri{nullptr, nullptr};
    DisplayHost::Redraws redraws;
    const LV2_Feature noData{DisplayHost::queueDrawUri, nullptr};
    DisplayHost::QueueDraw noFunction{&redraws, nullptr};
    const LV2_Feature noCall{DisplayHost::queueDrawUri, &noFunction};
    for (const SweepHost::Plugin plugin : DisplayHost::plugins) {
        for (const LV2_Feature* careless : {&noUri, &noData, &noCall}) {
            SCOPED_TRACE(DisplayHost::nameOf(plugin));
            Host h(plugin, rate, 512, careless);
            h.instance().activate();
            play(h, 48000);
            EXPECT_NE(h.render(100, 50), nullptr);
        }
        Host none(plugin, rate, 512, nullptr, false);
        none.instance().activate();
        play(none, 48000);
        EXPECT_NE(none.render(100, 50), nullptr);
    }
}

// run with the display's state to publish and queue_draw to call, renders
// in between on the host's GUI thread: run allocates, releases and locks
// nothing (render may allocate: it is no audio call).
TEST(InlineDisplay, RunPublishesAndAsksForRedrawsWithoutAllocatingOrLocking)
{
    for (const SweepHost::Plugin plugin : DisplayHost::plugins) {
        SCOPED_TRACE(DisplayHost::nameOf(plugin));
        Host h(plugin, rate, 512);
        h.instance().activate();
        h.render(160, 90);
        RtGuard::Counts counts;
        for (int b = 0; b < 400; ++b) {
            h.instance().control(Port::shape) = float(b / 50 % 4);
            RtGuard::guarded(counts,
                             [&] { h.instance().plugin()->run(h.instance().handle(), 512); });
            if (b % 20 == 0)
                h.render(b % 40 == 0 ? 160 : 200, 90);
        }
        EXPECT_GE(h.redraws.count.load(), 90u); // one in four blocks of 512
        if (RtGuard::seesAllocations()) {
            EXPECT_EQ(counts.allocations, 0);
            EXPECT_EQ(counts.releases, 0);
        }
        EXPECT_EQ(counts.locks, 0);
    }
}

// Values no control should hold, in every control the picture reads: a
// picture all the same, as the defaults or the range's end, opaque.
TEST(InlineDisplay, ControlsOutsideTheirRangesDrawAPicture)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (const float value : {nan, inf, -inf, 1e30f, -1e30f, 1e-40f}) {
        SCOPED_TRACE(value);
        for (const SweepHost::Plugin plugin : DisplayHost::plugins) {
            Host h(plugin);
            for (uint32_t p = Port::shape; p <= Port::depth; ++p)
                h.instance().control(p) = value;
            if (plugin == SweepHost::vornaPhaser)
                for (uint32_t p = PhaserPorts::enable; p <= PhaserPorts::phase; ++p)
                    h.phaserControl(p) = value;
            h.instance().activate();
            play(h, 4096);
            const Picture p = picture(h, 120, 120);
            for (const uint32_t pixel : p.pixels)
                ASSERT_EQ(pixel >> 24, 0xffu);
        }
    }
}

// render on a GUI thread that unmasked floating-point exceptions, or rounds
// otherwise: no trap, the same pixels as in round to nearest, and the
// thread's mode as it was.
TEST(InlineDisplay, RenderUnderTrapsAndEveryRoundingModeDrawsTheSamePixels)
{
    for (const SweepHost::Plugin plugin : DisplayHost::plugins) {
        SCOPED_TRACE(DisplayHost::nameOf(plugin));
        Host h(plugin);
        h.instance().control(Port::centre) = 37.0f;
        h.instance().control(Port::depth) = 61.0f;
        h.instance().activate();
        play(h, 7777);
        const Picture nearest = picture(h, 211, 160);
        if (HostTraps::delivered()) {
            EXPECT_EXIT(
                {
                    const HostTraps::Unmasked traps;
                    for (const uint32_t w : {1u, 7u, 211u, 4096u})
                        h.render(w, 160);
                    std::_Exit(h.render(211, 160) != nullptr ? 0 : 1);
                },
                testing::ExitedWithCode(0), "");
        }
        if (!FpControl::known || !FpControl::inForce())
            continue;
        for (const FpControl::Rounding& r : FpControl::directedRoundings) {
            SCOPED_TRACE(r.name);
            const uint64_t saved = FpControl::read();
            const uint64_t mode = FpControl::withRounding(saved, r.bits);
            FpControl::write(mode);
            const DisplayHost::ImageSurface* s = h.render(211, 160);
            const uint64_t after = FpControl::mode();
            FpControl::write(saved);
            EXPECT_EQ(after, mode & ~FpControl::flagBits);
            ASSERT_NE(s, nullptr);
            EXPECT_EQ(DisplayHost::copy(*s), nearest);
        }
    }
}

} // namespace
