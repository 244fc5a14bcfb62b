// SPDX-FileCopyrightText: 2026 Oren Valdis
// SPDX-License-Identifier: ISC

// What the audio thread hands the display: a few 32-bit words, written by run
// after each block and read by render on the host's GUI thread, and when to
// ask the host for a redraw. Header only, for the plugins' modules.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace VornaDisplay {

// One writer, any readers, no locks: a sequence counter, odd while the words
// change (a seqlock). Every access is an atomic one, acquire and release, so
// the reader's words come before its second look at the counter and the
// writer's odd count before its words, without fences. The writer never
// waits; a reader that meets a write in progress tries again.
template <size_t N> class SharedWords
{
public:
    using Words = std::array<uint32_t, N>;

    // Audio class, no allocation, no locks.
    void publish(const Words& words) noexcept
    {
        const uint32_t s = fSequence.load(std::memory_order_relaxed);
        fSequence.store(s + 1, std::memory_order_relaxed);
        for (size_t i = 0; i < N; ++i)
            fWords[i].store(words[i], std::memory_order_release);
        fSequence.store(s + 2, std::memory_order_release);
    }

    // Any thread but the writer's.
    Words read() const noexcept
    {
        Words words;
        for (;;) {
            const uint32_t before = fSequence.load(std::memory_order_acquire);
            for (size_t i = 0; i < N; ++i)
                words[i] = fWords[i].load(std::memory_order_acquire);
            if ((before & 1u) == 0 && fSequence.load(std::memory_order_acquire) == before)
                return words;
        }
    }

private:
    std::atomic<uint32_t> fSequence{0};
    std::array<std::atomic<uint32_t>, N> fWords{};
};

// Redraws at most `perSecond` times a second of audio, counted in frames, and
// only after something visible changed: the first change at once, a change
// within the interval when the interval is over.
class RedrawPacer
{
public:
    static constexpr double perSecond = 30.0;

    // A sample rate the plugin accepted (at least 1 Hz). Any class.
    explicit RedrawPacer(double sampleRate) noexcept
        : fInterval(sampleRate < perSecond ? 1
                    : sampleRate > 1e12    ? uint64_t(1e12 / perSecond)
                                           : uint64_t(sampleRate / perSecond)),
          fSince(fInterval)
    {
    }

    // After a block of `frames`, in which what the picture shows changed or
    // not: whether to ask for a redraw now. Audio class, no allocation.
    bool due(uint32_t frames, bool changed) noexcept
    {
        fSince = fSince > fInterval ? fSince : fSince + frames;
        fPending = fPending || changed;
        if (!fPending || fSince < fInterval)
            return false;
        fPending = false;
        fSince = 0;
        return true;
    }

    uint64_t interval() const noexcept { return fInterval; }

private:
    const uint64_t fInterval;
    uint64_t fSince;
    bool fPending = false;
};

} // namespace VornaDisplay
