// SPDX-FileCopyrightText: 2026 Oren Valdis
// SPDX-License-Identifier: ISC

// Vorna sweep's bundle as hosts see it: lilv finds it beside the phaser's and
// reads its ports from the hand-written Turtle; and the plugin's output, fed to
// the phaser's third input in a host chain, makes the same audio as the phaser
// fed the vorna-sweep file.
#include "tests/support/LilvPorts.hpp"
#include "tests/support/LilvSuite.hpp"
#include "tests/support/Lv2Host.hpp"
#include "tests/support/SweepHost.hpp"
#include "tests/support/TestHost.hpp"
#include "tests/sweep/SweepTool.hpp"

#include "lv2/atom/atom.h"
#include "lv2/core/lv2.h"
#include "lv2/port-props/port-props.h"
#include "lv2/time/time.h"
#include "lv2/urid/urid.h"

#include <gtest/gtest.h>

#include <lilv/lilv.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr char phaserUri[] = "http://vorna-audio.org/lv2/vorna-phaser-stereo-ext";
constexpr char sweepUri[] = "http://vorna-audio.org/lv2/vorna-sweep";
constexpr char sweepCvUri[] = "http://vorna-audio.org/lv2/vorna-sweep-cv";

class SweepLilv : public LilvSuite<SweepLilv>
{
protected:
    void checkPorts(const LilvPlugin* plugin, bool cv);
};

TEST_F(SweepLilv, FindsThePhaserAndBothSweepsInTheirBundles)
{
    const struct
    {
        const char* uri;
        const char* bundle;
        const char* library;
        const char* name;
        const char* pluginClass;
        // What MOD's plugin list shows (mod-ui falls back to the author's name).
        const char* brand;
        const char* label;
    } expected[] = {
        {phaserUri, VORNA_BUNDLE_DIR, "/vorna-phaser-stereo-ext.so", "Vorna phaser stereo ext",
         LV2_CORE__PhaserPlugin, "ORV", "Vorna phaser stereo ext"},
        {sweepUri, VORNA_SWEEP_BUNDLE_DIR, "/vorna-sweep.so", "Vorna sweep",
         LV2_CORE__OscillatorPlugin, "ORV", "Vorna sweep"},
        {sweepCvUri, VORNA_SWEEP_BUNDLE_DIR, "/vorna-sweep.so", "Vorna sweep CV",
         LV2_CORE__OscillatorPlugin, "ORV", "Vorna sweep CV"},
    };
    const auto modValue = [&](const LilvPlugin* plugin, const char* predicate) {
        LilvNodes* const values = lilv_plugin_get_value(
            plugin, uri(std::string("http://moddevices.com/ns/mod#") + predicate));
        std::string text = "(none)";
        if (values != nullptr && lilv_nodes_size(values) == 1)
            text = lilv_node_as_string(lilv_nodes_get_first(values));
        else if (values != nullptr)
            text = "(" + std::to_string(lilv_nodes_size(values)) + " values)";
        lilv_nodes_free(values);
        return text;
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(e.uri);
        const LilvPlugin* const plugin = find(e.uri);
        ASSERT_NE(plugin, nullptr);
        const std::string bundle = lilv_node_as_uri(lilv_plugin_get_bundle_uri(plugin));
        EXPECT_NE(bundle.find(std::string(e.bundle) + "/"), std::string::npos) << bundle;
        const std::string library = lilv_node_as_uri(lilv_plugin_get_library_uri(plugin));
        EXPECT_NE(library.find(e.library), std::string::npos) << library;
        LilvNode* const name = lilv_plugin_get_name(plugin);
        EXPECT_STREQ(lilv_node_as_string(name), e.name);
        lilv_node_free(name);
        EXPECT_STREQ(lilv_node_as_uri(lilv_plugin_class_get_uri(lilv_plugin_get_class(plugin))),
                     e.pluginClass);
        EXPECT_EQ(modValue(plugin, "brand"), e.brand);
        EXPECT_EQ(modValue(plugin, "label"), e.label);
    }
    // MOD's own limits, which the sweeps keep (the phaser's label, published
    // before, is longer); and the two sweeps must not look alike in the list.
    for (const char* const sweepPlugin : {sweepUri, sweepCvUri}) {
        SCOPED_TRACE(sweepPlugin);
        const LilvPlugin* const sweep = find(sweepPlugin);
        ASSERT_NE(sweep, nullptr);
        EXPECT_LE(modValue(sweep, "brand").size(), 11u);
        EXPECT_LE(modValue(sweep, "label").size(), 16u);
    }
    EXPECT_NE(modValue(find(sweepUri), "label"), modValue(find(sweepCvUri), "label"));

    for (const char* const sweepPlugin : {sweepUri, sweepCvUri}) {
        SCOPED_TRACE(sweepPlugin);
        // The maintainer comes from the project, where the validator wants it.
        const LilvPlugin* const sweep = find(sweepPlugin);
        ASSERT_NE(sweep, nullptr);
        LilvNode* const author = lilv_plugin_get_author_name(sweep);
        ASSERT_NE(author, nullptr);
        EXPECT_STREQ(lilv_node_as_string(author), "Oren Valdis");
        lilv_node_free(author);
        LilvNodes* const required = lilv_plugin_get_required_features(sweep);
        EXPECT_EQ(lilv_nodes_size(required), 1u);
        EXPECT_TRUE(lilv_nodes_contains(required, uri(LV2_URID__map)));
        lilv_nodes_free(required);
        EXPECT_TRUE(lilv_plugin_has_feature(sweep, uri(LV2_CORE__hardRTCapable)));
    }
}

// Both plugins have the same ports but for the output's type (Ardour takes no
// plugin with a CV port), and the indices are contiguous.
TEST_F(SweepLilv, ReadsThePortsControlsAndScalePoints)
{
    for (const bool cv : {false, true}) {
        SCOPED_TRACE(cv ? sweepCvUri : sweepUri);
        checkPorts(find(cv ? sweepCvUri : sweepUri), cv);
    }
}

void SweepLilv::checkPorts(const LilvPlugin* plugin, bool cv)
{
    ASSERT_NE(plugin, nullptr);
    LilvPorts::check(world, plugin,
                     {
                         {"time", LV2_ATOM__AtomPort, true},
                         cv ? LilvPorts::Expected{"sweep_cv", LV2_CORE__CVPort, false}
                            : LilvPorts::Expected{"sweep", LV2_CORE__AudioPort, false},
                         {"shape", LV2_CORE__ControlPort, true, 0, 0, 3},
                         {"sync", LV2_CORE__ControlPort, true, 0, 0, 1},
                         {"beats", LV2_CORE__ControlPort, true, 4, 0.25f, 64},
                         {"rate", LV2_CORE__ControlPort, true, 0.5f, 0.01f, 20},
                         {"phase", LV2_CORE__ControlPort, true, 0, 0, 360},
                         {"centre", LV2_CORE__ControlPort, true, 50, 0, 100},
                         {"depth", LV2_CORE__ControlPort, true, 100, 0, 100},
                         {"position", LV2_CORE__ControlPort, false, 0, 0, 1},
                     });

    // Hosts find the transport input by what it supports.
    const LilvPort* const time = lilv_plugin_get_port_by_index(plugin, 0);
    EXPECT_TRUE(lilv_port_supports_event(plugin, time, uri(LV2_TIME__Position)));
    EXPECT_TRUE(lilv_port_has_property(plugin, time, uri(LV2_CORE__connectionOptional)));
    EXPECT_TRUE(lilv_port_has_property(plugin, lilv_plugin_get_port_by_index(plugin, 5),
                                       uri(LV2_PORT_PROPS__logarithmic)));
    // Centre and Depth came in 6.0, the position output after them: LV2 lets a
    // plugin gain ports under the same URI only when they are connection-optional.
    for (const uint32_t added : {7u, 8u, 9u})
        EXPECT_TRUE(lilv_port_has_property(plugin, lilv_plugin_get_port_by_index(plugin, added),
                                           uri(LV2_CORE__connectionOptional)))
            << added;

    // The scale points, as a host lists them.
    const auto points = [&](uint32_t index) {
        std::map<float, std::string> result;
        LilvScalePoints* const list =
            lilv_port_get_scale_points(plugin, lilv_plugin_get_port_by_index(plugin, index));
        LILV_FOREACH(scale_points, it, list)
        {
            const LilvScalePoint* const p = lilv_scale_points_get(list, it);
            result[lilv_node_as_float(lilv_scale_point_get_value(p))] =
                lilv_node_as_string(lilv_scale_point_get_label(p));
        }
        lilv_scale_points_free(list);
        return result;
    };
    EXPECT_EQ(points(2), (std::map<float, std::string>{
                             {0, "Ramp up"}, {1, "Ramp down"}, {2, "Triangle"}, {3, "Sine"}}));
    EXPECT_EQ(points(3), (std::map<float, std::string>{{0, "Tempo"}, {1, "Free"}}));
    const std::map<float, std::string> beats = points(4);
    EXPECT_EQ(beats.size(), 10u);
    EXPECT_EQ(beats.at(0.25f), "1/4 beat");
    EXPECT_EQ(beats.at(4.0f), "1 bar of 4/4");
    EXPECT_EQ(beats.at(64.0f), "16 bars");
}

// mod-ui shows a CV port only when it is a mod:CVPort too, and files the plugin
// under its CV plugins by mod:ControlVoltagePlugin; the range stays the sweep
// position's, 0..1, which is what a host maps onto a CV input it drives.
TEST_F(SweepLilv, SweepCvDeclaresItsOutputAsModsCvPlugins)
{
    constexpr char mod[] = "http://moddevices.com/ns/mod#";
    const LilvPlugin* const plugin = find(sweepCvUri);
    ASSERT_NE(plugin, nullptr);
    const LilvPort* const out = lilv_plugin_get_port_by_index(plugin, 1);
    ASSERT_NE(out, nullptr);
    for (const std::string& kind : {std::string(LV2_CORE__CVPort), std::string(mod) + "CVPort",
                                    std::string(LV2_CORE__OutputPort)})
        EXPECT_TRUE(lilv_port_is_a(plugin, out, uri(kind.c_str()))) << kind;
    LilvNode *def = nullptr, *min = nullptr, *max = nullptr;
    lilv_port_get_range(plugin, out, &def, &min, &max);
    ASSERT_NE(min, nullptr);
    ASSERT_NE(max, nullptr);
    EXPECT_EQ(lilv_node_as_float(min), 0.0f);
    EXPECT_EQ(lilv_node_as_float(max), 1.0f);
    lilv_node_free(def);
    lilv_node_free(min);
    lilv_node_free(max);

    const std::string cvPlugins = std::string(mod) + "ControlVoltagePlugin";
    for (const char* const sweepPlugin : {sweepCvUri, sweepUri}) {
        LilvNodes* const types = lilv_plugin_get_value(find(sweepPlugin), uri(LILV_NS_RDF "type"));
        EXPECT_EQ(lilv_nodes_contains(types, uri(cvPlugins.c_str())), sweepPlugin == sweepCvUri)
            << sweepPlugin;
        lilv_nodes_free(types);
    }
}

TEST_F(SweepLilv, RunsThroughLilvWithTheTimeInputUnconnected)
{
    for (const char* const sweepPlugin : {sweepUri, sweepCvUri}) {
        SCOPED_TRACE(sweepPlugin);
        const LilvPlugin* const plugin = find(sweepPlugin);
        ASSERT_NE(plugin, nullptr);
        TestHost::UridMap map;
        const auto features = TestHost::features({map.feature()});
        LilvInstance* const instance = lilv_plugin_instantiate(plugin, 48000.0, features.data());
        ASSERT_NE(instance, nullptr);
        const uint32_t ports = lilv_plugin_get_num_ports(plugin);
        std::vector<float> defaults(ports);
        lilv_plugin_get_port_ranges_float(plugin, nullptr, nullptr, defaults.data());
        std::vector<float> out(480);
        lilv_instance_connect_port(instance, 0, nullptr);
        lilv_instance_connect_port(instance, 1, out.data());
        for (uint32_t i = 2; i < ports; ++i)
            lilv_instance_connect_port(instance, i, &defaults[i]);
        lilv_instance_activate(instance);
        for (int block = 0; block < 3; ++block)
            lilv_instance_run(instance, 480);
        lilv_instance_deactivate(instance);
        lilv_instance_free(instance);
        // 1440 frames at 120 BPM, 4 beats per cycle: 1439 / 96000 of a cycle at the end.
        EXPECT_FLOAT_EQ(out.back(), float(1439.0 / 96000.0));
    }
}

TEST(SweepChain, PhaserFedByVornaSweepSoundsAsFedByTheSweepFile)
{
    // The phaser's stereo phase at 90 degrees, so both channels show the sweep.
    constexpr uint32_t block = 256;
    constexpr uint64_t frames = 6 * 48000;
    const struct
    {
        const char* what;
        bool free;
        const char* tool;
    } cases[] = {
        {"tempo sync from the host's transport", false, "--tempo 120 --beats 4 --shape triangle"},
        {"free at 0.25 Hz", true, "--rate 0.25 --shape triangle"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<float> file = toolOutput(c.tool, frames);
        ASSERT_EQ(file.size(), frames);

        SweepHost::Instance sweep(48000.0, block);
        sweep.control(SweepHost::shape) = 2.0f;
        sweep.control(SweepHost::sync) = c.free ? SweepHost::freeRun : SweepHost::tempoSync;
        sweep.control(SweepHost::rate) = 0.25f;
        Lv2Host::Instance chained(48000.0, block), fromFile(48000.0, block);
        for (Lv2Host::Instance* p : {&chained, &fromFile}) {
            p->control(Lv2Host::phase) = 90.0f;
            p->activate();
        }
        sweep.activate();
        Signals::Noise noiseA(7), noiseB(7);
        double difference = 0.0, energy = 0.0;
        for (uint64_t done = 0; done < frames; done += block) {
            // The host's transport rolls from the song's start, a position every block.
            sweep.addPosition(0, SweepHost::rolling(double(done), 48000.0));
            sweep.run(block);
            noiseA.fill(chained.buffer(Lv2Host::inLeft), block);
            noiseA.fill(chained.buffer(Lv2Host::inRight), block);
            noiseB.fill(fromFile.buffer(Lv2Host::inLeft), block);
            noiseB.fill(fromFile.buffer(Lv2Host::inRight), block);
            std::copy_n(sweep.output(), block, chained.buffer(Lv2Host::inSweep));
            std::copy_n(file.data() + done, block, fromFile.buffer(Lv2Host::inSweep));
            chained.run(block);
            fromFile.run(block);
            for (uint32_t ch : {Lv2Host::outLeft, Lv2Host::outRight})
                for (uint32_t i = 0; i < block; ++i) {
                    ASSERT_EQ(chained.buffer(ch)[i], fromFile.buffer(ch)[i])
                        << "frame " << done + i << ", output " << ch;
                    const double d = chained.buffer(ch)[i] - chained.buffer(ch - 3)[i];
                    difference += d * d;
                    energy += double(chained.buffer(ch - 3)[i]) * chained.buffer(ch - 3)[i];
                }
        }
        // The phaser did its work: the output is not its input.
        EXPECT_GT(difference, 0.05 * energy);
    }
}

} // namespace
