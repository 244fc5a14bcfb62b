// SPDX-FileCopyrightText: 2026 Oren Valdis
// SPDX-License-Identifier: ISC

// The bundle as the reference LV2 host library sees it: found through LV2_PATH,
// described by its Turtle files, instantiated and run.
#include "tests/support/TestHost.hpp"

#include "lv2/core/lv2.h"
#include "lv2/options/options.h"
#include "lv2/urid/urid.h"

#include "tests/support/LilvPorts.hpp"
#include "tests/support/LilvSuite.hpp"
#include "tests/support/PhaserPorts.hpp"
#include <gtest/gtest.h>

#include <lilv/lilv.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// Looks the plugin up by URI in the world that the suite base supplies, then compares its metadata
// and runs it. Each test borrows the pointer found in `SetUp`. The last test plays a whole host:
// it collects features, instantiates, connects eleven ports, then activates, runs, deactivates and
// frees in that order.
constexpr char pluginUri[] = "http://vorna-audio.org/lv2/vorna-phaser-stereo-ext";

class Lilv : public LilvSuite<Lilv>
{
protected:
    void SetUp() override
    {
        // The node serves only as the key of the lookup, so it can be freed at once. The plugin
        // found belongs to the world and is not freed here. A failed assertion in `SetUp` keeps
        // the test body from running with a null plugin.
        LilvNode* const uri = lilv_new_uri(world, pluginUri);
        plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world), uri);
        lilv_node_free(uri);
        ASSERT_NE(plugin, nullptr)
            << "not found; LV2_PATH=" << (getenv("LV2_PATH") ? getenv("LV2_PATH") : "");
    }

    const LilvPlugin* plugin = nullptr;
};

TEST_F(Lilv, FindsThePluginInTheBuiltBundle)
{
    const std::string bundle = lilv_node_as_uri(lilv_plugin_get_bundle_uri(plugin));
    EXPECT_NE(bundle.find(VORNA_BUNDLE_DIR), std::string::npos) << bundle;
    EXPECT_NE(std::string(lilv_node_as_uri(lilv_plugin_get_library_uri(plugin)))
                  .find("/vorna-phaser-stereo-ext.so"),
              std::string::npos);

    LilvNode* const name = lilv_plugin_get_name(plugin);
    EXPECT_STREQ(lilv_node_as_string(name), "Vorna phaser stereo ext");
    lilv_node_free(name);
    EXPECT_STREQ(lilv_node_as_uri(lilv_plugin_class_get_uri(lilv_plugin_get_class(plugin))),
                 LV2_CORE__PhaserPlugin);
}

TEST_F(Lilv, ReadsElevenPortsWithTheirRanges)
{
    std::vector<LilvPorts::Expected> expected = {
        {"lv2_audio_in_1", LV2_CORE__AudioPort, true},
        {"lv2_audio_in_2", LV2_CORE__AudioPort, true},
        {"lv2_audio_in_3", LV2_CORE__AudioPort, true},
        {"lv2_audio_out_1", LV2_CORE__AudioPort, false},
        {"lv2_audio_out_2", LV2_CORE__AudioPort, false},
    };
    // Controls follow the five audio ports, so control `i` is expected at port `5 + i`. That is
    // why the enabled port is looked for at index 5 below.
    for (uint32_t i = 0; i < PhaserPorts::controlCount; ++i) {
        const PhaserPorts::Control c = PhaserPorts::control(i);
        expected.push_back({c.symbol, LV2_CORE__ControlPort, true, c.def, c.min, c.max});
    }
    LilvPorts::check(world, plugin, expected);

    LilvNode* const inputClass = uri(LV2_CORE__InputPort);
    const LilvPort* const enabled =
        lilv_plugin_get_port_by_designation(plugin, inputClass, uri(LV2_CORE_PREFIX "enabled"));
    ASSERT_NE(enabled, nullptr);
    EXPECT_EQ(lilv_port_get_index(plugin, enabled), 5u);
    EXPECT_TRUE(lilv_port_has_property(plugin, enabled, uri(LV2_CORE__toggled)));
}

TEST_F(Lilv, InstantiatesWithItsRequiredFeaturesAndRunsAudio)
{
    LilvNodes* const required = lilv_plugin_get_required_features(plugin);
    std::vector<std::string> requiredUris;
    LILV_FOREACH(nodes, it, required)
    requiredUris.push_back(lilv_node_as_uri(lilv_nodes_get(required, it)));
    lilv_nodes_free(required);
    // The order in which features come out of the Turtle data carries no meaning, so both sides
    // are compared sorted: "options" sorts before "urid".
    std::sort(requiredUris.begin(), requiredUris.end());
    EXPECT_EQ(requiredUris, (std::vector<std::string>{LV2_OPTIONS__options, LV2_URID__map}));

    TestHost::UridMap map;
    TestHost::Options options(map);
    constexpr uint32_t frames = 512;
    options.add(LV2_BUF_SIZE__maxBlockLength, LV2_ATOM__Int, static_cast<int32_t>(frames));
    const auto features = TestHost::features({options.feature(), map.feature()});

    LilvInstance* const instance = lilv_plugin_instantiate(plugin, 44100.0, features.data());
    ASSERT_NE(instance, nullptr);

    std::vector<float> audio[5];
    for (auto& buffer : audio)
        buffer.assign(frames, 0.0f);
    // Lilv writes one float per port, audio ports included, so the vector needs all eleven
    // entries. Entry `i` then belongs to port `i`, and controls can be connected straight to their
    // defaults.
    std::vector<float> defaults(11);
    lilv_plugin_get_port_ranges_float(plugin, nullptr, nullptr, defaults.data());
    for (uint32_t i = 0; i < 5; ++i)
        lilv_instance_connect_port(instance, i, audio[i].data());
    for (uint32_t i = 5; i < 11; ++i)
        lilv_instance_connect_port(instance, i, &defaults[i]);

    lilv_instance_activate(instance);
    double energyIn = 0.0, energyOut = 0.0;
    for (int b = 0; b < 20; ++b) {
        for (uint32_t i = 0; i < frames; ++i) {
            // Time runs on across blocks, so the tone has no jump at a block edge: block 1 starts
            // at 512 / 44100, about 0.0116 s. The 20 blocks last about 0.23 s, in which the sweep
            // ramp at two cycles per second covers nearly half a cycle.
            const double t = (b * frames + i) / 44100.0;
            audio[0][i] = audio[1][i] = static_cast<float>(0.5 * std::sin(2.0 * M_PI * 1000.0 * t));
            audio[2][i] = static_cast<float>(std::fmod(t * 2.0, 1.0));
        }
        lilv_instance_run(instance, frames);
        for (uint32_t i = 0; i < frames; ++i) {
            // Checked before summing, because an infinite sample would make the energy comparison
            // at the end pass.
            ASSERT_TRUE(std::isfinite(audio[3][i]) && std::isfinite(audio[4][i]));
            energyIn += audio[0][i] * audio[0][i];
            energyOut += audio[3][i] * audio[3][i];
        }
    }
    lilv_instance_deactivate(instance);
    lilv_instance_free(instance);

    // One hundredth of the energy is a tenth of the amplitude, or -20 dB. The bound catches a
    // silent left output without fixing the exact sound.
    EXPECT_GT(energyOut, 0.01 * energyIn);
}

} // namespace
