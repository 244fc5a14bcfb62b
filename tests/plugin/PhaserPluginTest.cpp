// SPDX-FileCopyrightText: 2026 Oren Valdis
// SPDX-License-Identifier: ISC

#include "plugin/PhaserPlugin.hpp"
#include "framework/PluginInternal.hpp"
#include "plugin/PhaserShared.hpp"
#include "plugin/PluginInfo.hpp"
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

// The text a rejected index must leave on stderr. It is compared whole, so rewording the condition
// in the plugin sources breaks the match.
const char indexCheck[] = "index < VornaPhaserDsp::NumActives";

// Leaves the base fixture at its default arguments, as no test here processes a block of audio.
class Phaser : public WithCreationValues
{
};

} // namespace

// Reads the texts through the adapter first, then label, unique id and addresses from a plugin
// built directly.
TEST_F(Phaser, Identity)
{
    PluginAdapter adapter(nullptr, nullptr);
    EXPECT_STREQ(adapter.getName(), "Vorna phaser stereo ext");
    EXPECT_STREQ(adapter.getDescription(),
                 "A classic analog phaser effect (stereo), external LFO input");
    EXPECT_STREQ(adapter.getMaker(), "Oren Valdis");
    EXPECT_STREQ(adapter.getHomePage(), PluginInfo::homePage);
    EXPECT_STREQ(adapter.getLicense(), PluginInfo::licenseUrl);
    // The expected number comes from the build, so a version bump needs no edit here.
    EXPECT_EQ(adapter.getVersion(), VORNA_TEST_PROJECT_VERSION);

    PhaserPlugin plugin;
    EXPECT_STREQ(plugin.getLabel(), "vorna-phaser-stereo-ext");
    EXPECT_EQ(plugin.getUniqueId(), 0x76726e31);
    // Home page and licence are web addresses; the home page is on the plugin URI's domain.
    EXPECT_EQ(std::string(plugin.getHomePage()).rfind("https://" VORNA_MAKER_DOMAIN "/", 0), 0u);
    // A search from the back that starts at position 0 can match only at the very front, so a
    // result of 0 means the text has this prefix.
    EXPECT_EQ(std::string(plugin.getLicense()).rfind("https://", 0), 0u);
    EXPECT_EQ(std::string(PluginInfo::uri).rfind("http://" VORNA_MAKER_DOMAIN "/", 0), 0u);
}

TEST_F(Phaser, DescribesItsPortsAndSixParameters)
{
    PluginAdapter adapter(nullptr, nullptr);

    const char* ports[][2] = {{"Audio Input 1", "audio_in_1"},
                              {"Audio Input 2", "audio_in_2"},
                              {"Audio Input 3", "audio_in_3"},
                              {"Audio Output 1", "audio_out_1"},
                              {"Audio Output 2", "audio_out_2"}};
    for (uint32_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        // Rows 0 to 2 are the inputs; rows 3 and 4 restart at 0 as outputs, so i = 4 asks for
        // output 1 and expects "Audio Output 2".
        const AudioPort& port = adapter.getAudioPort(i < 3, i < 3 ? i : i - 3);
        EXPECT_EQ(port.hints, 0u);
        EXPECT_STREQ(port.name.buffer(), ports[i][0]);
        EXPECT_STREQ(port.symbol.buffer(), ports[i][1]);
    }

    struct Row
    {
        const char *name, *shortName, *symbol, *unit;
        float def, min, max;
        uint32_t hints;
        ParameterDesignation designation;
    };
    // Row order is the parameter index that callers pass, so moving a row means moving the
    // parameter. Hints are plain numbers, which makes a changed flag value fail here as well.
    const Row table[] = {
        {"Bypass", "Bypass", "host_bypass", "", 0, 0, 1, 0x07, designationBypass},
        {"Color", "", "color", "", 1, 0, 1, 0x07, designationNone},
        {"Feedback depth", "", "feedback_depth", "%", 75, 0, 99, 0x05, designationNone},
        {"Feedback bass cut", "Fb bass cut", "feedback_hpf_cutoff", "Hz", 500, 10, 5000, 0x09,
         designationNone},
        {"Dry/wet mix", "", "mix", "%", 50, 0, 100, 0x05, designationNone},
        {"Stereo phase", "", "stereo_phase", "deg", 0, -180, 180, 0x05, designationNone},
    };
    ASSERT_EQ(adapter.getParameterCount(), 6u);
    // Equal to the three inputs plus two outputs checked above; adding an audio port changes both.
    EXPECT_EQ(adapter.getData()->parameterOffset, 5u);
    for (uint32_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        const Row& row = table[i];
        EXPECT_STREQ(adapter.getParameterName(i).buffer(), row.name);
        EXPECT_STREQ(adapter.getParameterShortName(i).buffer(), row.shortName);
        EXPECT_STREQ(adapter.getParameterSymbol(i).buffer(), row.symbol);
        EXPECT_STREQ(adapter.getParameterUnit(i).buffer(), row.unit);
        EXPECT_STREQ(adapter.getParameterDescription(i).buffer(), "");
        const ParameterRanges& ranges = adapter.getParameterRanges(i);
        EXPECT_EQ(ranges.def, row.def);
        EXPECT_EQ(ranges.min, row.min);
        EXPECT_EQ(ranges.max, row.max);
        EXPECT_EQ(adapter.getParameterHints(i), row.hints);
        EXPECT_EQ(adapter.getParameterDesignation(i), row.designation);
        EXPECT_EQ(adapter.getParameterEnumValues(i).count, 0u);
        EXPECT_EQ(adapter.getParameterEnumValues(i).values, nullptr);
        // Each parameter starts at its default.
        EXPECT_EQ(adapter.getParameterValue(i), row.def);
    }
}

TEST_F(Phaser, IndexBeyondTheParametersIsReportedAndChangesNothing)
{
    PhaserPlugin plugin;

    // Filled with values unlike any real parameter's, so that a partial write before the index is
    // rejected would show. The ranges are in the order default, minimum, maximum.
    Parameter record;
    record.hints = 0x10;
    record.name = "untouched";
    record.ranges = {2.0f, 1.0f, 3.0f};
    // Valid indexes are 0 to 5, which makes 6 the first one outside.
    EXPECT_EQ(
        StderrLines::capture("plugin/PhaserShared.cpp", [&] { initPhaserParameter(6, record); }),
        Lines{indexCheck});
    EXPECT_EQ(record.hints, 0x10u);
    EXPECT_STREQ(record.name.buffer(), "untouched");
    EXPECT_TRUE(record.symbol.isEmpty());
    EXPECT_EQ(record.ranges.def, 2.0f);
    EXPECT_EQ(record.ranges.min, 1.0f);
    EXPECT_EQ(record.ranges.max, 3.0f);
    EXPECT_EQ(record.designation, designationNone);

    // Differs from the 0 expected back, so the later check shows that the getter did return a
    // value for the bad index.
    float value = -1.0f;
    // One line is due for each of the three calls. The largest index is there to catch arithmetic
    // that wraps round into the valid range.
    EXPECT_EQ(StderrLines::capture("plugin/PhaserPlugin.cpp",
                                   [&] {
                                       value = plugin.getParameterValue(6);
                                       plugin.setParameterValue(6, 1.0f);
                                       plugin.setParameterValue(UINT32_MAX, 1.0f);
                                   }),
              (Lines{indexCheck, indexCheck, indexCheck}));
    EXPECT_EQ(value, 0.0f);
    const float defaults[] = {0, 1, 75, 500, 50, 0};
    for (uint32_t i = 0; i < 6; ++i)
        EXPECT_EQ(plugin.getParameterValue(i), defaults[i]) << i;
}

TEST_F(Phaser, ValuesReachTheEngineUnchanged)
{
    PhaserPlugin plugin;
    // All but the first lie outside the ranges in the table above: 3.5 against a maximum of 1, -20
    // against a minimum of 10. A setter or getter that clamped would fail.
    const float values[] = {0.7f, 3.5f, 150.0f, -20.0f, 100.5f, 720.0f};
    // Everything is written before anything is read, so a setter that also overwrites an earlier
    // parameter is noticed.
    for (uint32_t i = 0; i < 6; ++i)
        plugin.setParameterValue(i, values[i]);
    for (uint32_t i = 0; i < 6; ++i)
        EXPECT_EQ(plugin.getParameterValue(i), values[i]) << i;
}

// Repeats the creation with the allocation limit one higher each time, so that every point of
// failure is visited once.
TEST_F(Phaser, OutOfMemoryWhileCreatingLeaksNothing)
{
    // A clean build first, to learn how many allocations a complete one takes.
    AllocHook::start();
    delete new PluginAdapter(nullptr, nullptr);
    const long needed = AllocHook::stop().allocations;
    // Keeps the loop below from passing with next to nothing to try.
    ASSERT_GT(needed, 4);

    int failures = 0;
    // Stops short of the full count: at that limit creation would have all it needs and nothing
    // would fail.
    for (long succeeding = 0; succeeding < needed; ++succeeding) {
        SCOPED_TRACE(succeeding);
        AllocHook::start(succeeding);
        try {
            // Failures inside the parameter texts only leave texts empty.
            delete new PluginAdapter(nullptr, nullptr);
        } catch (const std::bad_alloc&) {
            ++failures;
        }
        // Counting ends before the expectations, whose own messages may allocate.
        const AllocHook::Counts counts = AllocHook::stop();
        // Must balance on both paths: after a completed creation the delete releases everything,
        // after a throw the unwinding constructor has to.
        EXPECT_EQ(counts.allocations, counts.releases);
    }
    // The exact number is left open because some failures are absorbed as empty texts, but at
    // least one has to surface as an exception.
    EXPECT_GT(failures, 0);
}
