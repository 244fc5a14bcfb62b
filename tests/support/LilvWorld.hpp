// SPDX-FileCopyrightText: 2026 Oren Valdis
// SPDX-License-Identifier: ISC

// A lilv world as a host loads it, for tests that find bundles through LV2_PATH.
#pragma once

#include <lilv/lilv.h>

// Caller frees it with lilv_world_free.
inline LilvWorld* loadLilvWorld()
{
    LilvWorld* const world = lilv_world_new();
    lilv_world_load_all(world);
    // LV2_PATH names only the build, so the plugin classes come from the installed core.
    LilvNode* const core = lilv_new_file_uri(world, nullptr, "/usr/lib/lv2/core.lv2/");
    lilv_world_load_bundle(world, core);
    lilv_node_free(core);
    lilv_world_load_specifications(world);
    lilv_world_load_plugin_classes(world);
    return world;
}
