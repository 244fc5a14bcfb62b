// SPDX-FileCopyrightText: 2026 Oren Valdis
// SPDX-License-Identifier: ISC

// A small plugin that records every call the adapter makes, and the switch that
// decides what this test executable's Framework::createPlugin() returns.
#pragma once

#include "framework/Plugin.hpp"
#include "framework/PluginInternal.hpp"

#include <string>
#include <vector>

namespace TestFactory {

struct Config
{
    bool yieldNothing = false;
    uint32_t parameterCount = 3;
    uint32_t programCount = 0;
    uint32_t stateCount = 0;
    // Let the base class name the ports instead of only recording the call.
    bool baseNamesPorts = false;
};

// What the next createPlugin() builds; reset by each fixture.
extern Config config;
// Every call into a TestPlugin, in order, e.g. "initAudioPort in 0", "run 64".
extern std::vector<std::string> calls;
// Lets run() record the adapter's processing flag.
extern const Framework::PluginAdapter* observedAdapter;

} // namespace TestFactory

class TestPlugin : public Framework::Plugin
{
public:
    TestPlugin(uint32_t parameterCount, uint32_t programCount, uint32_t stateCount)
        : Plugin(parameterCount, programCount, stateCount)
    {
    }

    const char* getLabel() const override { return "test"; }
    const char* getMaker() const override { return "maker"; }
    const char* getLicense() const override { return "license"; }
    uint32_t getVersion() const override { return 0x010203; }
    int64_t getUniqueId() const override { return 42; }

    void initAudioPort(bool input, uint32_t index, Framework::AudioPort& port) override;
    void initParameter(uint32_t index, Framework::Parameter& parameter) override;
    float getParameterValue(uint32_t index) const override;
    void setParameterValue(uint32_t index, float value) override;
    void activate() override;
    void deactivate() override;
    void run(const float** inputs, float** outputs, uint32_t frames) override;
    void bufferSizeChanged(uint32_t newBufferSize) override;
    void sampleRateChanged(double newSampleRate) override;
};
