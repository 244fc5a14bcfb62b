// SPDX-FileCopyrightText: 2026 Oren Valdis
// SPDX-License-Identifier: ISC

#include "framework/PluginInternal.hpp"
#include "tests/framework/TestPlugin.hpp"
#include "tests/support/AllocHook.hpp"
#include "tests/support/StderrLines.hpp"

#include "tests/support/CreationValues.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <vector>

using namespace Framework;
using Lines = std::vector<std::string>;

namespace {

// Drives a PluginAdapter built around the test plugin and compares three things after an action:
// the failed checks it reported on stderr, the calls that reached the plugin, and the value
// returned or stored. The plugin side is steered and observed through static TestFactory state,
// which the fixture resets before each test. Building an adapter already logs calls, so tests that
// care about later ones clear the log first. The tables of cases mostly run in order on one
// adapter, so a row can depend on the state left by the row before it.
const char adapterSource[] = "framework/PluginAdapter.cpp";
// Expected reports are compared as whole strings with the text of the failed condition, spacing
// included, so rewording a condition in the adapter means updating it here too.
const char pluginCheck[] = "fPlugin != nullptr";
const char dataCheck[] = "fData != nullptr";
// One condition covers two failures: index 0 with no data at all, and index 3 when the data holds
// three parameters.
const char indexCheck[] = "fData != nullptr && index < fData->parameterCount";

// TestFactory's members are static and outlive a test, so settings such as yieldNothing would leak
// into the next one without this fixture.
class Adapter : public WithCreationValues
{
protected:
    void SetUp() override
    {
        TestFactory::config = TestFactory::Config();
        TestFactory::calls.clear();
        TestFactory::observedAdapter = nullptr;
    }
    // The observed adapter is a local of the test body and is already destroyed here, so the
    // pointer must not outlive the test.
    void TearDown() override { TestFactory::observedAdapter = nullptr; }

    // Runs the action and returns what it reported. Results other than reports have to leave the
    // action through captured references, as the fallback flags below do.
    template <typename Action> static Lines checks(Action&& action)
    {
        return StderrLines::capture(adapterSource, std::forward<Action>(action));
    }
};

// One adapter call, with a predicate that is true when the result is the fallback. Calls that
// return nothing visible just return true, which leaves the report as the thing tested.
struct Operation
{
    const char* name;
    std::function<bool(PluginAdapter&)> yieldsFallback;
};

} // namespace

TEST_F(Adapter, ConstructionDescribesPortsThenParametersAndStoresTheHost)
{
    // Two separate locals give two distinct addresses, so swapping host and callback would be
    // noticed.
    int host = 0;
    int callback = 0;
    const Lines lines = checks([&] {
        PluginAdapter adapter(&host, &callback);
        EXPECT_EQ(adapter.getData()->hostContext, &host);
        EXPECT_EQ(adapter.getData()->hostCallback, &callback);
        EXPECT_FALSE(adapter.isActive());
        // Each record got the call for its own index.
        for (uint32_t i = 0; i < 3; ++i)
            EXPECT_EQ(adapter.getParameterHints(i), i + 1);
    });
    EXPECT_EQ(lines, Lines());
    // The log is read after the adapter is gone, so this also shows that destruction adds no
    // entry. Three inputs and two outputs come before the three parameters.
    EXPECT_EQ(TestFactory::calls,
              (Lines{"initAudioPort in 0", "initAudioPort in 1", "initAudioPort in 2",
                     "initAudioPort out 0", "initAudioPort out 1", "initParameter 0",
                     "initParameter 1", "initParameter 2"}));
}

TEST_F(Adapter, WithoutAPluginEveryOperationReportsAndFallsBack)
{
    // Has to be set before the adapter is built, because the plugin is requested during
    // construction.
    TestFactory::config.yieldNothing = true;
    std::unique_ptr<PluginAdapter> adapter;
    // Construction reports the missing plugin but still yields a usable object. Holding it by
    // pointer lets the end of the test destroy it inside a capture.
    EXPECT_EQ(checks([&] { adapter.reset(new PluginAdapter(nullptr, nullptr)); }),
              Lines{pluginCheck});
    EXPECT_EQ(adapter->getData(), nullptr);
    EXPECT_FALSE(adapter->isActive());

    float sample = 0.0f;
    const float* inputs[3] = {&sample, &sample, &sample};
    float* outputs[2] = {&sample, &sample};
    struct Case
    {
        Operation op;
        const char* check;
    };
    // The expected check shows which guard comes first. getParameterValue(0) fails on the plugin
    // before its index is considered, while the getters for stored parameter data fail on the
    // index condition.
    const Case cases[] = {
        {{"getName", [](PluginAdapter& a) { return std::string(a.getName()).empty(); }},
         pluginCheck},
        {{"getDescription", [](PluginAdapter& a) { return *a.getDescription() == 0; }},
         pluginCheck},
        {{"getMaker", [](PluginAdapter& a) { return *a.getMaker() == 0; }}, pluginCheck},
        {{"getHomePage", [](PluginAdapter& a) { return *a.getHomePage() == 0; }}, pluginCheck},
        {{"getLicense", [](PluginAdapter& a) { return *a.getLicense() == 0; }}, pluginCheck},
        {{"getVersion", [](PluginAdapter& a) { return a.getVersion() == 0; }}, pluginCheck},
        {{"getAudioPort",
          [](PluginAdapter& a) { return &a.getAudioPort(true, 0) == &fallbackAudioPort; }},
         dataCheck},
        {{"getParameterCount", [](PluginAdapter& a) { return a.getParameterCount() == 0; }},
         dataCheck},
        {{"getParameterHints", [](PluginAdapter& a) { return a.getParameterHints(0) == 0; }},
         indexCheck},
        {{"getParameterSymbol",
          [](PluginAdapter& a) { return &a.getParameterSymbol(0) == &fallbackString; }},
         indexCheck},
        {{"getParameterValue", [](PluginAdapter& a) { return a.getParameterValue(0) == 0.0f; }},
         pluginCheck},
        {{"setParameterValue",
          [](PluginAdapter& a) {
              a.setParameterValue(0, 1.0f);
              return true;
          }},
         pluginCheck},
        {{"activate",
          [](PluginAdapter& a) {
              a.activate();
              return !a.isActive();
          }},
         pluginCheck},
        {{"deactivate",
          [](PluginAdapter& a) {
              a.deactivate();
              return true;
          }},
         pluginCheck},
        {{"run",
          [&](PluginAdapter& a) {
              a.run(inputs, outputs, 1);
              return !a.isActive();
          }},
         dataCheck},
        {{"setBufferSize",
          [](PluginAdapter& a) {
              // A size of 1 would also fail the check for at least 2, so the single expected
              // report shows that the data is checked first.
              a.setBufferSize(1);
              return true;
          }},
         dataCheck},
        {{"setSampleRate",
          [](PluginAdapter& a) {
              // Likewise, 0.0 is not a valid rate, yet only the missing data is reported.
              a.setSampleRate(0.0);
              return true;
          }},
         dataCheck},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.op.name);
        bool fallback = false;
        // Comparing with a one-element list demands exactly one report per call, not merely that
        // the expected one appears.
        EXPECT_EQ(checks([&] { fallback = c.op.yieldsFallback(*adapter); }), Lines{c.check});
        EXPECT_TRUE(fallback);
    }
    // Destroying an empty adapter deletes nothing and reports nothing.
    EXPECT_EQ(checks([&] { adapter.reset(); }), Lines());
}

TEST_F(Adapter, OutOfRangeParameterIndexFallsBackWithoutCallingThePlugin)
{
    PluginAdapter adapter(nullptr, nullptr);
    // Drops the eight entries logged by construction, so the empty log expected after the loop
    // covers just the calls with a bad index.
    TestFactory::calls.clear();
    const uint32_t bad = 3; // the test plugin has three parameters
    const Operation cases[] = {
        {"getParameterHints", [&](PluginAdapter& a) { return a.getParameterHints(bad) == 0; }},
        {"getParameterDesignation",
         [&](PluginAdapter& a) { return a.getParameterDesignation(bad) == designationNone; }},
        {"getParameterName",
         [&](PluginAdapter& a) { return &a.getParameterName(bad) == &fallbackString; }},
        {"getParameterShortName",
         [&](PluginAdapter& a) { return &a.getParameterShortName(bad) == &fallbackString; }},
        {"getParameterSymbol",
         [&](PluginAdapter& a) { return &a.getParameterSymbol(bad) == &fallbackString; }},
        {"getParameterUnit",
         [&](PluginAdapter& a) { return &a.getParameterUnit(bad) == &fallbackString; }},
        {"getParameterDescription",
         [&](PluginAdapter& a) { return &a.getParameterDescription(bad) == &fallbackString; }},
        {"getParameterEnumValues",
         [&](PluginAdapter& a) { return &a.getParameterEnumValues(bad) == &fallbackEnumValues; }},
        {"getParameterRanges",
         [&](PluginAdapter& a) {
             // The address proves that the shared fallback came back; the values prove that no
             // earlier call altered it.
             const ParameterRanges& r = a.getParameterRanges(bad);
             return &r == &fallbackRanges && r.def == 0.0f && r.min == 0.0f && r.max == 1.0f;
         }},
        {"getParameterValue", [&](PluginAdapter& a) { return a.getParameterValue(bad) == 0.0f; }},
        {"getParameterValue(UINT32_MAX)",
         [&](PluginAdapter& a) { return a.getParameterValue(UINT32_MAX) == 0.0f; }},
        {"setParameterValue",
         [&](PluginAdapter& a) {
             a.setParameterValue(bad, 5.0f);
             return true;
         }},
    };
    for (const Operation& op : cases) {
        SCOPED_TRACE(op.name);
        bool fallback = false;
        EXPECT_EQ(checks([&] { fallback = op.yieldsFallback(adapter); }), Lines{indexCheck});
        EXPECT_TRUE(fallback);
    }
    EXPECT_EQ(TestFactory::calls, Lines());

    // In range, values go through to the plugin.
    EXPECT_EQ(adapter.getParameterValue(2), 12.0f);
    adapter.setParameterValue(1, 7.0f);
    EXPECT_EQ(TestFactory::calls, (Lines{"getParameterValue 2", "setParameterValue 1 7"}));
}

TEST_F(Adapter, ActivationStateAndImplicitActivation)
{
    PluginAdapter adapter(nullptr, nullptr);
    // Gives the test plugin access to the adapter while it is being called; the expected run
    // entries end in "processing".
    TestFactory::observedAdapter = &adapter;
    TestFactory::calls.clear();
    float sample = 0.0f;
    const float* inputs[3] = {&sample, &sample, &sample};
    float* outputs[2] = {&sample, &sample};

    struct Step
    {
        const char* name;
        std::function<void()> action;
        Lines reports;
        Lines pluginCalls;
        bool activeAfter;
    };
    // The order matters, since each step starts from the activity the previous one left. The first
    // run finds the adapter inactive and logs "activate" before "run 64 processing"; the next run,
    // with 0 frames, logs only itself.
    const Step steps[] = {
        {"deactivate while inactive", [&] { adapter.deactivate(); }, {"fIsActive"}, {}, false},
        {"first run activates",
         [&] { adapter.run(inputs, outputs, 64); },
         {},
         {"activate", "run 64 processing"},
         true},
        {"activate while active", [&] { adapter.activate(); }, {"! fIsActive"}, {}, true},
        {"run again", [&] { adapter.run(inputs, outputs, 0); }, {}, {"run 0 processing"}, true},
        {"deactivate", [&] { adapter.deactivate(); }, {}, {"deactivate"}, false},
        {"deactivate again", [&] { adapter.deactivate(); }, {"fIsActive"}, {}, false},
        {"activate", [&] { adapter.activate(); }, {}, {"activate"}, true},
        {"run after activate",
         [&] { adapter.run(inputs, outputs, 8); },
         {},
         {"run 8 processing"},
         true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        TestFactory::calls.clear();
        EXPECT_EQ(checks(step.action), step.reports);
        EXPECT_EQ(TestFactory::calls, step.pluginCalls);
        EXPECT_EQ(adapter.isActive(), step.activeAfter);
        // The processing flag must be down again after every step, including those that ran.
        EXPECT_FALSE(adapter.getData()->isProcessing);
    }
}

TEST_F(Adapter, BufferSizeIsStoredAndAChangeReachesThePlugin)
{
    PluginAdapter adapter(nullptr, nullptr);
    struct Case
    {
        uint32_t size;
        Lines reports;
        Lines pluginCalls;
    };
    // Reports depend on the value, plugin calls on a change. The first 1 is reported and passed
    // on; the second 1 is reported again but not passed on, because the stored size is already 1.
    const Case cases[] = {
        {512, {}, {}}, // unchanged
        {1, {"bufferSize >= 2"}, {"bufferSizeChanged 1"}},
        {1, {"bufferSize >= 2"}, {}},
        {0, {"bufferSize >= 2"}, {"bufferSizeChanged 0"}},
        {2, {}, {"bufferSizeChanged 2"}},
        {4096, {}, {"bufferSizeChanged 4096"}},
        {4096, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        TestFactory::calls.clear();
        EXPECT_EQ(checks([&] { adapter.setBufferSize(c.size); }), c.reports);
        // Holds for the reported sizes 0 and 1 as well: the check does not stop them from being
        // stored.
        EXPECT_EQ(adapter.getData()->bufferSize, c.size);
        EXPECT_EQ(TestFactory::calls, c.pluginCalls);
    }
}

TEST_F(Adapter, SampleRateIsStoredAndAChangeReachesThePlugin)
{
    // Set before construction so the adapter starts from it. Near 48000 neighbouring doubles lie
    // about 7e-12 apart, far more than 2^-52 (about 2.2e-16), so no such tiny change could be
    // expressed there.
    nextSampleRate = 1e-15; // small enough to tell a change below 2^-52 from a real one
    PluginAdapter adapter(nullptr, nullptr);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        double rate;
        // The rate held after the call, which stays at the previous one when the new rate is
        // refused: 0.0 after 96000 leaves 96000.
        double stored;
        Lines reports;
        bool reachesPlugin;
    };
    const Case cases[] = {
        {1e-15 + 1e-17, 1e-15, {}, false}, // closer than 2^-52: left as it was
        {44100.0, 44100.0, {}, true},
        {44100.0, 44100.0, {}, false},
        {96000.0, 96000.0, {}, true},
        // Rates that are not positive and finite are reported where the check
        // says so, and neither stored nor passed on.
        {0.0, 96000.0, {"sampleRate > 0.0"}, false},
        {-1.0, 96000.0, {"sampleRate > 0.0"}, false},
        {-inf, 96000.0, {"sampleRate > 0.0"}, false},
        {nan, 96000.0, {"sampleRate > 0.0"}, false},
        {nan, 96000.0, {"sampleRate > 0.0"}, false},
        {inf, 96000.0, {}, false},
        {48000.0, 48000.0, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        TestFactory::calls.clear();
        // NaN fails any comparison and is therefore reported, whereas positive infinity passes ">
        // 0.0" and is turned away silently.
        EXPECT_EQ(checks([&] { adapter.setSampleRate(c.rate); }), c.reports);
        EXPECT_EQ(adapter.getData()->sampleRate, c.stored);
        // std::to_string writes six decimals, so 44100 is expected as "sampleRateChanged
        // 44100.000000".
        const Lines expected =
            c.reachesPlugin ? Lines{"sampleRateChanged " + std::to_string(c.rate)} : Lines();
        EXPECT_EQ(TestFactory::calls, expected);
    }
}

TEST_F(Adapter, OutOfMemoryWhileBuildingLeaksNothing)
{
    // Room for the log is taken before counting starts. clear() keeps a vector's buffer, so one
    // allocated during a round would count as unreleased.
    TestFactory::calls.reserve(64);
    bool built = false;
    int failures = 0;
    // Each round lets one more allocation succeed than the last, moving the failure through
    // construction step by step until a build completes. The cap of 200 ends the loop if that does
    // not happen.
    for (long succeeding = 0; !built && succeeding < 200; ++succeeding) {
        SCOPED_TRACE(succeeding);
        bool threw = false;
        AllocHook::start(succeeding);
        try {
            // The test plugin's call log allocates too, so failures also come from
            // inside initAudioPort and initParameter, after the plugin exists.
            PluginAdapter adapter(nullptr, nullptr);
            // Reached only when the constructor did not throw. The adapter is destroyed at the end
            // of this block, so its releases still fall within the count.
            built = true;
        } catch (const std::bad_alloc&) {
            threw = true;
            ++failures;
        }
        // Frees the logged strings while releases are still counted; after stop() they would look
        // like leaks.
        TestFactory::calls.clear();
        const AllocHook::Counts counts = AllocHook::stop();
        EXPECT_TRUE(built || threw);
        EXPECT_EQ(counts.allocations, counts.releases);
    }
    EXPECT_TRUE(built);
    // Guards against an empty success: if no allocation had failed, the first round would have
    // built the adapter and proved nothing about cleanup.
    EXPECT_GT(failures, 0);
}
