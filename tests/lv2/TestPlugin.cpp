#include "tests/lv2/TestPlugin.hpp"

#include "framework/PluginInternal.hpp"

#include <cstring>

TestPluginSpec testSpec;
TestPluginLog testLog;

void resetTestPlugin()
{
    testSpec = TestPluginSpec();
    TestParameter first;
    first.symbol = "first";
    first.value = 0.5f;
    TestParameter second;
    second.symbol = "second";
    second.value = 0.25f;
    testSpec.parameters = {first, second};
    testLog = TestPluginLog();
}

namespace {

class TestPlugin : public Framework::Plugin
{
public:
    TestPlugin() : Plugin(static_cast<uint32_t>(testSpec.parameters.size()), 0, 0), fSpec(testSpec)
    {
        for (const TestParameter& parameter : fSpec.parameters)
            fValues.push_back(parameter.value);
    }
    ~TestPlugin() override { ++testLog.destroyed; }

    const char* getName() const override { return "Test plugin"; }
    const char* getLabel() const override { return "test-plugin"; }
    const char* getDescription() const override { return fSpec.description.c_str(); }
    const char* getMaker() const override { return "Test maker"; }
    const char* getHomePage() const override { return fSpec.homePage.c_str(); }
    const char* getLicense() const override { return fSpec.license.c_str(); }
    uint32_t getVersion() const override { return fSpec.version; }
    int64_t getUniqueId() const override { return 1; }

    void initAudioPort(bool input, uint32_t index, Framework::AudioPort& port) override
    {
        port.hints = fSpec.audioHints[input ? index : 3 + index];
        Plugin::initAudioPort(input, index, port);
    }

    void initParameter(uint32_t index, Framework::Parameter& parameter) override
    {
        const TestParameter& spec = fSpec.parameters[index];
        parameter.hints = spec.hints;
        parameter.name = spec.name.c_str();
        parameter.shortName = spec.shortName.c_str();
        parameter.symbol = spec.symbol.c_str();
        parameter.unit = spec.unit.c_str();
        parameter.description = spec.description.c_str();
        parameter.ranges.def = spec.value;
        parameter.ranges.min = spec.min;
        parameter.ranges.max = spec.max;
        parameter.designation = spec.designation;

        if (!spec.enumValues.empty()) {
            parameter.enumValues.count = static_cast<uint8_t>(spec.enumValues.size());
            parameter.enumValues.restrictedMode = spec.restricted;
            parameter.enumValues.values =
                new Framework::ParameterEnumerationValue[spec.enumValues.size()];
            for (size_t i = 0; i < spec.enumValues.size(); ++i) {
                parameter.enumValues.values[i].value = spec.enumValues[i].first;
                parameter.enumValues.values[i].label = spec.enumValues[i].second.c_str();
            }
        }
    }

    float getParameterValue(uint32_t index) const override { return fValues[index]; }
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
            if (inputs[channel] != nullptr && outputs[channel] != nullptr)
                std::memcpy(outputs[channel], inputs[channel], frames * sizeof(float));
        }
    }

private:
    const TestPluginSpec fSpec;
    std::vector<float> fValues;
};

} // namespace

namespace Framework {

Plugin* createPlugin()
{
    if (testSpec.returnNull)
        return nullptr;
    return new TestPlugin();
}

} // namespace Framework
