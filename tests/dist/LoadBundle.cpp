// SPDX-FileCopyrightText: 2026 Oren Valdis
// SPDX-License-Identifier: ISC

// A user's first contact with an unpacked binary archive: lilv finds the
// plugin bundles through LV2_PATH, reads their Turtle files, finds each
// plugin's presets in the preset bundle beside them, its MOD pedal in its
// GUI bundle and its X11 UI, whose module (vorna-ui.so) loads and describes it,
// and instantiates each module. The ext phaser then processes a
// second of noise under a moving sweep, Vorna phaser a second of noise under
// its own sweep, and Vorna sweep and Vorna sweep CV each write a second of
// their sweep. Before that, one instantiation of each finds no memory for the
// module: the phasers'
// std::bad_alloc must be unwound by the system's libgcc_s and caught inside the
// module. Built for each processor the archives are made for, and run there or
// under emulation; linked with -rdynamic so that its malloc is the modules' too.
//   vorna-dist-load LV2_DIR     exits 0 when the plugins unpacked in LV2_DIR worked
#include "tests/support/TestHost.hpp"

#include "lv2/core/lv2.h"
#include "lv2/options/options.h"
#include "lv2/ui/ui.h"
#include "lv2/urid/urid.h"

#include <dlfcn.h>
#include <lilv/lilv.h>
#include <link.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

extern "C" void* __libc_malloc(size_t size);

namespace {

// Addresses of the module's code, and whether malloc refuses calls from there.
uintptr_t moduleLow = 0;
uintptr_t moduleHigh = 0;
volatile bool starving = false;

} // namespace

#pragma GCC visibility push(default)
extern "C" void* malloc(size_t size)
{
    const uintptr_t caller = reinterpret_cast<uintptr_t>(__builtin_return_address(0));
    if (starving && caller >= moduleLow && caller < moduleHigh) {
        errno = ENOMEM;
        return nullptr;
    }
    return __libc_malloc(size);
}
#pragma GCC visibility pop

namespace {

constexpr uint32_t phaserPorts = 11;
constexpr uint32_t audioPorts = 5;  // inputs left, right, sweep; outputs left, right
constexpr uint32_t sweepPorts = 10; // time, sweep (audio or CV), seven controls, position
constexpr uint32_t sweepPosition = 9;
// Vorna phaser: inputs left and right, time, outputs left and right, the ext
// phaser's 6 controls and the sweep's 7, then the position output.
constexpr uint32_t vornaPhaserPorts = 19;
constexpr uint32_t vornaPhaserTime = 2;
constexpr uint32_t vornaPhaserPosition = 18;
constexpr uint32_t blockFrames = 256;

int fail(const std::string& what)
{
    std::fprintf(stderr, "vorna-dist-load: %s\n", what.c_str());
    return 1;
}

// A second of noise on the left, its negative on the right, through a
// phaser in blocks, and what came out of it.
struct StereoNoise
{
    float* in[2];
    float* out[2];
    uint32_t seed = 1;
    double energyIn = 0.0, energyOut = 0.0, energyDiff = 0.0;
    float peak = 0.0f;

    void fill()
    {
        for (uint32_t i = 0; i < blockFrames; ++i) {
            seed = seed * 1664525u + 1013904223u;
            in[0][i] = static_cast<float>(seed >> 8) * (1.0f / 16777216.0f) - 0.5f;
            in[1][i] = -in[0][i];
        }
    }

    // After block b: every output sample finite and within 8 times the input's
    // peak (the feedback resonates, a stable filter only so far).
    int inspect(uint32_t b)
    {
        for (uint32_t i = 0; i < blockFrames; ++i) {
            for (uint32_t ch = 0; ch < 2; ++ch) {
                const float y = out[ch][i], x = in[ch][i];
                if (!std::isfinite(y))
                    return fail("output not finite in block " + std::to_string(b));
                if (!(std::fabs(y) <= 4.0f))
                    return fail("output " + std::to_string(y) + " in block " + std::to_string(b));
                peak = std::max(peak, std::fabs(y));
                energyIn += x * x;
                energyOut += y * y;
                energyDiff += (y - x) * (y - x);
            }
        }
        return 0;
    }

    // Default mix is half wet: neither silence nor the input passed through.
    int verdict(uint32_t blocks) const
    {
        if (!(energyOut > 0.05 * energyIn) || !(energyDiff > 0.01 * energyIn))
            return fail("output energy " + std::to_string(energyOut) + ", difference from input " +
                        std::to_string(energyDiff) + ", input " + std::to_string(energyIn));
        std::printf("processed %u frames, output/input energy %.3f, peak %.3f",
                    blocks * blockFrames, energyOut / energyIn, peak);
        return 0;
    }
};

// Feeds one second of noise in blocks, the sweep a 2 Hz ramp, every control at
// the default its Turtle gives; reports whether the output is finite and phased.
int processPhaser(const LilvPlugin* plugin, LilvInstance* instance, double rate, TestHost::UridMap&)
{
    std::vector<float> audio[audioPorts];
    for (auto& buffer : audio)
        buffer.assign(blockFrames, 0.0f);
    std::vector<float> controls(phaserPorts);
    lilv_plugin_get_port_ranges_float(plugin, nullptr, nullptr, controls.data());
    for (uint32_t i = 0; i < audioPorts; ++i)
        lilv_instance_connect_port(instance, i, audio[i].data());
    for (uint32_t i = audioPorts; i < phaserPorts; ++i)
        lilv_instance_connect_port(instance, i, &controls[i]);

    lilv_instance_activate(instance);
    StereoNoise noise{{audio[0].data(), audio[1].data()}, {audio[3].data(), audio[4].data()}};
    const uint32_t blocks = static_cast<uint32_t>(rate) / blockFrames;
    for (uint32_t b = 0; b < blocks; ++b) {
        noise.fill();
        for (uint32_t i = 0; i < blockFrames; ++i) {
            const double t = (b * blockFrames + i) / rate;
            audio[2][i] = static_cast<float>(std::fmod(2.0 * t, 1.0));
        }
        lilv_instance_run(instance, blockFrames);
        if (noise.inspect(b) != 0)
            return 1;
    }
    lilv_instance_deactivate(instance);
    if (noise.verdict(blocks) != 0)
        return 1;
    std::printf("\n");
    return 0;
}

// One second of noise in blocks with no time information from the host and
// every control at its default: Vorna phaser sweeps by itself, so the output
// is phased, finite and bounded, and the position it reports stays in [0, 1]
// and moves.
int processVornaPhaser(const LilvPlugin* plugin, LilvInstance* instance, double rate,
                       TestHost::UridMap& map)
{
    std::vector<float> audio[4]; // inputs left, right; outputs left, right
    for (auto& buffer : audio)
        buffer.assign(blockFrames, 0.0f);
    std::vector<float> controls(vornaPhaserPorts);
    lilv_plugin_get_port_ranges_float(plugin, nullptr, nullptr, controls.data());
    LV2_Atom_Sequence time{};
    const uint32_t audioIndex[] = {0, 1, 3, 4};
    for (uint32_t i = 0; i < 4; ++i)
        lilv_instance_connect_port(instance, audioIndex[i], audio[i].data());
    lilv_instance_connect_port(instance, vornaPhaserTime, &time);
    for (uint32_t i = 5; i < vornaPhaserPorts; ++i)
        lilv_instance_connect_port(instance, i, &controls[i]);

    lilv_instance_activate(instance);
    StereoNoise noise{{audio[0].data(), audio[1].data()}, {audio[2].data(), audio[3].data()}};
    float low = 1.0f, high = 0.0f;
    const uint32_t blocks = static_cast<uint32_t>(rate) / blockFrames;
    for (uint32_t b = 0; b < blocks; ++b) {
        noise.fill();
        time.atom = LV2_Atom{sizeof(LV2_Atom_Sequence_Body), map.urid(LV2_ATOM__Sequence)};
        time.body = LV2_Atom_Sequence_Body{0, 0};
        controls[vornaPhaserPosition] = -1.0f;
        lilv_instance_run(instance, blockFrames);
        if (noise.inspect(b) != 0)
            return 1;
        const float position = controls[vornaPhaserPosition];
        if (!(position >= 0.0f && position <= 1.0f))
            return fail("position " + std::to_string(position) + " after block " +
                        std::to_string(b));
        low = std::min(low, position);
        high = std::max(high, position);
    }
    lilv_instance_deactivate(instance);
    if (noise.verdict(blocks) != 0)
        return 1;
    if (!(high - low > 0.1f))
        return fail("the position stays within " + std::to_string(low) + ".." +
                    std::to_string(high));
    std::printf(", position from %.3f to %.3f\n", low, high);
    return 0;
}

// A second in blocks, with no time information from the host and every control
// at its default: the sweep stays in [0, 1] and moves, and the position output
// is each block's last sample.
int processSweep(const LilvPlugin* plugin, LilvInstance* instance, double rate,
                 TestHost::UridMap& map)
{
    constexpr uint32_t frames = blockFrames;
    std::vector<float> out(frames);
    std::vector<float> controls(sweepPorts);
    lilv_plugin_get_port_ranges_float(plugin, nullptr, nullptr, controls.data());
    LV2_Atom_Sequence time{};
    lilv_instance_connect_port(instance, 0, &time);
    lilv_instance_connect_port(instance, 1, out.data());
    for (uint32_t i = 2; i < sweepPorts; ++i)
        lilv_instance_connect_port(instance, i, &controls[i]);

    lilv_instance_activate(instance);
    float low = 1.0f, high = 0.0f;
    const uint32_t blocks = static_cast<uint32_t>(rate) / frames;
    for (uint32_t b = 0; b < blocks; ++b) {
        time.atom = LV2_Atom{sizeof(LV2_Atom_Sequence_Body), map.urid(LV2_ATOM__Sequence)};
        time.body = LV2_Atom_Sequence_Body{0, 0};
        controls[sweepPosition] = -1.0f;
        lilv_instance_run(instance, frames);
        if (controls[sweepPosition] != out[frames - 1])
            return fail("position " + std::to_string(controls[sweepPosition]) +
                        ", not the block's last sample " + std::to_string(out[frames - 1]));
        for (uint32_t i = 0; i < frames; ++i) {
            if (!(out[i] >= 0.0f && out[i] <= 1.0f))
                return fail("sweep " + std::to_string(out[i]) + " in block " + std::to_string(b));
            low = std::min(low, out[i]);
            high = std::max(high, out[i]);
        }
    }
    lilv_instance_deactivate(instance);
    if (!(high - low > 0.1f))
        return fail("the sweep stays within " + std::to_string(low) + ".." + std::to_string(high));
    std::printf("wrote %u frames, from %.3f to %.3f\n", blocks * frames, low, high);
    return 0;
}

// Sets moduleLow and moduleHigh to the loaded segments of the object holding address.
bool findModule(const void* address)
{
    struct Search
    {
        uintptr_t address, low, high;
    } search{reinterpret_cast<uintptr_t>(address), 0, 0};
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            Search& s = *static_cast<Search*>(data);
            uintptr_t low = UINTPTR_MAX, high = 0;
            for (int i = 0; i < info->dlpi_phnum; ++i) {
                const auto& segment = info->dlpi_phdr[i];
                if (segment.p_type != PT_LOAD)
                    continue;
                const uintptr_t start = info->dlpi_addr + segment.p_vaddr;
                low = std::min<uintptr_t>(low, start);
                high = std::max<uintptr_t>(high, start + segment.p_memsz);
            }
            if (s.address < low || s.address >= high)
                return 0;
            s.low = low;
            s.high = high;
            return 1;
        },
        &search);
    moduleLow = search.low;
    moduleHigh = search.high;
    return moduleHigh != 0;
}

// Instantiation with no memory for the module fails cleanly, as a host expects.
int starve(const LilvPlugin* plugin, const std::string& library, double rate,
           const LV2_Feature* const* features)
{
    void* const handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
        return fail(dlerror());
    int status = 0;
    if (!findModule(dlsym(handle, "lv2_descriptor"))) {
        status = fail("cannot find the module's code");
    } else {
        starving = true;
        LilvInstance* const instance = lilv_plugin_instantiate(plugin, rate, features);
        starving = false;
        if (instance != nullptr) {
            lilv_instance_free(instance);
            status = fail("instantiated although its operator new had no memory");
        }
    }
    dlclose(handle);
    if (status == 0)
        std::printf("out of memory: instantiation refused; ");
    return status;
}

// The plugin's presets: at least a Default, each read from a file in the
// preset bundle presetDir.
int findPresets(LilvWorld* world, const LilvPlugin* plugin, const std::string& presetDir)
{
    LilvNode* const presetClass = lilv_new_uri(world, "http://lv2plug.in/ns/ext/presets#Preset");
    LilvNode* const labelProperty =
        lilv_new_uri(world, "http://www.w3.org/2000/01/rdf-schema#label");
    LilvNode* const fileProperty =
        lilv_new_uri(world, "http://www.w3.org/2000/01/rdf-schema#seeAlso");
    LilvNodes* const presets = lilv_plugin_get_related(plugin, presetClass);
    std::string problem;
    unsigned count = 0;
    bool withDefault = false;
    LILV_FOREACH(nodes, it, presets)
    {
        const LilvNode* const preset = lilv_nodes_get(presets, it);
        lilv_world_load_resource(world, preset);
        LilvNode* const label = lilv_world_get(world, preset, labelProperty, nullptr);
        LilvNode* const file = lilv_world_get(world, preset, fileProperty, nullptr);
        char* const path =
            file != nullptr ? lilv_file_uri_parse(lilv_node_as_uri(file), nullptr) : nullptr;
        if (path == nullptr || std::string(path).rfind(presetDir + "/", 0) != 0)
            problem = std::string(lilv_node_as_uri(preset)) + " is read from " +
                      (path ? path : "no file");
        withDefault = withDefault ||
                      (label != nullptr && std::string(lilv_node_as_string(label)) == "Default");
        ++count;
        lilv_free(path);
        lilv_node_free(file);
        lilv_node_free(label);
    }
    lilv_nodes_free(presets);
    lilv_node_free(fileProperty);
    lilv_node_free(labelProperty);
    lilv_node_free(presetClass);
    if (!problem.empty())
        return fail(problem + ", not from " + presetDir);
    if (!withDefault)
        return fail("no preset labelled Default among " + std::to_string(count) + " in " +
                    presetDir);
    std::printf("%u presets; ", count);
    return 0;
}

struct Expected
{
    const char* uri;
    const char* bundle; // folder in LV2_DIR
    const char* module;
    const char* presets;  // the folder in LV2_DIR of the plugin's presets
    const char* gui;      // the folder of its MOD pedal in LV2_DIR
    const char* ui;       // its X11 UI's URI
    const char* uiBundle; // the folder in LV2_DIR of the UI's module
    uint32_t ports;
    int (*process)(const LilvPlugin*, LilvInstance*, double, TestHost::UridMap&);
};

const Expected plugins[] = {
    {"http://vorna-audio.org/lv2/vorna-phaser-stereo-ext", "vorna-phaser-stereo-ext.lv2",
     "vorna-phaser-stereo-ext.so", "vorna-phaser-stereo-ext-presets.lv2",
     "vorna-phaser-stereo-ext-modgui.lv2", "http://vorna-audio.org/lv2/vorna-phaser-stereo-ext#ui",
     "vorna-phaser-stereo-ext-ui.lv2", phaserPorts, processPhaser},
    {"http://vorna-audio.org/lv2/vorna-sweep", "vorna-sweep.lv2", "vorna-sweep.so",
     "vorna-sweep-presets.lv2", "vorna-sweep-modgui.lv2",
     "http://vorna-audio.org/lv2/vorna-sweep#ui", "vorna-sweep.lv2", sweepPorts, processSweep},
    {"http://vorna-audio.org/lv2/vorna-sweep-cv", "vorna-sweep.lv2", "vorna-sweep.so",
     "vorna-sweep-presets.lv2", "vorna-sweep-modgui.lv2",
     "http://vorna-audio.org/lv2/vorna-sweep#ui", "vorna-sweep.lv2", sweepPorts, processSweep},
    {"http://vorna-audio.org/lv2/vorna-phaser", "vorna-phaser.lv2", "vorna-phaser.so",
     "vorna-phaser-presets.lv2", "vorna-phaser-modgui.lv2",
     "http://vorna-audio.org/lv2/vorna-phaser#ui", "vorna-phaser.lv2", vornaPhaserPorts,
     processVornaPhaser},
};

// The pedal mod-ui would show: a modgui:gui whose resources folder is in the
// plugin's GUI bundle, with its template there.
int findGui(LilvWorld* world, const LilvPlugin* plugin, const std::string& lv2Dir,
            const Expected& expected)
{
    const std::string modgui = "http://moddevices.com/ns/modgui#";
    LilvNode* const guiKey = lilv_new_uri(world, (modgui + "gui").c_str());
    LilvNode* const resourcesKey = lilv_new_uri(world, (modgui + "resourcesDirectory").c_str());
    LilvNode* const templateKey = lilv_new_uri(world, (modgui + "iconTemplate").c_str());
    LilvNodes* const guis = lilv_plugin_get_value(plugin, guiKey);
    std::string resources, iconTemplate;
    if (guis != nullptr && lilv_nodes_size(guis) == 1) {
        const LilvNode* const gui = lilv_nodes_get_first(guis);
        for (auto [key, text] :
             {std::pair{resourcesKey, &resources}, {templateKey, &iconTemplate}}) {
            LilvNode* const value = lilv_world_get(world, gui, key, nullptr);
            char* const path =
                value != nullptr ? lilv_file_uri_parse(lilv_node_as_uri(value), nullptr) : nullptr;
            *text = path != nullptr ? path : "";
            lilv_free(path);
            lilv_node_free(value);
        }
    }
    lilv_nodes_free(guis);
    lilv_node_free(guiKey);
    lilv_node_free(resourcesKey);
    lilv_node_free(templateKey);
    const std::string folder = lv2Dir + "/" + expected.gui + "/modgui";
    if (resources != folder && resources != folder + "/")
        return fail(std::string(expected.uri) + ": no MOD pedal in " + folder + " (found '" +
                    resources + "')");
    FILE* const file = std::fopen(iconTemplate.c_str(), "r");
    if (file == nullptr)
        return fail(std::string(expected.uri) + ": no template " + iconTemplate);
    std::fclose(file);
    std::printf("its pedal in %s; ", expected.gui);
    return 0;
}

// The plugin's one UI as a desktop host finds it: an X11 UI whose module is
// vorna-ui.so in its UI bundle, which loads with the system's Xlib and Cairo
// and lists the UI's URI among its lv2ui_descriptor entries.
int findUi(LilvWorld* world, const LilvPlugin* plugin, const std::string& lv2Dir,
           const Expected& expected)
{
    LilvUIs* const uis = lilv_plugin_get_uis(plugin);
    LilvNode* const x11 = lilv_new_uri(world, LV2_UI__X11UI);
    std::string uri, module;
    bool isX11 = false;
    if (uis != nullptr && lilv_uis_size(uis) == 1) {
        const LilvUI* const ui = lilv_uis_get(uis, lilv_uis_begin(uis));
        uri = lilv_node_as_uri(lilv_ui_get_uri(ui));
        isX11 = lilv_ui_is_a(ui, x11);
        char* const path =
            lilv_file_uri_parse(lilv_node_as_uri(lilv_ui_get_binary_uri(ui)), nullptr);
        module = path != nullptr ? path : "";
        lilv_free(path);
    }
    const size_t count = uis != nullptr ? lilv_uis_size(uis) : 0;
    lilv_node_free(x11);
    lilv_uis_free(uis);
    if (count != 1)
        return fail(std::to_string(count) + " UIs, not one");
    if (uri != expected.ui || !isX11)
        return fail("UI " + uri + (isX11 ? "" : ", not an X11 UI"));
    if (module != lv2Dir + "/" + expected.uiBundle + "/vorna-ui.so")
        return fail("UI module " + module);
    void* const handle = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
        return fail(std::string("dlopen: ") + dlerror());
    const auto descriptors =
        reinterpret_cast<LV2UI_DescriptorFunction>(dlsym(handle, "lv2ui_descriptor"));
    bool listed = false;
    for (uint32_t index = 0; descriptors != nullptr && index < 64 && !listed; ++index) {
        const LV2UI_Descriptor* const d = descriptors(index);
        if (d == nullptr)
            break;
        listed = d->URI != nullptr && uri == d->URI && d->instantiate != nullptr;
    }
    dlclose(handle);
    if (!listed)
        return fail(module + " does not describe " + uri);
    std::printf("UI loads; ");
    return 0;
}

int load(LilvWorld* world, const std::string& lv2Dir, const Expected& expected)
{
    LilvNode* const uri = lilv_new_uri(world, expected.uri);
    const LilvPlugin* const plugin =
        lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world), uri);
    lilv_node_free(uri);
    if (plugin == nullptr)
        return fail(std::string("no ") + expected.uri + " on LV2_PATH");
    const std::string bundleDir = lv2Dir + "/" + expected.bundle;

    char* const bundlePath =
        lilv_file_uri_parse(lilv_node_as_uri(lilv_plugin_get_bundle_uri(plugin)), nullptr);
    char* const libraryPath =
        lilv_file_uri_parse(lilv_node_as_uri(lilv_plugin_get_library_uri(plugin)), nullptr);
    const std::string foundBundle = bundlePath, library = libraryPath;
    lilv_free(bundlePath);
    lilv_free(libraryPath);
    if (foundBundle != bundleDir + "/")
        return fail("found in " + foundBundle + ", not in " + bundleDir);
    if (library != bundleDir + "/" + expected.module)
        return fail("module " + library);
    if (lilv_plugin_get_num_ports(plugin) != expected.ports)
        return fail(std::to_string(lilv_plugin_get_num_ports(plugin)) + " ports");
    std::printf("found %s; ", library.c_str());
    if (findPresets(world, plugin, lv2Dir + "/" + expected.presets) != 0)
        return 1;
    if (findGui(world, plugin, lv2Dir, expected) != 0)
        return 1;
    if (findUi(world, plugin, lv2Dir, expected) != 0)
        return 1;

    TestHost::UridMap map;
    TestHost::Options options(map);
    options.add(LV2_BUF_SIZE__maxBlockLength, LV2_ATOM__Int, int32_t{4096});
    const auto features = TestHost::features({options.feature(), map.feature()});
    const double rate = 48000.0;
    if (starve(plugin, library, rate, features.data()) != 0)
        return 1;
    LilvInstance* const instance = lilv_plugin_instantiate(plugin, rate, features.data());
    if (instance == nullptr)
        return fail("cannot instantiate " + library);
    const int status = expected.process(plugin, instance, rate, map);
    lilv_instance_free(instance);
    return status;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
        return fail("usage: vorna-dist-load LV2_DIR");
    LilvWorld* const world = lilv_world_new();
    lilv_world_load_all(world);
    int status = 0;
    // Every plugin of the archive has its row, so that none goes unchecked.
    const LilvPlugins* const all = lilv_world_get_all_plugins(world);
    LILV_FOREACH(plugins, it, all)
    {
        const std::string uri = lilv_node_as_uri(lilv_plugin_get_uri(lilv_plugins_get(all, it)));
        if (std::none_of(std::begin(plugins), std::end(plugins),
                         [&](const Expected& e) { return uri == e.uri; }))
            status = fail("no row for " + uri + ", which the archive holds");
    }
    for (const Expected& expected : plugins)
        if (status == 0)
            status = load(world, argv[1], expected);
    lilv_world_free(world);
    return status;
}
