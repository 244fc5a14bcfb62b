// SPDX-FileCopyrightText: 2026 Oren Valdis
// SPDX-License-Identifier: ISC

// The factory presets as hosts find them through lilv: each plugin's presets,
// each with one label and one comment, from the preset bundle beside the
// plugin's; every value for a control input of its plugin, within its range,
// as a float; and each plugin's Default holding its defaults.
#include "tests/presets/PresetValues.hpp"
#include "tests/support/LilvSuite.hpp"
#include "tests/support/UridMap.hpp"

#include "lv2/atom/atom.h"
#include "lv2/core/lv2.h"
#include "lv2/presets/presets.h"

#include <gtest/gtest.h>

#include <lilv/lilv.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

// Each test looks up its plugins by these URIs and stops at a null result, so a plugin missing
// from lilv's world fails the test instead of being skipped.
constexpr char phaserUri[] = "http://vorna-audio.org/lv2/vorna-phaser-stereo-ext";
constexpr char sweepUri[] = "http://vorna-audio.org/lv2/vorna-sweep";
constexpr char sweepCvUri[] = "http://vorna-audio.org/lv2/vorna-sweep-cv";
constexpr char vornaPhaserUri[] = "http://vorna-audio.org/lv2/vorna-phaser";
// A macro and not a constant, because the table joins it to the next literal at compile time:
// VORNA_PRESET "sweep-01-default" becomes one string ending in presets/sweep-01-default.
#define VORNA_PRESET "http://vorna-audio.org/lv2/presets/"
// Whole URIs, since they are matched against the predicates lilv has stored; a prefixed name such
// as rdfs:label would match nothing.
constexpr char rdfsLabel[] = "http://www.w3.org/2000/01/rdf-schema#label";
constexpr char rdfsComment[] = "http://www.w3.org/2000/01/rdf-schema#comment";
constexpr char rdfsSeeAlso[] = "http://www.w3.org/2000/01/rdf-schema#seeAlso";
// What jalv's console reads as the URI of "preset URI".
constexpr char jalvUriCharacters[] =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_:/-.#";

// One expected preset. The URI is compared as a whole and the label letter by letter, so renaming
// either in a bundle means changing the table too.
struct Preset
{
    const char* uri;
    const char* label;
};
// One plugin's row in the table. The numbers in the preset URIs are padded to two digits because
// the order is that of text: "phaser-02" sorts before "phaser-10", while "phaser-2" would come
// after it.
struct PluginPresets
{
    const char* plugin;
    const char* bundle;          // the preset bundle in the build folder
    std::vector<Preset> presets; // the first is Default
};

// Each plugin's presets in the order mod-ui shows them: the order of their URIs.
// Default, then the classic phaser sounds and the sweeps they need.
const std::vector<PluginPresets> expected = {
    {phaserUri,
     VORNA_PRESETS_BUNDLE_DIR,
     {
         {VORNA_PRESET "phaser-01-default", "Default"},
         {VORNA_PRESET "phaser-02-classic-70s", "Classic 70s"},
         {VORNA_PRESET "phaser-03-leslie", "Leslie"},
         {VORNA_PRESET "phaser-04-jet", "Jet"},
         {VORNA_PRESET "phaser-05-subtle-chorus", "Subtle chorus"},
         {VORNA_PRESET "phaser-06-deep-swirl", "Deep swirl"},
         {VORNA_PRESET "phaser-07-vocal", "Vocal"},
         {VORNA_PRESET "phaser-08-resonant-whistle", "Resonant whistle"},
         {VORNA_PRESET "phaser-09-bright-and-light", "Bright and light"},
         {VORNA_PRESET "phaser-10-clean-notches", "Clean notches"},
         {VORNA_PRESET "phaser-11-stereo-widener", "Stereo widener"},
         {VORNA_PRESET "phaser-12-gentle-pad", "Gentle pad"},
         {VORNA_PRESET "phaser-13-wide-swirl", "Wide swirl"},
     }},
    {sweepUri,
     VORNA_SWEEP_PRESETS_BUNDLE_DIR,
     {
         {VORNA_PRESET "sweep-01-default", "Default"},
         {VORNA_PRESET "sweep-02-free-0-8-hz", "Free 0.8 Hz"},
         {VORNA_PRESET "sweep-03-free-6-hz", "Free 6 Hz"},
         {VORNA_PRESET "sweep-04-four-bar-ramp", "Four-bar ramp"},
         {VORNA_PRESET "sweep-05-two-bar-ramp", "Two-bar ramp"},
         {VORNA_PRESET "sweep-06-beat-pulse", "Beat pulse"},
         {VORNA_PRESET "sweep-07-quarter-note-ramp", "Quarter-note ramp"},
         {VORNA_PRESET "sweep-08-free-0-25-hz", "Free 0.25 Hz"},
         {VORNA_PRESET "sweep-09-parked-notch", "Parked notch"},
     }},
    {sweepCvUri,
     VORNA_SWEEP_PRESETS_BUNDLE_DIR,
     {
         {VORNA_PRESET "sweep-cv-01-default", "Default"},
         {VORNA_PRESET "sweep-cv-02-free-0-8-hz", "Free 0.8 Hz"},
         {VORNA_PRESET "sweep-cv-03-free-6-hz", "Free 6 Hz"},
         {VORNA_PRESET "sweep-cv-04-four-bar-ramp", "Four-bar ramp"},
         {VORNA_PRESET "sweep-cv-05-slow-triangle", "Slow triangle"},
         {VORNA_PRESET "sweep-cv-06-beat-pulse", "Beat pulse"},
         {VORNA_PRESET "sweep-cv-07-quarter-note-ramp", "Quarter-note ramp"},
         {VORNA_PRESET "sweep-cv-08-free-0-25-hz", "Free 0.25 Hz"},
         {VORNA_PRESET "sweep-cv-09-parked-notch", "Parked notch"},
     }},
    {vornaPhaserUri,
     VORNA_PHASER_PRESETS_BUNDLE_DIR,
     {
         {VORNA_PRESET "vorna-phaser-01-default", "Default"},
         {VORNA_PRESET "vorna-phaser-02-classic-70s", "Classic 70s"},
         {VORNA_PRESET "vorna-phaser-03-leslie-slow", "Leslie slow"},
         {VORNA_PRESET "vorna-phaser-04-leslie-fast", "Leslie fast"},
         {VORNA_PRESET "vorna-phaser-05-jet", "Jet"},
         {VORNA_PRESET "vorna-phaser-06-subtle-chorus", "Subtle chorus"},
         {VORNA_PRESET "vorna-phaser-07-deep-swirl", "Deep swirl"},
         {VORNA_PRESET "vorna-phaser-08-vocal", "Vocal"},
         {VORNA_PRESET "vorna-phaser-09-resonant-whistle", "Resonant whistle"},
         {VORNA_PRESET "vorna-phaser-10-bright-and-light", "Bright and light"},
         {VORNA_PRESET "vorna-phaser-11-clean-notches", "Clean notches"},
         {VORNA_PRESET "vorna-phaser-12-stereo-widener", "Stereo widener"},
         {VORNA_PRESET "vorna-phaser-13-gentle-pad", "Gentle pad"},
         {VORNA_PRESET "vorna-phaser-14-wide-swirl", "Wide swirl"},
     }},
};

// The tests share lilv's world, in which load_resource adds a preset's own file to what the bundle
// manifests say. Reading labels or port values therefore has to come after loading: the first test
// loads each preset itself, the other two leave it to PresetValues::read.
class Presets : public LilvSuite<Presets>
{
protected:
    // The values of a subject's property, as strings.
    std::vector<std::string> values(const LilvNode* subject, const char* property)
    {
        // The null object is a wildcard, so this returns each value the world holds for the
        // property. That lets a caller count them and notice a second label, where lilv_world_get
        // would return just one.
        LilvNodes* const nodes = lilv_world_find_nodes(world, subject, uri(property), nullptr);
        std::vector<std::string> result;
        LILV_FOREACH(nodes, it, nodes)
        {
            const LilvNode* const node = lilv_nodes_get(nodes, it);
            // A seeAlso value is a URI node while labels and comments are literals, so each is
            // read with the accessor for its kind. The text is copied into the result before the
            // nodes are freed.
            result.push_back(lilv_node_is_uri(node) ? lilv_node_as_uri(node)
                                                    : lilv_node_as_string(node));
        }
        lilv_nodes_free(nodes);
        return result;
    }
    // The plugin's port that a host's on/off switch drives, if any.
    const LilvPort* enabledPort(const LilvPlugin* plugin)
    {
        // Null when no input port has this designation. Callers compare it only with ports that
        // exist, so for such a plugin the comparison excludes nothing.
        return lilv_plugin_get_port_by_designation(plugin, uri(LV2_CORE__InputPort),
                                                   uri(LV2_CORE_PREFIX "enabled"));
    }
    bool isControlInput(const LilvPlugin* plugin, const LilvPort* port)
    {
        // Both classes are needed: an audio input passes the first check alone, and a control
        // output, such as a meter, the second alone.
        return lilv_port_is_a(plugin, port, uri(LV2_CORE__InputPort)) &&
               lilv_port_is_a(plugin, port, uri(LV2_CORE__ControlPort));
    }

    // Atom types are numbers handed out by a map, so a type that PresetValues::read reports can be
    // compared only with a number taken from this same map.
    Support::UridMap fMap;
};

// Collects what lilv relates to each plugin, checks every preset's metadata and file location on
// the way, then compares the sorted URI and label pairs with the table. A missing, additional or
// renamed preset shows up in that last comparison.
TEST_F(Presets, LilvListsEachPluginsPresetsFromItsPresetBundle)
{
    for (const PluginPresets& p : expected) {
        SCOPED_TRACE(p.plugin);
        const LilvPlugin* const plugin = find(p.plugin);
        ASSERT_NE(plugin, nullptr);
        // Kept as a URI, not a path, because it is compared below with the seeAlso value, which is
        // a URI as well.
        const std::string pluginBundle = lilv_node_as_uri(lilv_plugin_get_bundle_uri(plugin));
        std::vector<std::pair<std::string, std::string>> found;
        LilvNodes* const related = lilv_plugin_get_related(plugin, uri(LV2_PRESETS__Preset));
        LILV_FOREACH(nodes, it, related)
        {
            const LilvNode* const preset = lilv_nodes_get(related, it);
            const std::string presetUri = lilv_node_as_uri(preset);
            // Must come before the values are read: the manifest may only point to the preset's
            // file, and the label and comment inside it are unknown to the world until it is
            // loaded.
            lilv_world_load_resource(world, preset);
            // One of each, wherever the bundle says it: hosts show the first they
            // meet, and Ardour counts a preset from another bundle as factory
            // only with a comment.
            const std::vector<std::string> labels = values(preset, rdfsLabel);
            EXPECT_EQ(labels.size(), 1u) << presetUri;
            const std::vector<std::string> comments = values(preset, rdfsComment);
            // An assertion that stops the test, as the next line reads comments[0]. The label
            // count above need not stop it, since an empty list is handled where the pair is
            // stored.
            ASSERT_EQ(comments.size(), 1u) << presetUri;
            EXPECT_FALSE(comments[0].empty()) << presetUri;
            found.emplace_back(presetUri, labels.empty() ? "" : labels[0]);

            // mod-ui shows a preset as a factory one when its file lies in the
            // plugin's bundle or, as here, beside other presets of the plugin
            // in a bundle of their own.
            const std::vector<std::string> files = values(preset, rdfsSeeAlso);
            ASSERT_EQ(files.size(), 1u) << presetUri;
            // rfind with position 0 can match only at the very start, so it works as a prefix
            // test: npos means that the file is outside the plugin's bundle, 0 that it is inside.
            EXPECT_EQ(files[0].rfind(pluginBundle, 0), std::string::npos) << files[0];
            // Turns the file URI into a plain path, because the bundle folder in the table is a
            // path. The result is null for anything but a file URI, and otherwise belongs to the
            // caller, who releases it with lilv_free.
            char* const path = lilv_file_uri_parse(files[0].c_str(), nullptr);
            ASSERT_NE(path, nullptr) << files[0];
            // The added slash ends the folder name. Without it, a file in a folder called
            // "a.lv2-old" would pass as one in "a.lv2".
            EXPECT_EQ(std::string(path).rfind(std::string(p.bundle) + "/", 0), 0u) << path;
            lilv_free(path);

            // npos means that no character falls outside the set. A space or a percent escape in
            // the URI would fail here.
            EXPECT_EQ(presetUri.find_first_not_of(jalvUriCharacters), std::string::npos)
                << presetUri;
        }
        lilv_nodes_free(related);

        // In URI order, which must be the table's.
        std::sort(found.begin(), found.end());
        // Left in table order on purpose: sorting it too would hide a table whose rows are out of
        // URI order.
        std::vector<std::pair<std::string, std::string>> want;
        for (const Preset& preset : p.presets)
            want.emplace_back(preset.uri, preset.label);
        EXPECT_EQ(found, want);
        EXPECT_GE(want.size(), 2u) << "mod-ui takes a single preset of another bundle for a user's";
    }
}

// Checks in both directions: first each value the preset sets against its port, then each control
// input of the plugin against the symbols seen. The first loop alone would accept a preset that
// leaves controls out.
TEST_F(Presets, SetEveryControlInputOfTheirPluginWithinItsRange)
{
    const LV2_URID floatType = fMap.urid(LV2_ATOM__Float);
    for (const PluginPresets& p : expected) {
        const LilvPlugin* const plugin = find(p.plugin);
        ASSERT_NE(plugin, nullptr) << p.plugin;
        const LilvPort* const enabled = enabledPort(plugin);
        for (const Preset& preset : p.presets) {
            SCOPED_TRACE(preset.uri);
            const PresetValues::Preset read = PresetValues::read(world, fMap, uri(preset.uri));
            // A preset without a readable state comes back with an empty plugin and no ports, so
            // it fails here and again for each control it should have set.
            EXPECT_EQ(read.plugin, p.plugin);
            EXPECT_EQ(read.label, preset.label);
            std::set<std::string> seen;
            for (const PresetValues::PortValue& v : read.ports) {
                SCOPED_TRACE(v.symbol);
                // A float, which every host takes: Ardour applies 0 for a boolean.
                EXPECT_EQ(v.type, floatType);
                // insert reports false for a symbol already in the set, which is how a port set
                // twice is caught.
                EXPECT_TRUE(seen.insert(v.symbol).second) << "set twice";
                LilvNode* const symbol = lilv_new_string(world, v.symbol.c_str());
                const LilvPort* const port = lilv_plugin_get_port_by_symbol(plugin, symbol);
                lilv_node_free(symbol);
                ASSERT_NE(port, nullptr) << "no such port";
                EXPECT_TRUE(isControlInput(plugin, port));
                EXPECT_NE(port, enabled) << "the host's on/off switch is not the preset's";

                LilvNode *def = nullptr, *min = nullptr, *max = nullptr;
                // Each node returned here belongs to the caller, and one stays null if the port
                // does not state it. The default may be null, as it is only freed here; the limits
                // must exist to be compared.
                lilv_port_get_range(plugin, port, &def, &min, &max);
                ASSERT_TRUE(min != nullptr && max != nullptr);
                // Both limits are inclusive. An atom that is no number arrives as NaN, which fails
                // both comparisons.
                EXPECT_GE(v.value, lilv_node_as_float(min));
                EXPECT_LE(v.value, lilv_node_as_float(max));
                lilv_node_free(def);
                lilv_node_free(min);
                lilv_node_free(max);
                if (lilv_port_has_property(plugin, port, uri(LV2_CORE__integer)) ||
                    lilv_port_has_property(plugin, port, uri(LV2_CORE__toggled))) {
                    // For example, 3 rounds to itself and passes, while 0.5 rounds to 1 and fails,
                    // even though it lies within a switch's range of 0 to 1.
                    EXPECT_EQ(v.value, std::round(v.value)) << "not a whole number";
                }
                // Being whole and within range is not enough for a list of choices: with choices
                // 0, 1 and 3, a value of 2 passes the checks above and is caught only here.
                if (lilv_port_has_property(plugin, port, uri(LV2_CORE__enumeration))) {
                    LilvScalePoints* const points = lilv_port_get_scale_points(plugin, port);
                    bool listed = false;
                    LILV_FOREACH(scale_points, it, points)
                    {
                        const LilvScalePoint* const point = lilv_scale_points_get(points, it);
                        listed = listed ||
                                 lilv_node_as_float(lilv_scale_point_get_value(point)) == v.value;
                    }
                    lilv_scale_points_free(points);
                    EXPECT_TRUE(listed) << v.value << " is none of the port's choices";
                }
            }
            // Every control but the on/off switch, so that a preset sounds the
            // same whatever was set before it.
            for (uint32_t i = 0; i < lilv_plugin_get_num_ports(plugin); ++i) {
                const LilvPort* const port = lilv_plugin_get_port_by_index(plugin, i);
                if (port == enabled || !isControlInput(plugin, port))
                    continue;
                const char* const symbol = lilv_node_as_string(lilv_port_get_symbol(plugin, port));
                // A set counts a symbol as 0 or 1, so 0 names a control input that the preset
                // leaves at whatever value it had before.
                EXPECT_EQ(seen.count(symbol), 1u) << symbol << " is not set";
            }
        }
    }
}

// Compares only the ports that the preset sets; that it sets all the control inputs is left to the
// test above.
TEST_F(Presets, DefaultHoldsThePluginsDefaults)
{
    for (const PluginPresets& p : expected) {
        SCOPED_TRACE(p.plugin);
        const LilvPlugin* const plugin = find(p.plugin);
        ASSERT_NE(plugin, nullptr);
        // The table's first row is used below as the Default preset, so a reordered table stops
        // here instead of comparing another preset with the defaults.
        ASSERT_STREQ(p.presets.front().label, "Default");
        const PresetValues::Preset read =
            PresetValues::read(world, fMap, uri(p.presets.front().uri));
        // With no ports the loop below would check nothing and the test would pass.
        ASSERT_FALSE(read.ports.empty());
        for (const PresetValues::PortValue& v : read.ports) {
            LilvNode* const symbol = lilv_new_string(world, v.symbol.c_str());
            const LilvPort* const port = lilv_plugin_get_port_by_symbol(plugin, symbol);
            lilv_node_free(symbol);
            ASSERT_NE(port, nullptr) << v.symbol;
            LilvNode* def = nullptr;
            // Null for the two limits tells lilv not to return them, so only the default has to be
            // freed.
            lilv_port_get_range(plugin, port, &def, nullptr, nullptr);
            ASSERT_NE(def, nullptr) << v.symbol;
            // Exact equality works because both numbers are single precision, widened to double
            // for the comparison. A default of 0.1 equals a preset's float 0.1, but a preset
            // holding 0.1 as a double would differ in the later digits and fail.
            EXPECT_EQ(v.value, lilv_node_as_float(def)) << v.symbol;
            lilv_node_free(def);
        }
    }
}

} // namespace
