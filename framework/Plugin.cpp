// SPDX-FileCopyrightText: 2026 Oren Valdis
// SPDX-License-Identifier: ISC

#include "framework/Plugin.hpp"

#include "framework/Diagnostics.hpp"
#include "framework/PluginInternal.hpp"

#include <cmath>
#include <new>

namespace Framework {

VORNA_CONSTINIT thread_local uint32_t nextBufferSize = 0;
VORNA_CONSTINIT thread_local double nextSampleRate = 0.0;

const String fallbackString;
const AudioPort fallbackAudioPort;
const ParameterRanges fallbackRanges;
const ParameterEnumerationValues fallbackEnumValues;

bool isNotZero(double value) noexcept
{
    return std::fabs(value) >= 2.220446049250313e-16;
}

ParameterEnumerationValues::~ParameterEnumerationValues() noexcept
{
    count = 0;
    restrictedMode = false;
    delete[] values;
    values = nullptr;
}

void Parameter::designateBypass() noexcept
{
    designation = designationBypass;
    hints = hintAutomatable | hintBoolean | hintInteger;
    name = "Bypass";
    shortName = "Bypass";
    symbol = "host_bypass";
    unit = "";
    ranges.def = 0.0f;
    ranges.min = 0.0f;
    ranges.max = 1.0f;
    midiCC = 0;
}

// Instantiation class or not a host call (the generator); allocates the private data and its two
// arrays, and lets std::bad_alloc through after releasing whatever was already built.
Plugin::Plugin(uint32_t parameterCount, uint32_t programCount, uint32_t stateCount)
    : fPrivateData(new PluginData)
{
    PluginData& data = *fPrivateData;
    data.bufferSize = nextBufferSize;
    data.sampleRate = nextSampleRate;

    const uint32_t bufferSize = data.bufferSize;
    const double sampleRate = data.sampleRate;
    SAFE_CHECK(bufferSize != 0);
    SAFE_CHECK(isNotZero(sampleRate));

    data.parameterOffset += audioInputCount + audioOutputCount;

    try {
        data.audioPorts = new AudioPort[audioInputCount + audioOutputCount];
        if (parameterCount > 0) {
            data.parameterCount = parameterCount;
            data.parameters = new Parameter[parameterCount];
        }
    } catch (...) {
        delete[] data.audioPorts;
        delete fPrivateData;
        throw;
    }

    SAFE_CHECK(programCount == 0);
    SAFE_CHECK(stateCount == 0);
}

// Instantiation class or not a host call (the generator); frees, never allocates.
Plugin::~Plugin()
{
    if (fPrivateData == nullptr)
        return;
    delete[] fPrivateData->audioPorts;
    fPrivateData->audioPorts = nullptr;
    delete[] fPrivateData->parameters;
    fPrivateData->parameters = nullptr;
    delete fPrivateData;
}

// The defaults below run in whatever class the adapter's caller is in; none allocates
// except initAudioPort, which is called only while the plugin is being described.
const char* Plugin::getName() const
{
    return PluginInfo::name;
}

const char* Plugin::getDescription() const
{
    return "";
}

const char* Plugin::getHomePage() const
{
    return "";
}

void Plugin::initAudioPort(bool input, uint32_t index, AudioPort& port)
{
    const String number(index + 1);
    if ((port.hints & audioHintCV) != 0) {
        port.name = input ? "CV Input " : "CV Output ";
        port.symbol = input ? "cv_in_" : "cv_out_";
    } else {
        port.name = input ? "Audio Input " : "Audio Output ";
        port.symbol = input ? "audio_in_" : "audio_out_";
    }
    port.name += number;
    port.symbol += number;
}

void Plugin::activate() {}

void Plugin::deactivate() {}

void Plugin::bufferSizeChanged(uint32_t) {}

void Plugin::sampleRateChanged(double) {}

double Plugin::getSampleRate() const noexcept
{
    return fPrivateData->sampleRate;
}

} // namespace Framework
