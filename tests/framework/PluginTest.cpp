// SPDX-FileCopyrightText: 2026 Oren Valdis
// SPDX-License-Identifier: ISC

#include "framework/Plugin.hpp"
#include "framework/PluginInternal.hpp"
#include "tests/framework/TestPlugin.hpp"
#include "tests/support/AllocHook.hpp"
#include "tests/support/StderrLines.hpp"

#include "tests/support/CreationValues.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <vector>

using namespace Framework;
using Lines = std::vector<std::string>;

namespace {

// Tests the plugin base class: what its constructor reports, the records it leaves in PluginData,
// default port names, the zero test for sample rates, and heap balance. Most tests that need an
// adapter first adjust TestFactory::config, then build a PluginAdapter and read its data; the
// TestPlugin behind it logs calls in TestFactory::calls. Both are globals that outlive a test, so
// SetUp resets them each time and a test must change the config after that but before it builds
// the adapter. The memory tests skip the adapter and construct TestPlugin directly.
class PluginBase : public WithCreationValues
{
protected:
    void SetUp() override
    {
        TestFactory::config = TestFactory::Config();
        TestFactory::calls.clear();
    }
};

} // namespace

TEST_F(PluginBase, ConstructorChecksReportAndNeverStopConstruction)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        uint32_t bufferSize;
        double sampleRate;
        uint32_t programs, states;
        Lines expected;
    };
    // Rates are judged by magnitude against double's epsilon, about 2.2e-16: 1e-17 is reported as
    // zero, 1e-15 and -48000 are not. NaN is reported too. The last case breaks all four checks
    // and fixes the order of their reports.
    const Case cases[] = {
        {512, 48000.0, 0, 0, {}},
        {0, 0.0, 0, 0, {"bufferSize != 0", "isNotZero(sampleRate)"}},
        {512, 1e-17, 0, 0, {"isNotZero(sampleRate)"}},
        {512, 1e-15, 0, 0, {}},
        {512, -48000.0, 0, 0, {}},
        {512, nan, 0, 0, {"isNotZero(sampleRate)"}},
        {512, 48000.0, 1, 0, {"programCount == 0"}},
        {512, 48000.0, 0, 2, {"stateCount == 0"}},
        {0,
         0.0,
         3,
         4,
         {"bufferSize != 0", "isNotZero(sampleRate)", "programCount == 0", "stateCount == 0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.bufferSize) + " " + std::to_string(c.sampleRate) + " " +
                     std::to_string(c.programs) + " " + std::to_string(c.states));
        // These values and the config must be in place before the adapter is built, because
        // construction is what reads them.
        nextBufferSize = c.bufferSize;
        nextSampleRate = c.sampleRate;
        TestFactory::config.parameterCount = 6;
        TestFactory::config.programCount = c.programs;
        TestFactory::config.stateCount = c.states;
        std::unique_ptr<PluginAdapter> adapter;
        // The adapter is created inside the capture, where its constructor's reports are
        // collected, but is owned outside so that its data can be inspected afterwards.
        const Lines lines = StderrLines::capture(
            "framework/Plugin.cpp", [&] { adapter.reset(new PluginAdapter(nullptr, nullptr)); });
        EXPECT_EQ(lines, c.expected);

        // Complete whatever was reported.
        const PluginData* data = adapter->getData();
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(data->bufferSize, c.bufferSize);
        // NaN never equals itself, so EXPECT_EQ would fail even when the rate was stored
        // correctly.
        if (std::isnan(c.sampleRate))
            EXPECT_TRUE(std::isnan(data->sampleRate));
        else
            EXPECT_EQ(data->sampleRate, c.sampleRate);
        // Parameters are numbered after the audio ports: three inputs and two outputs put the
        // first parameter at 5.
        EXPECT_EQ(data->parameterOffset, 5u);
        EXPECT_EQ(data->parameterCount, 6u);
        EXPECT_NE(data->audioPorts, nullptr);
        EXPECT_NE(data->parameters, nullptr);
    }
}

TEST_F(PluginBase, FreshRecordsHoldTheirDefaults)
{
    // The test plugin leaves ports unnamed and only marks hints in initParameter, so
    // the records read through the adapter are what the base constructor made.
    TestFactory::config.parameterCount = 6;
    PluginAdapter adapter(nullptr, nullptr);
    const PluginData& data = *adapter.getData();
    EXPECT_FALSE(data.isProcessing);
    EXPECT_EQ(data.parameterOffset, 5u);
    for (uint32_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const AudioPort& port = data.audioPorts[i];
        EXPECT_EQ(port.hints, 0u);
        EXPECT_TRUE(port.name.isEmpty());
        EXPECT_TRUE(port.symbol.isEmpty());
    }
    // A fatal check, because the loop below indexes six records and would run past a shorter
    // array.
    ASSERT_EQ(data.parameterCount, 6u);
    for (uint32_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        const Parameter& p = data.parameters[i];
        EXPECT_EQ(p.hints, i + 1); // the test plugin's mark, nothing else touched
        for (const String* text : {&p.name, &p.shortName, &p.symbol, &p.unit, &p.description})
            EXPECT_TRUE(text->isEmpty());
        EXPECT_EQ(p.ranges.def, 0.0f);
        EXPECT_EQ(p.ranges.min, 0.0f);
        EXPECT_EQ(p.ranges.max, 1.0f);
        EXPECT_EQ(p.enumValues.count, 0u);
        EXPECT_FALSE(p.enumValues.restrictedMode);
        EXPECT_EQ(p.enumValues.values, nullptr);
        EXPECT_EQ(p.designation, designationNone);
    }
}

TEST_F(PluginBase, NoParametersLeavesTheArrayNull)
{
    TestFactory::config.parameterCount = 0;
    PluginAdapter adapter(nullptr, nullptr);
    EXPECT_EQ(adapter.getData()->parameterCount, 0u);
    // A count of zero goes with a null pointer, so code that walks the parameters must go by the
    // count and not touch the array first.
    EXPECT_EQ(adapter.getData()->parameters, nullptr);
    EXPECT_EQ(TestFactory::calls.size(), 5u); // ports only
}

TEST_F(PluginBase, DefaultPortNames)
{
    struct Case
    {
        bool input;
        uint32_t index;
        uint32_t hints;
        const char* name;
        const char* symbol;
    };
    // Indices count from 0 and names from 1, so index 9 becomes "Audio Input 10". The CV hint
    // changes the wording even when combined with the sidechain hint; the sidechain hint alone
    // leaves it as audio.
    const Case cases[] = {
        {true, 0, 0, "Audio Input 1", "audio_in_1"},
        {true, 2, 0, "Audio Input 3", "audio_in_3"},
        {false, 0, 0, "Audio Output 1", "audio_out_1"},
        {false, 0, audioHintCV, "CV Output 1", "cv_out_1"},
        {true, 1, audioHintCV | audioHintSidechain, "CV Input 2", "cv_in_2"},
        {true, 9, audioHintSidechain, "Audio Input 10", "audio_in_10"},
    };
    TestPlugin plugin(0, 0, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AudioPort port;
        port.hints = c.hints;
        for (int round = 0; round < 2; ++round) { // naming again gives the same texts
            // The qualified call bypasses TestPlugin's override, which would log the call and,
            // with baseNamesPorts false, leave the port unnamed.
            plugin.Plugin::initAudioPort(c.input, c.index, port);
            EXPECT_STREQ(port.name.buffer(), c.name);
            EXPECT_STREQ(port.symbol.buffer(), c.symbol);
        }
        EXPECT_EQ(port.hints, c.hints);
    }
}

TEST_F(PluginBase, AdapterHasTheBaseNameEveryPort)
{
    TestFactory::config.baseNamesPorts = true;
    PluginAdapter adapter(nullptr, nullptr);
    const char* expected[][2] = {{"Audio Input 1", "audio_in_1"},
                                 {"Audio Input 2", "audio_in_2"},
                                 {"Audio Input 3", "audio_in_3"},
                                 {"Audio Output 1", "audio_out_1"},
                                 {"Audio Output 2", "audio_out_2"}};
    for (uint32_t i = 0; i < 5; ++i) {
        // The flat array holds the inputs first and then the outputs, so i = 4 asks for output 1
        // and must yield audioPorts[4].
        const AudioPort& port = adapter.getAudioPort(i < 3, i < 3 ? i : i - 3);
        // Comparing addresses shows that the adapter hands out the stored record itself, not a
        // copy.
        EXPECT_EQ(&port, &adapter.getData()->audioPorts[i]);
        EXPECT_STREQ(port.name.buffer(), expected[i][0]);
        EXPECT_STREQ(port.symbol.buffer(), expected[i][1]);
    }
}

TEST_F(PluginBase, IsNotZeroAtMachineEpsilon)
{
    struct Case
    {
        double value;
        bool expected;
    };
    // The threshold is inclusive: epsilon itself counts as not zero, while a value a hair below it
    // counts as zero. The sign makes no difference.
    const Case cases[] = {
        {0.0, false},
        {-0.0, false},
        {1e-17, false},
        {2.2204460492503126e-16, false},
        {2.220446049250313e-16, true},
        {-2.220446049250313e-16, true},
        {1e-15, true},
        {std::numeric_limits<double>::quiet_NaN(), false},
        {std::numeric_limits<double>::infinity(), true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isNotZero(c.value), c.expected) << c.value;
}

TEST_F(PluginBase, EnumerationValuesReleaseTheirLabels)
{
    AllocHook::start();
    {
        ParameterEnumerationValues values;
        values.count = 2;
        values.restrictedMode = true;
        // The record takes over this array and deletes it in its destructor. The inner scope ends
        // before stop(), so those releases are counted.
        values.values = new ParameterEnumerationValue[2];
        values.values[0].label = "Off";
        values.values[1].label = "On";
    }
    const AllocHook::Counts counts = AllocHook::stop();
    // One block for the array and one for each of the two labels.
    EXPECT_EQ(counts.allocations, 3);
    EXPECT_EQ(counts.releases, 3);
}

TEST_F(PluginBase, DestroyingAnUndescribedPluginReleasesNoText)
{
    AllocHook::start();
    // No init function has run, so the texts in the port and parameter records own no blocks. A
    // default text that allocated would raise both counts.
    delete new TestPlugin(6, 0, 0);
    const AllocHook::Counts counts = AllocHook::stop();
    // The object, its private data, the port array and the parameter array.
    EXPECT_EQ(counts.allocations, 4);
    EXPECT_EQ(counts.releases, 4);
}

TEST_F(PluginBase, OutOfMemoryDuringConstructionLeaksNothing)
{
    // Reserved before tracking starts, so that growth of the log's own storage can neither be
    // counted nor fail.
    TestFactory::calls.reserve(64);
    bool built = false;
    int failures = 0;
    // Each round lets that many allocations succeed and fails all later ones. With the four blocks
    // counted in the previous test, rounds 0 to 3 throw and round 4 builds. The limit of 100 ends
    // the loop if construction never succeeds.
    for (long succeeding = 0; !built && succeeding < 100; ++succeeding) {
        SCOPED_TRACE(succeeding);
        bool threw = false;
        AllocHook::start(succeeding);
        try {
            delete new TestPlugin(6, 0, 0);
            built = true;
        } catch (const std::bad_alloc&) {
            threw = true;
            ++failures;
        }
        // Tracking stops before the checks, since the assertions may allocate themselves.
        const AllocHook::Counts counts = AllocHook::stop();
        EXPECT_TRUE(built || threw);
        // A constructor that throws halfway must give back the blocks it already had: with two
        // granted, two must be released.
        EXPECT_EQ(counts.allocations, counts.releases);
    }
    EXPECT_TRUE(built);
    // Without this the test would pass even if the hook never made an allocation fail.
    EXPECT_GT(failures, 0);
}
