// SPDX-FileCopyrightText: 2026 Oren Valdis
// SPDX-License-Identifier: ISC

// The URID map of every host in the tests, fuzzers and benchmarks: a fixed table
// of copies, so that no lookup, of a known URI or a new one, ever allocates and
// a host stays out of the allocation counts. A fuzzer can make it unhelpful.
#pragma once

#include "lv2/core/lv2.h"
#include "lv2/urid/urid.h"

#include <cstdint>
#include <cstring>

namespace Support {

class UridMap
{
public:
    // What the map answers: a distinct URID per URI as a good host does, 0 for
    // every URI, or one URID for all of them (so that keys and types collide).
    enum class Mode : uint8_t
    {
        distinct,
        allZero,
        allSame,
    };
    static constexpr uint32_t modeCount = 3;

    // More than any plugin here or among the benchmarks' peers maps.
    static constexpr uint32_t capacity = 256;
    static constexpr size_t longestUri = 191;

    UridMap() noexcept = default;
    // The LV2 structures point back at this map.
    UridMap(const UridMap&) = delete;
    UridMap& operator=(const UridMap&) = delete;

    // Any class, no allocation. 0 for no URI, a full table or a URI too long to keep.
    LV2_URID urid(const char* uri) noexcept
    {
        if (fMode == Mode::allZero || uri == nullptr)
            return 0;
        if (fMode == Mode::allSame)
            return fSameId;
        for (uint32_t i = 0; i < fCount; ++i)
            if (std::strcmp(fUris[i], uri) == 0)
                return i + 1;
        const size_t length = std::strlen(uri);
        if (fCount == capacity || length > longestUri)
            return 0;
        std::memcpy(fUris[fCount], uri, length + 1);
        return ++fCount;
    }
    LV2_URID map(const char* uri) noexcept { return urid(uri); }

    // Back to a fresh map: no URI mapped, distinct answers.
    void reset() noexcept
    {
        fCount = 0;
        fCalls = 0;
        fMode = Mode::distinct;
        fSameId = 1;
    }
    void setMode(Mode mode, LV2_URID sameId = 1) noexcept
    {
        fMode = mode;
        fSameId = sameId;
    }

    // The map as the plugins get it.
    LV2_URID_Map* lv2() noexcept { return &fMap; }
    const LV2_Feature* feature() const noexcept { return &fFeature; }
    // How often the plugins called the map.
    unsigned calls() const noexcept { return fCalls; }

    // The plain function behind lv2(), for hosts that build their own LV2_URID_Map.
    static LV2_URID mapFunction(LV2_URID_Map_Handle handle, const char* uri)
    {
        UridMap* const self = static_cast<UridMap*>(handle);
        ++self->fCalls;
        return self->urid(uri);
    }

private:
    char fUris[capacity][longestUri + 1];
    uint32_t fCount = 0;
    unsigned fCalls = 0;
    Mode fMode = Mode::distinct;
    LV2_URID fSameId = 1;
    LV2_URID_Map fMap{this, mapFunction};
    LV2_Feature fFeature{LV2_URID__map, &fMap};
};

} // namespace Support
