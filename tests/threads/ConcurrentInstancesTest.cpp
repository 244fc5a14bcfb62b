// SPDX-FileCopyrightText: 2026 Oren Valdis
// SPDX-License-Identifier: ISC

// Hosts that load a session or scan on several threads instantiate on several
// threads at once; LV2 allows it for different instances. Each instance, of the
// phaser, of Vorna sweep or of Vorna phaser, must then render exactly what an
// instance made alone at its rate renders. Built twice: against the built
// modules, where an instance that took another's rate or block length shows in
// its output or in what the module prints; and against copies of the modules built with
// ThreadSanitizer, which reports an unsynchronised access between two
// instantiations even where the timing hides it.

#include "tests/support/Lv2Host.hpp"
#include "tests/support/SweepHost.hpp"
#include "tests/support/TestHost.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace Port = Lv2Host;

constexpr double rates[] = {22050.0, 44100.0, 48000.0, 96000.0};
constexpr uint32_t rateCount = sizeof rates / sizeof rates[0];
// A nominal block length of its own per rate: a length taken from another
// instantiation shows too.
constexpr uint32_t blockLengths[rateCount] = {128, 256, 512, 1024};
constexpr uint32_t threadCount = 32;
constexpr uint32_t rounds = 10;

// Not a host call, allocates: one phaser block of noise and a sweep ramp,
// both channels of its output.
std::vector<float> renderPhaser(uint32_t r)
{
    const uint32_t frames = blockLengths[r];
    Lv2Host::Instance p(rates[r], frames);
    Signals::Noise noise(11);
    noise.fill(p.buffer(Port::inLeft), frames);
    noise.fill(p.buffer(Port::inRight), frames);
    for (uint32_t i = 0; i < frames; ++i)
        p.buffer(Port::inSweep)[i] = float(i) / float(frames);
    p.activate();
    p.run(frames);
    std::vector<float> out(p.buffer(Port::outLeft), p.buffer(Port::outLeft) + frames);
    out.insert(out.end(), p.buffer(Port::outRight), p.buffer(Port::outRight) + frames);
    return out;
}

// Not a host call, allocates: one Vorna sweep block, free running, whose
// positions depend on the rate.
std::vector<float> renderSweep(uint32_t r)
{
    SweepHost::Instance s(rates[r], blockLengths[r]);
    s.control(SweepHost::sync) = SweepHost::freeRun;
    s.control(SweepHost::rate) = 5.0f;
    s.activate();
    return s.render(blockLengths[r], blockLengths[r]);
}

// Not a host call, allocates: one Vorna phaser block, its sweep free running,
// both channels of its output.
std::vector<float> renderVorna(uint32_t r)
{
    const uint32_t frames = blockLengths[r];
    SweepHost::Instance v(rates[r], frames, 4096, true, SweepHost::vornaPhaser);
    v.control(SweepHost::sync) = SweepHost::freeRun;
    v.control(SweepHost::rate) = 5.0f;
    v.activate();
    std::vector<float> out = v.render(frames, frames);
    out.insert(out.end(), v.rightOutput(), v.rightOutput() + frames);
    return out;
}

bool same(const std::vector<float>& a, const std::vector<float>& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

TEST(ConcurrentInstances, RenderWhatInstancesMadeOneAtATimeRender)
{
    // Made one at a time first; this also loads the modules before any thread starts.
    std::vector<float> phaser[rateCount], sweep[rateCount], vorna[rateCount];
    for (uint32_t r = 0; r < rateCount; ++r) {
        phaser[r] = renderPhaser(r);
        sweep[r] = renderSweep(r);
        vorna[r] = renderVorna(r);
        for (uint32_t q = 0; q < r; ++q) {
            ASSERT_FALSE(same(phaser[q], phaser[r])) << "the rate must show in the phaser's block";
            ASSERT_FALSE(same(sweep[q], sweep[r])) << "the rate must show in the sweep's block";
            ASSERT_FALSE(same(vorna[q], vorna[r])) << "the rate must show in Vorna phaser's block";
        }
    }

    // Per thread: the instances that rendered something else.
    struct Wrong
    {
        uint32_t phaser = 0, sweep = 0, vorna = 0;
    };
    std::vector<Wrong> wrong(threadCount);
    std::atomic<uint32_t> waiting{threadCount};
    TestHost::Capture err(2);
    {
        std::vector<std::thread> threads;
        for (uint32_t t = 0; t < threadCount; ++t) {
            threads.emplace_back([&, t] {
                const uint32_t r = t % rateCount;
                // All at once, as far as the scheduler lets them.
                waiting.fetch_sub(1);
                while (waiting.load() != 0)
                    std::this_thread::yield();
                for (uint32_t round = 0; round < rounds; ++round) {
                    wrong[t].phaser += same(renderPhaser(r), phaser[r]) ? 0 : 1;
                    wrong[t].sweep += same(renderSweep(r), sweep[r]) ? 0 : 1;
                    wrong[t].vorna += same(renderVorna(r), vorna[r]) ? 0 : 1;
                }
            });
        }
        for (std::thread& thread : threads)
            thread.join();
    }
    const std::string printed = err.text();
    EXPECT_TRUE(printed.empty()) << printed;
    for (uint32_t t = 0; t < threadCount; ++t) {
        SCOPED_TRACE("thread " + std::to_string(t) + " at " + std::to_string(rates[t % rateCount]));
        EXPECT_EQ(wrong[t].phaser, 0u) << "of " << rounds << " phaser instances";
        EXPECT_EQ(wrong[t].sweep, 0u) << "of " << rounds << " Vorna sweep instances";
        EXPECT_EQ(wrong[t].vorna, 0u) << "of " << rounds << " Vorna phaser instances";
    }
}

} // namespace
