// SPDX-FileCopyrightText: 2026 Oren Valdis
// SPDX-License-Identifier: ISC

#include "tests/framework/TestPlugin.hpp"

namespace TestFactory {

// Records the port, parameter and processing calls made on a TestPlugin as text in one shared log,
// so tests can compare their order and arguments as strings. createPlugin() reads the config at
// the moment it is called, and initAudioPort() reads it again later, so it must be set before an
// adapter is built and stay put while ports are initialised.
Config config;
std::vector<std::string> calls;
const Framework::PluginAdapter* observedAdapter = nullptr;

} // namespace TestFactory

using TestFactory::calls;

Framework::Plugin* Framework::createPlugin()
{
    const TestFactory::Config& c = TestFactory::config;
    if (c.yieldNothing)
        return nullptr;
    return new TestPlugin(c.parameterCount, c.programCount, c.stateCount);
}

void TestPlugin::initAudioPort(bool input, uint32_t index, Framework::AudioPort& port)
{
    calls.push_back(std::string("initAudioPort ") + (input ? "in " : "out ") +
                    std::to_string(index));
    // Without this option the port keeps the defaults from its constructor, which lets tests
    // inspect untouched records.
    if (TestFactory::config.baseNamesPorts)
        Plugin::initAudioPort(input, index, port);
}

void TestPlugin::initParameter(uint32_t index, Framework::Parameter& parameter)
{
    calls.push_back("initParameter " + std::to_string(index));
    // Leaves a mark so tests can tell which record was passed for which index.
    parameter.hints = index + 1;
}

float TestPlugin::getParameterValue(uint32_t index) const
{
    calls.push_back("getParameterValue " + std::to_string(index));
    // Gives each index its own value, so a mixed-up index shows: parameter 2 reads as 12.
    return 10.0f + static_cast<float>(index);
}

void TestPlugin::setParameterValue(uint32_t index, float value)
{
    // The cast drops the fraction, so 2.75 is logged as 2.
    calls.push_back("setParameterValue " + std::to_string(index) + " " +
                    std::to_string(static_cast<int>(value)));
}

void TestPlugin::activate()
{
    calls.push_back("activate");
}

void TestPlugin::deactivate()
{
    calls.push_back("deactivate");
}

void TestPlugin::run(const float**, float**, uint32_t frames)
{
    const Framework::PluginAdapter* adapter = TestFactory::observedAdapter;
    // With no adapter observed, the entry is just "run 64". An observed adapter must still be
    // alive here.
    const bool processing = adapter != nullptr && adapter->getData()->isProcessing;
    calls.push_back("run " + std::to_string(frames) + (processing ? " processing" : ""));
}

void TestPlugin::bufferSizeChanged(uint32_t newBufferSize)
{
    calls.push_back("bufferSizeChanged " + std::to_string(newBufferSize));
}

void TestPlugin::sampleRateChanged(double newSampleRate)
{
    // std::to_string writes six decimals, so 48000 is logged as "sampleRateChanged 48000.000000".
    calls.push_back("sampleRateChanged " + std::to_string(newSampleRate));
}
