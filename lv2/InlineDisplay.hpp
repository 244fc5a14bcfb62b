// SPDX-FileCopyrightText: 2026 Oren Valdis
// SPDX-License-Identifier: ISC

// Ardour's inline display (Mixbus's too) for the plugins that draw one: our
// own declarations of its interface, whose header hosts do not install, and
// the part every such plugin shares: the host's queue_draw, the words run
// hands render, and the picture render returns. The pictures themselves are
// display/'s, which knows nothing of LV2.
//
// The host calls render from its GUI thread while run goes on: run publishes
// what the picture shows through VornaDisplay::SharedWords and asks for a
// redraw at most 30 times a second of audio; render reads the words, draws
// into a canvas that it re-creates only when the size changes, and returns it.
#pragma once

#include "display/Canvas.hpp"
#include "display/Pictures.hpp"
#include "display/Shared.hpp"
#include "dsp/simd/FloatingPointMode.hpp"

#include "lv2/core/lv2.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

namespace InlineDisplay {

inline constexpr char interfaceUri[] = "http://harrisonconsoles.com/lv2/inlinedisplay#interface";
inline constexpr char queueDrawUri[] = "http://harrisonconsoles.com/lv2/inlinedisplay#queue_draw";

// What render returns: ARGB32 pixels (Cairo's layout), `stride` bytes a row.
struct Surface
{
    unsigned char* data;
    int width;
    int height;
    int stride;
};

// The host's feature: queue_draw(handle) asks for a later render.
struct QueueDraw
{
    void* handle;
    void (*queue_draw)(void* handle);
};

// The plugin's extension data.
struct Interface
{
    Surface* (*render)(LV2_Handle instance, uint32_t w, uint32_t max_h);
};

// The host's queue_draw among its features, null when it offers none that
// can be called. Instantiation class, no allocation.
inline const QueueDraw* findQueueDraw(const LV2_Feature* const* features) noexcept
{
    for (const LV2_Feature* const* f = features; f != nullptr && *f != nullptr; ++f) {
        if ((*f)->URI == nullptr || std::strcmp((*f)->URI, queueDrawUri) != 0)
            continue;
        const auto* q = static_cast<const QueueDraw*>((*f)->data);
        return q != nullptr && q->queue_draw != nullptr ? q : nullptr;
    }
    return nullptr;
}

// One plugin instance's display, of N words of state.
template <size_t N> class Display
{
public:
    using Words = typename VornaDisplay::SharedWords<N>::Words;

    // Instantiation class. `initial`: what the picture shows before the first block.
    Display(double sampleRate, const LV2_Feature* const* features, const Words& initial) noexcept
        : fQueue(findQueueDraw(features)), fPacer(sampleRate)
    {
        fShared.publish(initial);
    }

    // After each block: the words the picture is drawn from now. Audio class,
    // no allocation, no locks.
    void afterBlock(const Words& words, uint32_t frames) noexcept
    {
        const bool changed = !fPublishedOnce || words != fLast;
        if (changed) {
            fShared.publish(words);
            fLast = words;
            fPublishedOnce = true;
        }
        if (fPacer.due(frames, changed) && fQueue != nullptr)
            fQueue->queue_draw(fQueue->handle);
    }

    // The host's render: a picture `aspect` times as high as wide, drawn by
    // draw(canvas, words). Not a host audio call; allocates when the size
    // changes. Null when there is nothing to draw on or no memory.
    template <typename Draw>
    Surface* render(uint32_t w, uint32_t maxH, double aspect, Draw&& draw) noexcept
    {
        // Whatever mode the host's GUI thread is in: no traps, round to nearest.
        const VornaSimd::ScopedFloatingPointMode<VornaSimd::Denormals::kept> noTraps;
        int width, height;
        if (!VornaDisplay::pictureSize(w, maxH, aspect, width, height))
            return nullptr;
        try {
            if (!fCanvas || fCanvas->width() != width || fCanvas->height() != height) {
                fCanvas.reset();
                fCanvas = std::make_unique<VornaDisplay::Canvas>(width, height);
            }
            draw(*fCanvas, fShared.read());
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
        fSurface = {reinterpret_cast<unsigned char*>(fCanvas->data()), width, height,
                    int(width * sizeof(uint32_t))};
        return &fSurface;
    }

private:
    const QueueDraw* const fQueue;
    VornaDisplay::RedrawPacer fPacer;
    VornaDisplay::SharedWords<N> fShared;
    Words fLast{};
    bool fPublishedOnce = false;
    std::unique_ptr<VornaDisplay::Canvas> fCanvas;
    Surface fSurface{};
};

// Float and word, bit for bit.
inline uint32_t bitsOf(float value) noexcept
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}
inline float floatOf(uint32_t bits) noexcept
{
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

} // namespace InlineDisplay
