// SPDX-FileCopyrightText: 2026 Oren Valdis
// SPDX-License-Identifier: ISC

// The UIs as hosts find them through lilv: one X11 UI for each plugin, in the
// bundle the plugin's host reads, its binary the UI module beside it, and
// every feature and interface the module uses declared (ui:parent and the rest
// optional, as it does without them), nothing declared that it lacks.
#include "lv2/options/options.h"
#include "lv2/ui/ui.h"
#include "lv2/urid/urid.h"

#include "tests/support/LilvWorld.hpp"
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <lilv/lilv.h>

#include <set>
#include <string>

namespace {

// Prefix for the terms the port notification test builds by appending their names, such as
// "plugin".
const std::string uiNs = "http://lv2plug.in/ns/extensions/ui#";

// What the module's code asks a host for (ui/Lv2Ui.cpp: readFeatures) and
// offers it (extensionData). None of it required.
const std::set<std::string> usedFeatures = {
    LV2_UI__parent,        LV2_UI__resize,       LV2_UI__touch,
    LV2_UI__idleInterface, LV2_OPTIONS__options, LV2_URID__map,
};
// Checked against both the Turtle data and the loaded module, so a new interface has to be added
// in the code, the data and here together.
const std::set<std::string> offeredInterfaces = {
    LV2_UI__idleInterface,
    LV2_UI__showInterface,
    LV2_UI__resize,
};
// Every interface of the UI extension a host may ask a UI for.
const char* const anyInterface[] = {
    LV2_UI__idleInterface, LV2_UI__showInterface, LV2_UI__resize,       LV2_UI__portMap,
    LV2_UI__portSubscribe, LV2_UI__touch,         LV2_UI__peakProtocol, LV2_OPTIONS__interface,
};

// One row per plugin, not per UI: vorna-sweep and vorna-sweep-cv share a UI and its bundle, so the
// sweep UI is checked once for each of them.
struct Expected
{
    const char* plugin;
    const char* ui;
    // Starts and ends with a slash, as it serves both as a piece to find in a bundle's URI and as
    // the middle of a path after VORNA_BUILD_DIR.
    const char* bundle;       // the folder that declares it
    const char* notify;       // the output port it reads, or null
    // Read only when notify is set; the row without a notification leaves it at 0.
    uint32_t notifyIndex = 0; // that port's index
} const expected[] = {
    {"http://vorna-audio.org/lv2/vorna-phaser", "http://vorna-audio.org/lv2/vorna-phaser#ui",
     "/vorna-phaser.lv2/", "position", 18},
    {"http://vorna-audio.org/lv2/vorna-phaser-stereo-ext",
     "http://vorna-audio.org/lv2/vorna-phaser-stereo-ext#ui", "/vorna-phaser-stereo-ext-ui.lv2/",
     nullptr},
    {"http://vorna-audio.org/lv2/vorna-sweep", "http://vorna-audio.org/lv2/vorna-sweep#ui",
     "/vorna-sweep.lv2/", "position", 9},
    {"http://vorna-audio.org/lv2/vorna-sweep-cv", "http://vorna-audio.org/lv2/vorna-sweep#ui",
     "/vorna-sweep.lv2/", "position", 9},
};

class UiTurtle : public ::testing::Test
{
protected:
    // Loaded once and shared by the tests of this suite, which only look things up or load further
    // data into it. Nodes made by a test are freed in that test, before the world goes.
    static void SetUpTestSuite() { world = loadLilvWorld(); }
    static void TearDownTestSuite()
    {
        lilv_world_free(world);
        world = nullptr;
    }

    // Collects the objects of all statements with this subject and predicate. As a set it ignores
    // order and repeats, so tests can compare whole declarations.
    std::set<std::string> values(const LilvNode* subject, const std::string& predicate)
    {
        LilvNode* p = lilv_new_uri(world, predicate.c_str());
        // No match gives an empty set, as lilv treats a null collection as an empty one; the check
        // for required features needs this.
        LilvNodes* nodes = lilv_world_find_nodes(world, subject, p, nullptr);
        std::set<std::string> out;
        LILV_FOREACH(nodes, i, nodes)
        out.insert(lilv_node_as_string(lilv_nodes_get(nodes, i)));
        lilv_nodes_free(nodes);
        lilv_node_free(p);
        return out;
    }

    static LilvWorld* world;
};

LilvWorld* UiTurtle::world = nullptr;

TEST_F(UiTurtle, EachPluginHasItsX11UiInTheBundleItsHostReads)
{
    const LilvPlugins* plugins = lilv_world_get_all_plugins(world);
    LilvNode* x11 = lilv_new_uri(world, LV2_UI__X11UI);
    for (const Expected& e : expected) {
        LilvNode* uri = lilv_new_uri(world, e.plugin);
        const LilvPlugin* plugin = lilv_plugins_get_by_uri(plugins, uri);
        lilv_node_free(uri);
        ASSERT_NE(plugin, nullptr) << e.plugin;
        // The collection belongs to the caller, but the UI taken from it does not: ui is valid
        // only until lilv_uis_free below.
        LilvUIs* uis = lilv_plugin_get_uis(plugin);
        ASSERT_EQ(lilv_uis_size(uis), 1u) << e.plugin;
        const LilvUI* ui = lilv_uis_get(uis, lilv_uis_begin(uis));
        EXPECT_STREQ(lilv_node_as_uri(lilv_ui_get_uri(ui)), e.ui);
        EXPECT_TRUE(lilv_ui_is_a(ui, x11)) << e.ui;
        // Copied into strings, so they don't depend on the nodes, which belong to the UI.
        const std::string bundle = lilv_node_as_uri(lilv_ui_get_bundle_uri(ui));
        const std::string binary = lilv_node_as_uri(lilv_ui_get_binary_uri(ui));
        EXPECT_NE(bundle.find(e.bundle), std::string::npos) << bundle;
        // A bundle's URI ends in a slash, so the file name is appended directly. Equality puts the
        // binary in the very bundle that declares the UI.
        EXPECT_EQ(binary, bundle + "vorna-ui.so");
        lilv_uis_free(uis);
    }
    lilv_node_free(x11);
}

TEST_F(UiTurtle, FeaturesAndInterfacesAreDeclaredAsTheModuleUsesThem)
{
    for (const Expected& e : expected) {
        LilvNode* ui = lilv_new_uri(world, e.ui);
        // Loads the files that the UI's seeAlso links name. Without it the queries below could
        // miss what is declared outside the manifest.
        lilv_world_load_resource(world, ui);
        // Whole sets are compared here and in the next two checks, so an extra declaration fails
        // as a missing one does.
        EXPECT_EQ(values(ui, LV2_CORE__requiredFeature), std::set<std::string>{}) << e.ui;
        EXPECT_EQ(values(ui, LV2_CORE__optionalFeature), usedFeatures) << e.ui;
        EXPECT_EQ(values(ui, LV2_CORE__extensionData), offeredInterfaces) << e.ui;
        const auto options = values(ui, LV2_OPTIONS__supportedOption);
        // Only the scale factor has to be listed; further options would not fail here.
        EXPECT_EQ(options.count(LV2_UI__scaleFactor), 1u) << e.ui;
        lilv_node_free(ui);
    }
}

TEST_F(UiTurtle, TheModuleOffersExactlyTheDeclaredInterfaces)
{
    for (const Expected& e : expected) {
        // Loads the module from the row's own bundle, so each bundle's binary must itself contain
        // the UI declared there.
        const std::string path = std::string(VORNA_BUILD_DIR) + e.bundle + "vorna-ui.so";
        // Kept loaded, with Cairo and pixman, as in a desktop host, which has
        // them loaded itself: pixman's constructor allocates tables that its
        // unloading drops, which LeakSanitizer would take for ours.
        void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
        ASSERT_NE(module, nullptr) << dlerror();
        auto entry = reinterpret_cast<LV2UI_DescriptorFunction>(dlsym(module, "lv2ui_descriptor"));
        ASSERT_NE(entry, nullptr);
        const LV2UI_Descriptor* found = nullptr;
        for (uint32_t i = 0; const LV2UI_Descriptor* d = entry(i); ++i)
            if (std::string(d->URI) == e.ui)
                found = d;
        ASSERT_NE(found, nullptr) << e.ui;
        // Works both ways: an offered interface must be returned, and one that is not offered,
        // such as the port map, must give null.
        for (const char* uri : anyInterface)
            EXPECT_EQ(found->extension_data(uri) != nullptr, offeredInterfaces.count(uri) == 1)
                << e.ui << " " << uri;
        EXPECT_EQ(found->extension_data(nullptr), nullptr);
        // Indices 0 to 2 are the three UIs, so 3 is the first past the end. The largest index is
        // tried as well.
        EXPECT_EQ(entry(3), nullptr);
        EXPECT_EQ(entry(0xffffffffu), nullptr);
        // Gives back the reference only; with RTLD_NODELETE the module stays in memory.
        dlclose(module);
    }
}

TEST_F(UiTurtle, PortNotificationsNameThePositionOutputTheUiReads)
{
    const LilvPlugins* plugins = lilv_world_get_all_plugins(world);
    LilvNode* notification = lilv_new_uri(world, (uiNs + "portNotification").c_str());
    LilvNode* pluginKey = lilv_new_uri(world, (uiNs + "plugin").c_str());
    LilvNode* symbolKey = lilv_new_uri(world, LV2_CORE__symbol);
    LilvNode* output = lilv_new_uri(world, LV2_CORE__OutputPort);
    LilvNode* control = lilv_new_uri(world, LV2_CORE__ControlPort);
    for (const Expected& e : expected) {
        LilvNode* ui = lilv_new_uri(world, e.ui);
        lilv_world_load_resource(world, ui);
        LilvNode* pluginUri = lilv_new_uri(world, e.plugin);
        std::set<std::string> symbols;
        // Each match is a notification entry, a node with its own plugin and symbol statements,
        // which are looked up below.
        LilvNodes* entries = lilv_world_find_nodes(world, ui, notification, nullptr);
        LILV_FOREACH(nodes, i, entries)
        {
            const LilvNode* entry = lilv_nodes_get(entries, i);
            // A UI shared by two plugins can have an entry for each, so entries for the other
            // plugin are skipped; otherwise one plugin's entry could hide that the other's is
            // missing.
            if (!lilv_world_ask(world, entry, pluginKey, pluginUri))
                continue;
            // lilv_world_get returns a new node that the caller frees, hence the copy into symbols
            // first.
            LilvNode* symbol = lilv_world_get(world, entry, symbolKey, nullptr);
            ASSERT_NE(symbol, nullptr);
            symbols.insert(lilv_node_as_string(symbol));
            lilv_node_free(symbol);
        }
        lilv_nodes_free(entries);
        // The ext UI reads no output port, so an entry for it would be wrong.
        if (!e.notify) {
            EXPECT_TRUE(symbols.empty()) << e.ui;
        } else {
            EXPECT_EQ(symbols, std::set<std::string>{e.notify}) << e.plugin;
            const LilvPlugin* plugin = lilv_plugins_get_by_uri(plugins, pluginUri);
            ASSERT_NE(plugin, nullptr);
            LilvNode* symbol = lilv_new_string(world, e.notify);
            const LilvPort* port = lilv_plugin_get_port_by_symbol(plugin, symbol);
            lilv_node_free(symbol);
            ASSERT_NE(port, nullptr) << e.plugin;
            // Turtle names the port by symbol, but a host delivers port events by index. Both must
            // mean the same port: "position" is 18 on the phaser and 9 on both sweep plugins.
            EXPECT_EQ(lilv_port_get_index(plugin, port), e.notifyIndex) << e.plugin;
            EXPECT_TRUE(lilv_port_is_a(plugin, port, output));
            EXPECT_TRUE(lilv_port_is_a(plugin, port, control));
        }
        lilv_node_free(pluginUri);
        lilv_node_free(ui);
    }
    for (LilvNode* n : {notification, pluginKey, symbolKey, output, control})
        lilv_node_free(n);
}

} // namespace
