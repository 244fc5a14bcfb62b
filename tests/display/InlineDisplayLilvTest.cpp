// SPDX-FileCopyrightText: 2026 Oren Valdis
// SPDX-License-Identifier: ISC

// What Ardour reads of the inline display before it asks a plugin for it:
// Ardour's LV2 host asks lilv whether the plugin lists the interface as
// extension data, and only then calls extension_data; it offers queue_draw,
// which the plugins take as an optional feature. Ardour 7's Lua bindings
// cannot say whether it found the display (Plugin has no has_inline_display
// there), so this is the check of what Ardour finds, with the call itself
// made as Ardour makes it in InlineDisplayTest.cpp.

#include "tests/display/DisplayHost.hpp"
#include "tests/support/LilvSuite.hpp"

#include <gtest/gtest.h>
#include <lilv/lilv.h>

namespace {

class InlineDisplayLilv : public LilvSuite<InlineDisplayLilv>
{
};

TEST_F(InlineDisplayLilv, VornaPhaserAndBothSweepsListTheInterfaceAndTakeQueueDrawOptionally)
{
    for (const char* const plugin :
         {"http://vorna-audio.org/lv2/vorna-phaser", "http://vorna-audio.org/lv2/vorna-sweep",
          "http://vorna-audio.org/lv2/vorna-sweep-cv"}) {
        SCOPED_TRACE(plugin);
        const LilvPlugin* const p = find(plugin);
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(lilv_plugin_has_extension_data(p, uri(DisplayHost::interfaceUri)));
        LilvNodes* const optional = lilv_plugin_get_optional_features(p);
        EXPECT_TRUE(lilv_nodes_contains(optional, uri(DisplayHost::queueDrawUri)));
        lilv_nodes_free(optional);
        LilvNodes* const required = lilv_plugin_get_required_features(p);
        EXPECT_FALSE(lilv_nodes_contains(required, uri(DisplayHost::queueDrawUri)));
        lilv_nodes_free(required);
    }
    // The ext phaser's bundle stays as it was: no display.
    const LilvPlugin* const ext = find("http://vorna-audio.org/lv2/vorna-phaser-stereo-ext");
    ASSERT_NE(ext, nullptr);
    EXPECT_FALSE(lilv_plugin_has_extension_data(ext, uri(DisplayHost::interfaceUri)));
    EXPECT_FALSE(lilv_plugin_has_feature(ext, uri(DisplayHost::queueDrawUri)));
}

} // namespace
