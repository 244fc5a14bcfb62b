// SPDX-FileCopyrightText: 2026 Oren Valdis
// SPDX-License-Identifier: ISC

// The port check both bundles' lilv tests make: each port, in index order, as a
// host reads it from the Turtle (symbol, type, direction and, for controls, the
// ranges), and no port more.
#pragma once

#include "lv2/core/lv2.h"

#include <gtest/gtest.h>
#include <lilv/lilv.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace LilvPorts {

struct Expected
{
    const char* symbol;
    const char* kind; // a port class URI: LV2_CORE__AudioPort, LV2_CORE__ControlPort ...
    bool input;
    float def = NAN, min = NAN, max = NAN; // NaN: no range to check
};

// Not a host call; allocates.
inline void check(LilvWorld* world, const LilvPlugin* plugin, const std::vector<Expected>& expected)
{
    ASSERT_NE(plugin, nullptr);
    const uint32_t count = uint32_t(expected.size());
    ASSERT_EQ(lilv_plugin_get_num_ports(plugin), count);
    std::vector<float> defaults(count), minimums(count), maximums(count);
    lilv_plugin_get_port_ranges_float(plugin, minimums.data(), maximums.data(), defaults.data());
    LilvNode* const inputClass = lilv_new_uri(world, LV2_CORE__InputPort);
    LilvNode* const outputClass = lilv_new_uri(world, LV2_CORE__OutputPort);
    for (uint32_t i = 0; i < count; ++i) {
        const Expected& e = expected[i];
        const LilvPort* const port = lilv_plugin_get_port_by_index(plugin, i);
        ASSERT_NE(port, nullptr) << i;
        EXPECT_STREQ(lilv_node_as_string(lilv_port_get_symbol(plugin, port)), e.symbol);
        LilvNode* const kind = lilv_new_uri(world, e.kind);
        EXPECT_TRUE(lilv_port_is_a(plugin, port, kind)) << e.symbol;
        lilv_node_free(kind);
        EXPECT_TRUE(lilv_port_is_a(plugin, port, e.input ? inputClass : outputClass)) << e.symbol;
        if (!std::isnan(e.def)) {
            EXPECT_EQ(defaults[i], e.def) << e.symbol;
            EXPECT_EQ(minimums[i], e.min) << e.symbol;
            EXPECT_EQ(maximums[i], e.max) << e.symbol;
        }
    }
    lilv_node_free(inputClass);
    lilv_node_free(outputClass);
}

} // namespace LilvPorts
