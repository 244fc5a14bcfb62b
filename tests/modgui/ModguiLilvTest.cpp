// SPDX-FileCopyrightText: 2026 Oren Valdis
// SPDX-License-Identifier: ISC

// The MOD GUI bundles as mod-ui finds them through lilv: a modgui:gui for each
// plugin, stated from a bundle of its own that does not declare the plugin
// again, naming files that are there, and a port list that mod-ui can match
// to the plugin's controls.
#include "tests/support/LilvSuite.hpp"

#include "lv2/core/lv2.h"

#include <gtest/gtest.h>
#include <lilv/lilv.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr char modgui[] = "http://moddevices.com/ns/modgui#";

struct Pedal
{
    const char* uri;
    const char* pluginBundle;
    const char* guiBundle;
    const char* enabled; // the port under lv2:enabled, the footswitch's; "" for none
};

const Pedal pedals[] = {
    {"http://vorna-audio.org/lv2/vorna-phaser-stereo-ext", "vorna-phaser-stereo-ext.lv2",
     "vorna-phaser-stereo-ext-modgui.lv2", "lv2_enabled"},
    {"http://vorna-audio.org/lv2/vorna-sweep", "vorna-sweep.lv2", "vorna-sweep-modgui.lv2", ""},
    {"http://vorna-audio.org/lv2/vorna-sweep-cv", "vorna-sweep.lv2", "vorna-sweep-modgui.lv2", ""},
    {"http://vorna-audio.org/lv2/vorna-phaser", "vorna-phaser.lv2", "vorna-phaser-modgui.lv2",
     "lv2_enabled"},
};

class ModguiLilv : public LilvSuite<ModguiLilv, ::testing::TestWithParam<Pedal>>
{
protected:
    void SetUp() override
    {
        plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world), uri(GetParam().uri));
        ASSERT_NE(plugin, nullptr) << GetParam().uri;
        LilvNodes* const guis = lilv_plugin_get_value(plugin, uri(std::string(modgui) + "gui"));
        ASSERT_NE(guis, nullptr) << "no modgui:gui for " << GetParam().uri;
        ASSERT_EQ(lilv_nodes_size(guis), 1u);
        gui = fNodes.emplace_back(lilv_node_duplicate(lilv_nodes_get_first(guis)));
        lilv_nodes_free(guis);
    }

    // The one value of subject-predicate as text, "" for none.
    std::string get(const LilvNode* subject, const std::string& predicate)
    {
        LilvNode* const value = lilv_world_get(world, subject, uri(predicate), nullptr);
        std::string text;
        if (value != nullptr)
            text = lilv_node_is_uri(value) ? lilv_node_as_uri(value) : lilv_node_as_string(value);
        lilv_node_free(value);
        return text;
    }
    static std::string path(const std::string& fileUri)
    {
        char* const parsed = lilv_file_uri_parse(fileUri.c_str(), nullptr);
        const std::string text = parsed != nullptr ? parsed : "";
        lilv_free(parsed);
        return text;
    }
    std::string portValue(const LilvPort* port, const char* predicate)
    {
        LilvNodes* const values = lilv_port_get_value(plugin, port, uri(predicate));
        const std::string text =
            values != nullptr ? lilv_node_as_string(lilv_nodes_get_first(values)) : "";
        lilv_nodes_free(values);
        return text;
    }

    const LilvPlugin* plugin = nullptr;
    const LilvNode* gui = nullptr;
};

namespace fs = std::filesystem;

TEST_P(ModguiLilv, FindsEveryFileTheGuiNamesInItsOwnBundle)
{
    const fs::path bundle = fs::path(VORNA_BUILD_DIR) / GetParam().guiBundle;
    const std::string resources = path(get(gui, std::string(modgui) + "resourcesDirectory"));
    ASSERT_FALSE(resources.empty()) << "no modgui:resourcesDirectory";
    EXPECT_TRUE(fs::is_directory(resources)) << resources;
    EXPECT_EQ(fs::weakly_canonical(resources), fs::weakly_canonical(bundle / "modgui"));
    // The ones MOD's checker wants, then the ones a GUI may have.
    for (const char* file : {"iconTemplate", "stylesheet", "screenshot", "thumbnail",
                             "settingsTemplate", "javascript", "documentation"}) {
        const std::string named = get(gui, std::string(modgui) + file);
        const bool required = std::string(file) != "settingsTemplate" &&
                              std::string(file) != "javascript" &&
                              std::string(file) != "documentation";
        if (named.empty()) {
            EXPECT_FALSE(required) << "no modgui:" << file;
            continue;
        }
        const fs::path found = path(named);
        EXPECT_TRUE(fs::is_regular_file(found)) << file << ": " << found;
        // mod-ui serves a GUI's files from its resources folder alone.
        EXPECT_EQ(fs::weakly_canonical(found).parent_path(), fs::weakly_canonical(resources))
            << file;
    }
    // What the pedal shows as its brand and label.
    EXPECT_EQ(get(gui, std::string(modgui) + "brand"), "ORV");
    LilvNode* const name = lilv_plugin_get_name(plugin);
    EXPECT_EQ(get(gui, std::string(modgui) + "label"), lilv_node_as_string(name));
    lilv_node_free(name);
}

// A GUI bundle that said "<plugin> a lv2:Plugin" would be taken for a second
// copy of the plugin: lilv would keep one of the two, or merge their data.
TEST_P(ModguiLilv, LeavesThePluginInItsOwnBundle)
{
    const std::string bundle = path(lilv_node_as_uri(lilv_plugin_get_bundle_uri(plugin)));
    EXPECT_EQ(fs::weakly_canonical(bundle),
              fs::weakly_canonical(fs::path(VORNA_BUILD_DIR) / GetParam().pluginBundle));
    const LilvNodes* const data = lilv_plugin_get_data_uris(plugin);
    LILV_FOREACH(nodes, i, data)
    {
        const std::string file = path(lilv_node_as_uri(lilv_nodes_get(data, i)));
        EXPECT_EQ(file.find("-modgui.lv2"), std::string::npos) << file;
    }
    EXPECT_TRUE(lilv_plugin_verify(plugin));
}

// mod-ui's controls are the GUI's own list, 0 to N-1 with no gap (a gap leaves an
// empty control), matched to the plugin's ports by symbol: here every control
// input but the footswitch's, in the plugin's order, each under the name it has
// in mod-ui's settings (its short name, or its name).
TEST_P(ModguiLilv, PortsAreThePluginsControlsInOrder)
{
    LilvNodes* const ports =
        lilv_world_find_nodes(world, gui, uri(std::string(modgui) + "port"), nullptr);
    std::vector<std::pair<std::string, std::string>> byIndex(lilv_nodes_size(ports));
    LILV_FOREACH(nodes, i, ports)
    {
        const LilvNode* const port = lilv_nodes_get(ports, i);
        const std::string index = get(port, LV2_CORE__index);
        ASSERT_FALSE(index.empty()) << "a GUI port without lv2:index";
        const size_t position = std::stoul(index);
        ASSERT_LT(position, byIndex.size()) << "GUI port index " << index << " leaves a gap";
        EXPECT_TRUE(byIndex[position].first.empty()) << "two GUI ports at index " << index;
        byIndex[position] = {get(port, LV2_CORE__symbol), get(port, LV2_CORE__name)};
    }
    lilv_nodes_free(ports);

    std::vector<std::pair<std::string, std::string>> controls;
    for (uint32_t i = 0; i < lilv_plugin_get_num_ports(plugin); ++i) {
        const LilvPort* const port = lilv_plugin_get_port_by_index(plugin, i);
        if (!lilv_port_is_a(plugin, port, uri(LV2_CORE__ControlPort)) ||
            !lilv_port_is_a(plugin, port, uri(LV2_CORE__InputPort)) ||
            portValue(port, LV2_CORE__designation) == LV2_CORE__enabled)
            continue;
        std::string shown = portValue(port, LV2_CORE_PREFIX "shortName");
        if (shown.empty())
            shown = portValue(port, LV2_CORE__name);
        controls.emplace_back(lilv_node_as_string(lilv_port_get_symbol(plugin, port)), shown);
    }
    EXPECT_EQ(byIndex, controls);
}

// mod-ui's footswitch writes the port under lv2:enabled (mod-host finds it by
// its designation); mod-ui keeps that port for itself and refuses a control
// that sets it, so it is in no GUI's list. Without one, mod-host bypasses.
TEST_P(ModguiLilv, FootswitchWorksOnTheEnabledPortAlone)
{
    const LilvPort* const enabled = lilv_plugin_get_port_by_designation(
        plugin, uri(LV2_CORE__InputPort), uri(LV2_CORE__enabled));
    const std::string expected = GetParam().enabled;
    if (expected.empty()) {
        EXPECT_EQ(enabled, nullptr);
        return;
    }
    ASSERT_NE(enabled, nullptr);
    EXPECT_EQ(lilv_node_as_string(lilv_port_get_symbol(plugin, enabled)), expected);
    EXPECT_TRUE(lilv_port_has_property(plugin, enabled, uri(LV2_CORE__toggled)));
    LilvNodes* const ports =
        lilv_world_find_nodes(world, gui, uri(std::string(modgui) + "port"), nullptr);
    LILV_FOREACH(nodes, i, ports)
    EXPECT_NE(get(lilv_nodes_get(ports, i), LV2_CORE__symbol), expected);
    lilv_nodes_free(ports);
}

INSTANTIATE_TEST_SUITE_P(Pedals, ModguiLilv, ::testing::ValuesIn(pedals),
                         [](const ::testing::TestParamInfo<Pedal>& info) {
                             std::string name = info.param.uri;
                             name = name.substr(name.rfind('/') + 1);
                             for (char& c : name)
                                 if (c == '-')
                                     c = '_';
                             return name;
                         });

} // namespace
