// SPDX-FileCopyrightText: 2026 Oren Valdis
// SPDX-License-Identifier: ISC

#include "plugin/PhaserPlugin.hpp"

#include "dsp/simd/FloatingPointMode.hpp"
#include "framework/Diagnostics.hpp"
#include "plugin/PhaserShared.hpp"
#include "plugin/PluginInfo.hpp"

#include <cstdint>
#include <cstring>

// Instantiation class or not a host call (the description generator); allocates.
// A failing allocation throws std::bad_alloc after the parts already built are
// released (the base by its destructor, the storage by new).
PhaserPlugin::PhaserPlugin()
    : Plugin(VornaPhaserDsp::NumActives, 0, 0), fDsp(), fFullyBypassed(false)
{
    fDsp.init(static_cast<float>(getSampleRate()));
}

// Instantiation class or not a host call (the generator); frees only.
PhaserPlugin::~PhaserPlugin() {}

// Identity: any class; no allocation.
const char* PhaserPlugin::getLabel() const
{
    return PluginInfo::label;
}

const char* PhaserPlugin::getDescription() const
{
    return PluginInfo::description;
}

const char* PhaserPlugin::getMaker() const
{
    return PluginInfo::maker;
}

const char* PhaserPlugin::getHomePage() const
{
    return PluginInfo::homePage;
}

const char* PhaserPlugin::getLicense() const
{
    return PluginInfo::licenseUrl;
}

uint32_t PhaserPlugin::getVersion() const
{
    return PluginInfo::version;
}

int64_t PhaserPlugin::getUniqueId() const
{
    return PluginInfo::uniqueId;
}

// Instantiation class or not a host call (the description generator), while the
// plugin is described; allocates the record's texts.
void PhaserPlugin::initParameter(uint32_t index, Framework::Parameter& parameter)
{
    initPhaserParameter(index, parameter);
}

// Audio class (the run cycle) or not a host call (the generator); no allocation.
float PhaserPlugin::getParameterValue(uint32_t index) const
{
    if (!SAFE_CHECK(index < VornaPhaserDsp::NumActives))
        return 0.0f;
    return fDsp.getParameter(index);
}

// Audio class, just before run; no allocation. Values go in as given.
void PhaserPlugin::setParameterValue(uint32_t index, float value)
{
    if (!SAFE_CHECK(index < VornaPhaserDsp::NumActives))
        return;
    fDsp.setParameter(index, value);
}

// Instantiation class, or audio class on implicit activation; no allocation. Activated with the
// bypass on, the plugin starts without a fade.
void PhaserPlugin::activate()
{
    fDsp.clear();
    fFullyBypassed = fDsp.getBypass() > 0.5f;
}

namespace {

bool overlap(const float* a, const float* b, uint32_t frames) noexcept
{
    // As integers: comparing pointers into different buffers is not defined in C++.
    const uintptr_t first = reinterpret_cast<uintptr_t>(a);
    const uintptr_t second = reinterpret_cast<uintptr_t>(b);
    const uintptr_t bytes = sizeof(float) * frames;
    return first < second + bytes && second < first + bytes;
}

// Hosts may give any port any buffer. Where an output lies on the other channel's
// input, both inputs are read before either output is written.
void copyInputToOutput(const float* const* inputs, float* const* outputs, uint32_t frames)
{
    const float* const inLeft = inputs[0];
    const float* const inRight = inputs[1];
    float* const outLeft = outputs[0];
    float* const outRight = outputs[1];

    if (overlap(outLeft, inRight, frames) || overlap(outRight, inLeft, frames)) {
        for (uint32_t i = 0; i < frames; ++i) {
            const float left = inLeft[i];
            const float right = inRight[i];
            outLeft[i] = left;
            outRight[i] = right;
        }
        return;
    }

    const size_t bytes = sizeof(float) * frames;
    if (outLeft != inLeft)
        std::memmove(outLeft, inLeft, bytes);
    if (outRight != inRight)
        std::memmove(outRight, inRight, bytes);
}

} // namespace

// Audio class; no allocation, no locks, no I/O.
void PhaserPlugin::run(const float** inputs, float** outputs, uint32_t frames)
{
    // A host may run before it has connected every audio port: nothing to process then.
    if (inputs[0] == nullptr || inputs[1] == nullptr || inputs[2] == nullptr ||
        outputs[0] == nullptr || outputs[1] == nullptr) {
        for (uint32_t channel = 0; channel < 2; ++channel)
            if (outputs[channel] != nullptr)
                std::memset(outputs[channel], 0, sizeof(float) * frames);
        return;
    }

    if (fDsp.getBypass() > 0.5f) {
        if (!fFullyBypassed) {
            // Keep running the engine until its own fade-out has died away.
            const double meter = fDsp.getBypassMeter();
            if (meter < 1e-4) {
                fFullyBypassed = true;
                fDsp.clear();
            }
        }
        if (fFullyBypassed) {
            copyInputToOutput(inputs, outputs, frames);
            return;
        }
    } else {
        fFullyBypassed = false;
    }

    const VornaSimd::ScopedFloatingPointMode<VornaSimd::Denormals::flushedToZero> flushToZero;
    fDsp.process(inputs[0], inputs[1], inputs[2], outputs[0], outputs[1],
                 static_cast<int32_t>(frames));
}

// Options interface (through the adapter), never during run; no allocation.
void PhaserPlugin::sampleRateChanged(double newSampleRate)
{
    fDsp.init(static_cast<float>(newSampleRate));
}

// Instantiation class or not a host call (the generator); allocates and lets
// std::bad_alloc through to the caller.
Framework::Plugin* Framework::createPlugin()
{
    return new PhaserPlugin();
}
