// SPDX-FileCopyrightText: 2026 Oren Valdis
// SPDX-License-Identifier: ISC

#include "tests/lv2/TestPlugin.hpp"

#include "framework/PluginInternal.hpp"

#include <cstring>

// Provides a plugin whose metadata and behavior tests choose through `testSetup` and observe
// through `testLog`. A test resets both, adjusts the setup and then lets the framework call
// `createPlugin`; the instance copies the setup at that moment, so later changes affect only the
// next one. The log is global and shared by all instances, and it can still be read after a plugin
// is gone.
TestPluginSetup testSetup;
TestPluginLog testLog;

// Returns both globals to a known state with two parameters, "first" at 0.5 and "second" at 0.25.
// Call it before creating the plugin, since an existing instance keeps its own copy of the setup.
void resetTestPlugin()
{
    testSetup = TestPluginSetup();
    TestParameter first;
    first.symbol = "first";
    first.value = 0.5f;
    TestParameter second;
    second.symbol = "second";
    second.value = 0.25f;
    testSetup.parameters = {first, second};
    testLog = TestPluginLog();
}

namespace {

class TestPlugin : public Framework::Plugin
{
public:
    // The base class is constructed before `fSetup` exists, so the parameter count has to come
    // from the global. Initial values go straight into `fValues` and do not appear in `setCalls`.
    TestPlugin()
        : Plugin(static_cast<uint32_t>(testSetup.parameters.size()), 0, 0), fSetup(testSetup)
    {
        for (const TestParameter& parameter : fSetup.parameters)
            fValues.push_back(parameter.value);
    }
    ~TestPlugin() override { ++testLog.destroyed; }

    const char* getName() const override { return "Test plugin"; }
    const char* getLabel() const override { return "test-plugin"; }
    const char* getDescription() const override { return fSetup.description.c_str(); }
    const char* getMaker() const override { return "Test maker"; }
    const char* getHomePage() const override { return fSetup.homePage.c_str(); }
    const char* getLicense() const override { return fSetup.license.c_str(); }
    uint32_t getVersion() const override { return fSetup.version; }
    int64_t getUniqueId() const override { return 1; }

    void initAudioPort(bool input, uint32_t index, Framework::AudioPort& port) override
    {
        // One array serves both directions: inputs start at 0 and outputs at 3, so output 1 reads
        // entry 4. The hints are in place before the base class fills in the port.
        port.hints = fSetup.audioHints[input ? index : 3 + index];
        Plugin::initAudioPort(input, index, port);
    }

    void initParameter(uint32_t index, Framework::Parameter& parameter) override
    {
        const TestParameter& wanted = fSetup.parameters[index];
        parameter.hints = wanted.hints;
        parameter.name = wanted.name.c_str();
        parameter.shortName = wanted.shortName.c_str();
        parameter.symbol = wanted.symbol.c_str();
        parameter.unit = wanted.unit.c_str();
        parameter.description = wanted.description.c_str();
        // The same value also started `fValues`, so the declared default and the current value
        // agree at first.
        parameter.ranges.def = wanted.value;
        parameter.ranges.min = wanted.min;
        parameter.ranges.max = wanted.max;
        parameter.designation = wanted.designation;

        if (!wanted.enumValues.empty()) {
            // The count is 8 bits wide, so a setup can list at most 255 values. An empty list
            // leaves the enumeration untouched.
            parameter.enumValues.count = static_cast<uint8_t>(wanted.enumValues.size());
            parameter.enumValues.restrictedMode = wanted.restricted;
            parameter.enumValues.values =
                new Framework::ParameterEnumerationValue[wanted.enumValues.size()];
            for (size_t i = 0; i < wanted.enumValues.size(); ++i) {
                parameter.enumValues.values[i].value = wanted.enumValues[i].first;
                parameter.enumValues.values[i].label = wanted.enumValues[i].second.c_str();
            }
        }
    }

    float getParameterValue(uint32_t index) const override { return fValues[index]; }
    // Set calls have a list of their own, so their order relative to `activate` and `run` is not
    // recorded.
    void setParameterValue(uint32_t index, float value) override
    {
        testLog.setCalls.emplace_back(index, value);
        fValues[index] = value;
    }

    void activate() override { testLog.calls.push_back("activate"); }
    void deactivate() override { testLog.calls.push_back("deactivate"); }

    void run(const float** inputs, float** outputs, uint32_t frames) override
    {
        testLog.calls.push_back("run " + std::to_string(frames));
        for (uint32_t channel = 0; channel < 2; ++channel) {
            // Copies the first two channels straight through. A null on either side skips that
            // channel and leaves its output as it was; the call is logged in any case, even with 0
            // frames.
            if (inputs[channel] != nullptr && outputs[channel] != nullptr)
                std::memcpy(outputs[channel], inputs[channel], frames * sizeof(float));
        }
    }

private:
    // Holds the strings whose `c_str()` pointers the getters return, so those stay valid for the
    // life of the plugin.
    const TestPluginSetup fSetup;
    std::vector<float> fValues;
};

} // namespace

namespace Framework {

Plugin* createPlugin()
{
    // Lets a test see how the framework handles a failed creation; nothing is constructed or
    // logged then.
    if (testSetup.returnNull)
        return nullptr;
    return new TestPlugin();
}

} // namespace Framework
