// SPDX-FileCopyrightText: 2026 Oren Valdis
// SPDX-License-Identifier: ISC

#include "framework/Diagnostics.hpp"
#include "framework/PluginInternal.hpp"

#include <cmath>

namespace Framework {

// Instantiation class, or not a host call (the description generator); allocates
// (plugin, records, texts) and lets std::bad_alloc through with nothing leaked.
PluginAdapter::PluginAdapter(void* hostContext, void* hostCallback)
    : fPlugin(createPlugin()), fData(fPlugin != nullptr ? fPlugin->fPrivateData : nullptr),
      fIsActive(false)
{
    if (!SAFE_CHECK(fPlugin != nullptr))
        return;
    if (!SAFE_CHECK(fData != nullptr))
        return;

    try {
        for (uint32_t i = 0; i < audioInputCount; ++i)
            fPlugin->initAudioPort(true, i, fData->audioPorts[i]);
        for (uint32_t i = 0; i < audioOutputCount; ++i)
            fPlugin->initAudioPort(false, i, fData->audioPorts[audioInputCount + i]);
        for (uint32_t i = 0; i < fData->parameterCount; ++i)
            fPlugin->initParameter(i, fData->parameters[i]);
    } catch (...) {
        // The destructor does not run for a constructor that throws.
        delete fPlugin;
        throw;
    }

    fData->hostContext = hostContext;
    fData->hostCallback = hostCallback;
}

// Instantiation class, or not a host call (the generator); frees, never allocates.
// Does not deactivate.
PluginAdapter::~PluginAdapter()
{
    delete fPlugin;
}

// Identity accessors: discovery or instantiation class, or not a host call (the
// generator); no allocation.
const char* PluginAdapter::getName() const noexcept
{
    return SAFE_CHECK(fPlugin != nullptr) ? fPlugin->getName() : "";
}

const char* PluginAdapter::getDescription() const noexcept
{
    return SAFE_CHECK(fPlugin != nullptr) ? fPlugin->getDescription() : "";
}

const char* PluginAdapter::getMaker() const noexcept
{
    return SAFE_CHECK(fPlugin != nullptr) ? fPlugin->getMaker() : "";
}

const char* PluginAdapter::getHomePage() const noexcept
{
    return SAFE_CHECK(fPlugin != nullptr) ? fPlugin->getHomePage() : "";
}

const char* PluginAdapter::getLicense() const noexcept
{
    return SAFE_CHECK(fPlugin != nullptr) ? fPlugin->getLicense() : "";
}

uint32_t PluginAdapter::getVersion() const noexcept
{
    return SAFE_CHECK(fPlugin != nullptr) ? fPlugin->getVersion() : 0;
}

// Record accessors: any class, audio included; no allocation.
const AudioPort& PluginAdapter::getAudioPort(bool input, uint32_t index) const noexcept
{
    if (!SAFE_CHECK(fData != nullptr))
        return fallbackAudioPort;
    // Callers stay within their direction; anything beyond it gets the fallback.
    const uint32_t count = input ? audioInputCount : audioOutputCount;
    if (index >= count)
        return fallbackAudioPort;
    return fData->audioPorts[input ? index : audioInputCount + index];
}

uint32_t PluginAdapter::getParameterCount() const noexcept
{
    return SAFE_CHECK(fData != nullptr) ? fData->parameterCount : 0;
}

// clang-format off
#define VORNA_CHECK_PARAMETER_INDEX() SAFE_CHECK(fData != nullptr && index < fData->parameterCount)
// clang-format on

uint32_t PluginAdapter::getParameterHints(uint32_t index) const noexcept
{
    return VORNA_CHECK_PARAMETER_INDEX() ? fData->parameters[index].hints : 0;
}

ParameterDesignation PluginAdapter::getParameterDesignation(uint32_t index) const noexcept
{
    return VORNA_CHECK_PARAMETER_INDEX() ? fData->parameters[index].designation : designationNone;
}

const String& PluginAdapter::getParameterName(uint32_t index) const noexcept
{
    return VORNA_CHECK_PARAMETER_INDEX() ? fData->parameters[index].name : fallbackString;
}

const String& PluginAdapter::getParameterShortName(uint32_t index) const noexcept
{
    return VORNA_CHECK_PARAMETER_INDEX() ? fData->parameters[index].shortName : fallbackString;
}

const String& PluginAdapter::getParameterSymbol(uint32_t index) const noexcept
{
    return VORNA_CHECK_PARAMETER_INDEX() ? fData->parameters[index].symbol : fallbackString;
}

const String& PluginAdapter::getParameterUnit(uint32_t index) const noexcept
{
    return VORNA_CHECK_PARAMETER_INDEX() ? fData->parameters[index].unit : fallbackString;
}

const String& PluginAdapter::getParameterDescription(uint32_t index) const noexcept
{
    return VORNA_CHECK_PARAMETER_INDEX() ? fData->parameters[index].description : fallbackString;
}

const ParameterEnumerationValues&
PluginAdapter::getParameterEnumValues(uint32_t index) const noexcept
{
    return VORNA_CHECK_PARAMETER_INDEX() ? fData->parameters[index].enumValues : fallbackEnumValues;
}

const ParameterRanges& PluginAdapter::getParameterRanges(uint32_t index) const noexcept
{
    return VORNA_CHECK_PARAMETER_INDEX() ? fData->parameters[index].ranges : fallbackRanges;
}

// Audio class (the run cycle) or not a host call (the generator); no allocation.
float PluginAdapter::getParameterValue(uint32_t index) const noexcept
{
    if (!SAFE_CHECK(fPlugin != nullptr))
        return 0.0f;
    if (!VORNA_CHECK_PARAMETER_INDEX())
        return 0.0f;
    return fPlugin->getParameterValue(index);
}

// Audio class, just before run; no allocation.
void PluginAdapter::setParameterValue(uint32_t index, float value) noexcept
{
    if (!SAFE_CHECK(fPlugin != nullptr))
        return;
    if (!VORNA_CHECK_PARAMETER_INDEX())
        return;
    fPlugin->setParameterValue(index, value);
}

// Instantiation class; no allocation.
void PluginAdapter::activate() noexcept
{
    if (!SAFE_CHECK(fPlugin != nullptr))
        return;
    // clang-format off
    if (!SAFE_CHECK(! fIsActive))
        return;
    // clang-format on
    fIsActive = true;
    fPlugin->activate();
}

// Instantiation class; no allocation.
void PluginAdapter::deactivate() noexcept
{
    if (!SAFE_CHECK(fPlugin != nullptr))
        return;
    if (!SAFE_CHECK(fIsActive))
        return;
    fIsActive = false;
    fPlugin->deactivate();
}

// Audio class; no allocation, no locks.
void PluginAdapter::run(const float** inputs, float** outputs, uint32_t frames) noexcept
{
    if (!SAFE_CHECK(fData != nullptr))
        return;
    if (!SAFE_CHECK(fPlugin != nullptr))
        return;

    if (!fIsActive) {
        // A host that never activated still has the plugin see activate() before its first block.
        fIsActive = true;
        fPlugin->activate();
    }

    fData->isProcessing = true;
    fPlugin->run(inputs, outputs, frames);
    fData->isProcessing = false;
}

// Options interface, never during run; no allocation. A changed size reaches the plugin.
void PluginAdapter::setBufferSize(uint32_t bufferSize) noexcept
{
    if (!SAFE_CHECK(fData != nullptr))
        return;
    if (!SAFE_CHECK(fPlugin != nullptr))
        return;
    SAFE_CHECK(bufferSize >= 2);

    if (fData->bufferSize == bufferSize)
        return;
    fData->bufferSize = bufferSize;
    fPlugin->bufferSizeChanged(bufferSize);
}

// Options interface, never during run; no allocation. A changed rate reaches the
// plugin, so the engine's rate-dependent constants follow the host.
void PluginAdapter::setSampleRate(double sampleRate) noexcept
{
    if (!SAFE_CHECK(fData != nullptr))
        return;
    if (!SAFE_CHECK(fPlugin != nullptr))
        return;
    SAFE_CHECK(sampleRate > 0.0);

    // No plugin can work at such a rate; taking it would only restart the plugin
    // on every such call. The plugin keeps the rate it has.
    if (!(sampleRate > 0.0 && std::isfinite(sampleRate)))
        return;
    if (std::fabs(fData->sampleRate - sampleRate) < 2.220446049250313e-16)
        return;
    fData->sampleRate = sampleRate;
    fPlugin->sampleRateChanged(sampleRate);
}

} // namespace Framework
