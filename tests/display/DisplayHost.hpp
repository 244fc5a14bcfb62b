// SPDX-FileCopyrightText: 2026 Oren Valdis
// SPDX-License-Identifier: ISC

// Ardour's side of the inline display, for the tests: the interface as its
// public header lays it out (declared here again, apart from the plugins'
// own declarations, so that a layout the two disagree on fails), a
// queue_draw that counts, and the plugins that draw one, hosted by the sweep
// host (tests/support/SweepHost.hpp) with the feature offered.
#pragma once

#include "tests/support/PhaserPorts.hpp"
#include "tests/support/SweepHost.hpp"

#include "lv2/core/lv2.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace DisplayHost {

constexpr char interfaceUri[] = "http://harrisonconsoles.com/lv2/inlinedisplay#interface";
constexpr char queueDrawUri[] = "http://harrisonconsoles.com/lv2/inlinedisplay#queue_draw";

struct ImageSurface
{
    unsigned char* data;
    int width;
    int height;
    int stride;
};
struct QueueDraw
{
    void* handle;
    void (*queue_draw)(void* handle);
};
struct Interface
{
    ImageSurface* (*render)(LV2_Handle instance, uint32_t w, uint32_t max_h);
};

// The host's queue_draw: counts the requests, from whichever thread.
struct Redraws
{
    std::atomic<uint64_t> count{0};
    QueueDraw data{this, [](void* h) {
                       static_cast<Redraws*>(h)->count.fetch_add(1, std::memory_order_relaxed);
                   }};
    LV2_Feature feature{queueDrawUri, &data};
};

// A rendered picture, copied out of the plugin's surface, row by row.
struct Picture
{
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    bool operator==(const Picture& o) const
    {
        return width == o.width && height == o.height && pixels == o.pixels;
    }
    bool operator!=(const Picture& o) const { return !(*this == o); }
    uint32_t at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

inline Picture copy(const ImageSurface& s)
{
    Picture p;
    p.width = s.width;
    p.height = s.height;
    p.pixels.resize(size_t(s.width) * size_t(s.height));
    for (int y = 0; y < s.height; ++y)
        std::memcpy(&p.pixels[size_t(y) * size_t(s.width)], s.data + size_t(y) * size_t(s.stride),
                    size_t(s.width) * sizeof(uint32_t));
    return p;
}

// The plugins that draw one, by the sweep host's numbers.
constexpr SweepHost::Plugin plugins[] = {SweepHost::audioPlugin, SweepHost::cvPlugin,
                                         SweepHost::vornaPhaser};

inline const char* nameOf(SweepHost::Plugin plugin)
{
    return plugin == SweepHost::vornaPhaser ? "Vorna phaser"
           : plugin == SweepHost::cvPlugin  ? "Vorna sweep CV"
                                            : "Vorna sweep";
}

// An instance with the host's queue_draw (or `feature` instead, null for
// none), and its display interface as Ardour asks for it.
class Host
{
public:
    explicit Host(SweepHost::Plugin plugin, double rate = 48000.0, uint32_t maxFrames = 4096,
                  const LV2_Feature* feature = nullptr, bool offer = true)
        : fInstance(std::make_unique<SweepHost::Instance>(rate, maxFrames, 4096, true, plugin,
                                                          feature != nullptr ? feature
                                                          : offer            ? &redraws.feature
                                                                             : nullptr))
    {
        fInterface =
            static_cast<const Interface*>(fInstance->plugin()->extension_data(interfaceUri));
    }

    Redraws redraws;
    SweepHost::Instance& instance() { return *fInstance; }
    const Interface* interface() const { return fInterface; }

    // The host's call, from whichever thread the test calls it.
    ImageSurface* render(uint32_t w, uint32_t maxH)
    {
        return fInterface->render(fInstance->handle(), w, maxH);
    }
    // Vorna phaser's controls, by PhaserPorts' index from enable on.
    float& phaserControl(uint32_t port) { return fInstance->phaserControl(port); }

private:
    // Declared after redraws: the plugin keeps the feature's address.
    std::unique_ptr<SweepHost::Instance> fInstance;
    const Interface* fInterface = nullptr;
};

} // namespace DisplayHost
