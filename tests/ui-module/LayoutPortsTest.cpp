// SPDX-FileCopyrightText: 2026 Oren Valdis
// SPDX-License-Identifier: ISC

// The pedals' controls against the plugins' ports as hosts read them through
// lilv: each control sits on an input control port of every plugin that shows
// the UI, with that port's range and default, its logarithmic scale and its
// integer steps, a list with a row for each of its scale points, and every
// input control port has a control. A port changed in the Turtle cannot leave
// its knob behind.
#include "ui/Pedal.hpp"

#include "tests/support/LilvWorld.hpp"

#include <gtest/gtest.h>
#include <lilv/lilv.h>

#include <string>

namespace {

// Pairs a plugin with the UI that shows it. A UI may appear more than once: vorna-sweep-cv is
// paired with the UI of vorna-sweep, so that one layout has to match the ports of both plugins.
struct Shown
{
    const char* plugin;
    const char* ui;
} const shown[] = {
    {"http://vorna-audio.org/lv2/vorna-phaser", "http://vorna-audio.org/lv2/vorna-phaser#ui"},
    {"http://vorna-audio.org/lv2/vorna-phaser-stereo-ext",
     "http://vorna-audio.org/lv2/vorna-phaser-stereo-ext#ui"},
    {"http://vorna-audio.org/lv2/vorna-sweep", "http://vorna-audio.org/lv2/vorna-sweep#ui"},
    {"http://vorna-audio.org/lv2/vorna-sweep-cv", "http://vorna-audio.org/lv2/vorna-sweep#ui"},
};

TEST(LayoutPorts, EachControlIsItsPortAsThePluginDeclaresIt)
{
    LilvWorld* world = loadLilvWorld();
    const LilvPlugins* plugins = lilv_world_get_all_plugins(world);
    LilvNode* input = lilv_new_uri(world, LILV_URI_INPUT_PORT);
    LilvNode* control = lilv_new_uri(world, LILV_URI_CONTROL_PORT);
    LilvNode* logarithmic = lilv_new_uri(world, "http://lv2plug.in/ns/ext/port-props#logarithmic");
    LilvNode* integer = lilv_new_uri(world, LV2_CORE_PREFIX "integer");
    LilvNode* toggled = lilv_new_uri(world, LV2_CORE_PREFIX "toggled");
    for (const Shown& s : shown) {
        SCOPED_TRACE(s.plugin);
        LilvNode* uri = lilv_new_uri(world, s.plugin);
        // The plugin belongs to the world, not to the URI node it was looked up by, so the node
        // can go at once and the plugin is never freed here.
        const LilvPlugin* plugin = lilv_plugins_get_by_uri(plugins, uri);
        lilv_node_free(uri);
        ASSERT_NE(plugin, nullptr);
        const VornaUi::Layout* layout = VornaUi::layoutFor(s.ui);
        ASSERT_NE(layout, nullptr);
        // Counts ports of every kind, audio and outputs included, unlike the count of input
        // control ports below.
        EXPECT_EQ(layout->portCount, lilv_plugin_get_num_ports(plugin));
        uint32_t inputs = 0;
        for (uint32_t i = 0; i < lilv_plugin_get_num_ports(plugin); ++i) {
            const LilvPort* port = lilv_plugin_get_port_by_index(plugin, i);
            // Adds 1 only when both classes hold: an audio input fails the second test, a control
            // output the first.
            inputs += lilv_port_is_a(plugin, port, input) && lilv_port_is_a(plugin, port, control);
        }
        // Catches a port added in the Turtle without a control, which the loop below would miss
        // because it walks the layout's controls only.
        EXPECT_EQ(layout->controls.size(), inputs) << "a control for each input control port";
        for (const VornaUi::Control& c : layout->controls) {
            SCOPED_TRACE(c.label);
            // Must come before the lookup by index, which needs a port that exists.
            ASSERT_LT(c.port, lilv_plugin_get_num_ports(plugin));
            const LilvPort* port = lilv_plugin_get_port_by_index(plugin, c.port);
            ASSERT_TRUE(lilv_port_is_a(plugin, port, input) &&
                        lilv_port_is_a(plugin, port, control));
            // lilv fills these with new nodes that the caller frees, and leaves one null where the
            // port declares no such value, hence the check before they are read.
            LilvNode *def = nullptr, *min = nullptr, *max = nullptr;
            lilv_port_get_range(plugin, port, &def, &min, &max);
            ASSERT_TRUE(def && min && max);
            EXPECT_FLOAT_EQ(c.minimum, lilv_node_as_float(min));
            EXPECT_FLOAT_EQ(c.maximum, lilv_node_as_float(max));
            EXPECT_FLOAT_EQ(c.defaultValue, lilv_node_as_float(def));
            lilv_node_free(def);
            lilv_node_free(min);
            lilv_node_free(max);
            EXPECT_EQ(c.logarithmic, lilv_port_has_property(plugin, port, logarithmic));
            // A toggled port has only off and on, so its control must move in whole steps just as
            // an integer port's does.
            const bool stepped = lilv_port_has_property(plugin, port, integer) ||
                                 lilv_port_has_property(plugin, port, toggled);
            EXPECT_EQ(c.integer, stepped);
            LilvScalePoints* points = lilv_port_get_scale_points(plugin, port);
            // Only a list has to have scale points; a control of another kind passes with or
            // without them.
            if (c.kind == VornaUi::Kind::List) {
                ASSERT_NE(points, nullptr);
                EXPECT_EQ(c.options.size(), lilv_scale_points_size(points));
                LILV_FOREACH(scale_points, p, points)
                {
                    const LilvScalePoint* point = lilv_scale_points_get(points, p);
                    const float value = lilv_node_as_float(lilv_scale_point_get_value(point));
                    // The value of a scale point is its row: 2.0 must carry the label of
                    // options[2]. A value of 1.5 is cut to row 1, differs from 1.0 and stops the
                    // test before options is indexed.
                    const size_t row = size_t(value);
                    ASSERT_TRUE(value == float(row) && row < c.options.size()) << value;
                    EXPECT_EQ(std::string(c.options[row]),
                              lilv_node_as_string(lilv_scale_point_get_label(point)));
                }
            }
            // The points, with their values and labels, belong to this collection and go with it.
            lilv_scale_points_free(points);
        }
    }
    // These nodes were made in the world, so they are freed before it.
    for (LilvNode* node : {input, control, logarithmic, integer, toggled})
        lilv_node_free(node);
    lilv_world_free(world);
}

} // namespace
