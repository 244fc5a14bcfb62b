// SPDX-FileCopyrightText: 2026 Oren Valdis
// SPDX-License-Identifier: ISC

// A plugin's private data and the adapter that owns a plugin and guards every
// call into it. Only the LV2 binding and the description generator use these.
#pragma once

#include "framework/Plugin.hpp"

namespace Framework {

struct PluginData
{
    bool isProcessing = false;
    AudioPort* audioPorts = nullptr; // audioInputCount inputs, then the outputs
    uint32_t parameterCount = 0;
    uint32_t parameterOffset = 0;
    Parameter* parameters = nullptr;
    void* hostContext = nullptr;
    void* hostCallback = nullptr;
    uint32_t bufferSize = 0;
    double sampleRate = 0.0;
};

class PluginAdapter
{
public:
    // Creates the plugin through createPlugin() and has it describe its ports and
    // parameters. Set nextBufferSize and nextSampleRate first, on this thread.
    PluginAdapter(void* hostContext, void* hostCallback);
    ~PluginAdapter();
    PluginAdapter(const PluginAdapter&) = delete;
    PluginAdapter& operator=(const PluginAdapter&) = delete;

    const char* getName() const noexcept;
    const char* getDescription() const noexcept;
    const char* getMaker() const noexcept;
    const char* getHomePage() const noexcept;
    const char* getLicense() const noexcept;
    uint32_t getVersion() const noexcept;

    const AudioPort& getAudioPort(bool input, uint32_t index) const noexcept;

    uint32_t getParameterCount() const noexcept;
    uint32_t getParameterHints(uint32_t index) const noexcept;
    ParameterDesignation getParameterDesignation(uint32_t index) const noexcept;
    const String& getParameterName(uint32_t index) const noexcept;
    const String& getParameterShortName(uint32_t index) const noexcept;
    const String& getParameterSymbol(uint32_t index) const noexcept;
    const String& getParameterUnit(uint32_t index) const noexcept;
    const String& getParameterDescription(uint32_t index) const noexcept;
    const ParameterEnumerationValues& getParameterEnumValues(uint32_t index) const noexcept;
    const ParameterRanges& getParameterRanges(uint32_t index) const noexcept;
    float getParameterValue(uint32_t index) const noexcept;

    void setParameterValue(uint32_t index, float value) noexcept;
    void activate() noexcept;
    void deactivate() noexcept;
    void run(const float** inputs, float** outputs, uint32_t frames) noexcept;
    void setBufferSize(uint32_t size) noexcept;
    void setSampleRate(double rate) noexcept;

    // Read-only views for the binding and for tests; null/0/false when empty.
    const PluginData* getData() const noexcept { return fData; }
    bool isActive() const noexcept { return fIsActive; }

private:
    Plugin* const fPlugin;
    PluginData* const fData;
    bool fIsActive;
};

} // namespace Framework
