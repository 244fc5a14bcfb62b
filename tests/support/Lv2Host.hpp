// SPDX-FileCopyrightText: 2026 Oren Valdis
// SPDX-License-Identifier: ISC

// A small LV2 host for the real-time tests and the soak benchmark: loads the
// module with dlopen, offers the two required features and keeps every port
// connected to buffers it owns. Everything the module is asked goes through
// lv2_descriptor, the descriptor and the options interface.
#pragma once

#include "tests/support/Module.hpp"
#include "tests/support/PhaserPorts.hpp"
#include "tests/support/Signals.hpp"
#include "tests/support/UridMap.hpp"

#include "lv2/atom/atom.h"
#include "lv2/buf-size/buf-size.h"
#include "lv2/core/lv2.h"
#include "lv2/options/options.h"
#include "lv2/parameters/parameters.h"
#include "lv2/urid/urid.h"

#if __has_include(<valgrind/memcheck.h>)
#include <valgrind/memcheck.h>
#endif
#ifndef VALGRIND_CHECK_MEM_IS_DEFINED
#define VALGRIND_CHECK_MEM_IS_DEFINED(addr, len) ((void)(addr), (void)(len))
#endif

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace Lv2Host {

using namespace PhaserPorts;

#if defined(VORNA_MODULE_PATH)
// Not a host call, allocates: the phaser of the module at VORNA_MODULE_PATH;
// aborts when it is missing, since nothing else could be tested then.
inline const LV2_Descriptor* descriptor()
{
    static const LV2_Descriptor* const desc =
        Support::Module::atOrAbort(VORNA_MODULE_PATH).descriptor(0);
    return desc;
}
#else
// Linked with the module's own objects: the same entry point, in this process.
inline const LV2_Descriptor* descriptor()
{
    return lv2_descriptor(0);
}
#endif

using UridMap = Support::UridMap;

// One plugin instance with its own buffers of maxFrames samples per port.
class Instance
{
public:
    // Instantiation class, allocates.
    Instance(double sampleRate, uint32_t maxFrames) : fMaxFrames(maxFrames)
    {
        for (auto& b : fAudio)
            b.assign(maxFrames, 0.0f);
        fBlockLength = int32_t(maxFrames);
        fOptions[0] = {LV2_OPTIONS_INSTANCE,
                       0,
                       fMap.map(LV2_BUF_SIZE__nominalBlockLength),
                       sizeof(int32_t),
                       fMap.map(LV2_ATOM__Int),
                       &fBlockLength};
        fOptions[1] = {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr};
        const LV2_Feature optionsFeature{LV2_OPTIONS__options, fOptions};
        const LV2_Feature* features[] = {&optionsFeature, fMap.feature(), nullptr};
        fHandle = descriptor()->instantiate(descriptor(), sampleRate, "", features);
        if (fHandle == nullptr)
            std::abort();
        // Host defaults: effect on, the plugin's own default values elsewhere.
        std::memcpy(fControls, hostDefaults.value, sizeof fControls);
        connectAll();
    }
    ~Instance() { descriptor()->cleanup(fHandle); }
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    // Audio class, no allocation.
    void connectAll()
    {
        for (uint32_t p = 0; p < 5; ++p)
            connect(p, fAudio[p].data());
        for (uint32_t i = 0; i < controlCount; ++i)
            connect(enable + i, &fControls[i]);
    }
    // Audio class, no allocation: output buffers become the input buffers.
    void connectInPlace()
    {
        connect(outLeft, fAudio[inLeft].data());
        connect(outRight, fAudio[inRight].data());
    }
    // Audio class, no allocation.
    void connect(uint32_t port, void* where)
    {
        if (port == outLeft || port == outRight)
            fOutputs[port - outLeft] = static_cast<float*>(where);
        descriptor()->connect_port(fHandle, port, where);
    }

    void activate() { descriptor()->activate(fHandle); }
    void deactivate() { descriptor()->deactivate(fHandle); }
    // Audio class, no allocation. Under valgrind every output sample must be
    // defined after the block (a no-op otherwise).
    void run(uint32_t frames)
    {
        descriptor()->run(fHandle, frames);
        for (float* out : fOutputs)
            if (out != nullptr)
                VALGRIND_CHECK_MEM_IS_DEFINED(out, frames * sizeof(float));
    }

    float& control(uint32_t port) { return fControls[port - enable]; }
    float* buffer(uint32_t port) { return fAudio[port].data(); }
    uint32_t maxFrames() const { return fMaxFrames; }
    LV2_Handle handle() const { return fHandle; }
    UridMap& uridMap() { return fMap; }

private:
    UridMap fMap;
    uint32_t fMaxFrames;
    int32_t fBlockLength;
    LV2_Options_Option fOptions[2];
    LV2_Handle fHandle = nullptr;
    std::vector<float> fAudio[5];
    float* fOutputs[2] = {nullptr, nullptr};
    float fControls[controlCount];
};

using Signals::Noise;

} // namespace Lv2Host
