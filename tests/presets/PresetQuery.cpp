// SPDX-FileCopyrightText: 2026 Oren Valdis
// SPDX-License-Identifier: ISC

// What lilv reads from the preset bundles on LV2_PATH, as lines that the host
// tests (jalv, Ardour) compare with what each host says:
//   vorna-test-preset-query list PLUGIN_URI
//       one "URI (label)" line per preset of the plugin, as jalv's console
//       lists them, sorted
//   vorna-test-preset-query values PRESET_URI
//       one "INDEX SYMBOL VALUE" line per port the preset sets, by port index
// Exits 0 on success, 1 when the plugin or preset is unknown or a value is no
// number, 2 on a usage error.
#include "tests/presets/PresetValues.hpp"
#include "tests/support/LilvWorld.hpp"
#include "tests/support/UridMap.hpp"

#include "lv2/presets/presets.h"

#include <lilv/lilv.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

int list(LilvWorld* world, const char* pluginUri)
{
    LilvNode* const uri = lilv_new_uri(world, pluginUri);
    const LilvPlugin* const plugin =
        lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world), uri);
    lilv_node_free(uri);
    if (plugin == nullptr) {
        std::fprintf(stderr, "vorna-test-preset-query: no plugin %s\n", pluginUri);
        return 1;
    }
    LilvNode* const presetClass = lilv_new_uri(world, LV2_PRESETS__Preset);
    LilvNode* const labelProperty =
        lilv_new_uri(world, "http://www.w3.org/2000/01/rdf-schema#label");
    LilvNodes* const presets = lilv_plugin_get_related(plugin, presetClass);
    std::vector<std::string> lines;
    LILV_FOREACH(nodes, it, presets)
    {
        const LilvNode* const preset = lilv_nodes_get(presets, it);
        lilv_world_load_resource(world, preset);
        LilvNode* const label = lilv_world_get(world, preset, labelProperty, nullptr);
        lines.push_back(std::string(lilv_node_as_uri(preset)) + " (" +
                        (label != nullptr ? lilv_node_as_string(label) : "") + ")");
        lilv_node_free(label);
    }
    lilv_nodes_free(presets);
    lilv_node_free(labelProperty);
    lilv_node_free(presetClass);
    std::sort(lines.begin(), lines.end());
    for (const std::string& line : lines)
        std::printf("%s\n", line.c_str());
    return 0;
}

int values(LilvWorld* world, const char* presetUri)
{
    Support::UridMap map;
    LilvNode* const uri = lilv_new_uri(world, presetUri);
    const PresetValues::Preset preset = PresetValues::read(world, map, uri);
    lilv_node_free(uri);
    LilvNode* const pluginUri = lilv_new_uri(world, preset.plugin.c_str());
    const LilvPlugin* const plugin =
        preset.plugin.empty()
            ? nullptr
            : lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world), pluginUri);
    lilv_node_free(pluginUri);
    if (plugin == nullptr) {
        std::fprintf(stderr, "vorna-test-preset-query: no preset %s for a known plugin\n",
                     presetUri);
        return 1;
    }
    std::vector<std::pair<uint32_t, const PresetValues::PortValue*>> ports;
    for (const PresetValues::PortValue& v : preset.ports) {
        LilvNode* const symbol = lilv_new_string(world, v.symbol.c_str());
        const LilvPort* const port = lilv_plugin_get_port_by_symbol(plugin, symbol);
        lilv_node_free(symbol);
        if (port == nullptr || std::isnan(v.value)) {
            std::fprintf(stderr, "vorna-test-preset-query: %s sets %s: %s\n", presetUri,
                         port == nullptr ? "no port of its plugin" : "no number", v.symbol.c_str());
            return 1;
        }
        ports.emplace_back(lilv_port_get_index(plugin, port), &v);
    }
    std::sort(ports.begin(), ports.end());
    for (const auto& [index, v] : ports)
        std::printf("%u %s %.9g\n", index, v->symbol.c_str(), v->value);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3 || (std::strcmp(argv[1], "list") != 0 && std::strcmp(argv[1], "values") != 0)) {
        std::fprintf(stderr,
                     "usage: vorna-test-preset-query list PLUGIN_URI | values PRESET_URI\n");
        return 2;
    }
    LilvWorld* const world = loadLilvWorld();
    const int status =
        std::strcmp(argv[1], "list") == 0 ? list(world, argv[2]) : values(world, argv[2]);
    lilv_world_free(world);
    return status;
}
