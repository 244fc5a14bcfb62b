// SPDX-FileCopyrightText: 2026 Oren Valdis
// SPDX-License-Identifier: ISC

/* The archives on an older system: a host built for each processor against the
 * C library, lilv and loader of a Debian 11 root, and run with the root's own
 * loader (under qemu-user for Arm), so that nothing of this machine's newer
 * system is loaded. Plain C: a C++ host would need this machine's newer C++
 * runtime. Debian 11's own lv2file gives no options feature, which the phaser
 * requires.
 *
 * lilv finds every plugin of the bundles in LV2_DIR (Vorna sweep's bundle may
 * hold more than one), and each plugin's presets, a Default among them, in the
 * preset bundle beside its own. Each phaser is first instantiated once with no
 * memory for its module: its std::bad_alloc must unwind through the root's
 * libgcc_s and come back as NULL. Then the ext phaser renders three seconds of
 * stereo noise under a sweep ramp and Vorna phaser three seconds under its own
 * sweep (neither silence nor the input must come out, nor anything beyond
 * bounds, and Vorna phaser's position must stay in [0, 1] and move), and each
 * plugin of Vorna sweep's bundle runs a second, vorna-sweep's sweep staying in
 * [0, 1] and moving. Last, every object in the process must come from ROOT or
 * LV2_DIR.
 * Each plugin's one UI, an X11 UI in the bundle the table names, is loaded by
 * its module (vorna-ui.so) with dlopen, which must list the UI's URI among its
 * lv2ui_descriptor entries: in a root with Xlib and Cairo (x11), and in a root
 * without them (no-x11) dlopen must fail for want of them, while the plugins
 * above still run there.
 * Linked with -rdynamic so that its malloc is the modules' too.
 *   vorna-root-host ROOT LV2_DIR x11|no-x11   exits 0 when all of that held */
#define _GNU_SOURCE /* dl_iterate_phdr */

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <dlfcn.h>
#include <errno.h>
#include <link.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define BLOCK 256
#define RATE 48000.0
#define MAX_PORTS 32

extern void* __libc_malloc(size_t size);

/* The module's loaded segments, and whether malloc refuses calls from there. */
static uintptr_t module_low, module_high;
static volatile int starving;
static int refused;

__attribute__((visibility("default"))) void* malloc(size_t size)
{
    const uintptr_t caller = (uintptr_t)__builtin_return_address(0);
    if (starving && caller >= module_low && caller < module_high) {
        ++refused;
        errno = ENOMEM;
        return NULL;
    }
    return __libc_malloc(size);
}

static int fail(const char* what, const char* detail)
{
    fflush(stdout);
    fprintf(stderr, "vorna-root-host: %s%s%s\n", what, detail ? ": " : "", detail ? detail : "");
    return 1;
}

/* urid:map over a fixed table; the plugins map a handful of URIs. */
static char* uris[64];
static uint32_t uri_count;

static LV2_URID map_uri(LV2_URID_Map_Handle handle, const char* uri)
{
    (void)handle;
    for (uint32_t i = 0; i < uri_count; ++i)
        if (strcmp(uris[i], uri) == 0)
            return i + 1;
    if (uri_count == sizeof uris / sizeof uris[0])
        return 0;
    uris[uri_count] = strdup(uri);
    return uris[uri_count] ? ++uri_count : 0;
}

static LV2_URID_Map map = {NULL, map_uri};

/* One instance with every port connected: audio and CV to buffers, controls to
 * their defaults, atom inputs to an empty sequence, atom outputs to space. */
struct Run
{
    LilvInstance* instance;
    uint32_t ports;
    int is_audio[MAX_PORTS], is_input[MAX_PORTS], is_atom[MAX_PORTS];
    float audio[MAX_PORTS][BLOCK];
    float control[MAX_PORTS];
    LV2_Atom_Sequence atom[MAX_PORTS][8];
};

struct Nodes
{
    LilvNode *audio, *cv, *control, *atom, *input;
};

static int connect_ports(const LilvPlugin* plugin, const struct Nodes* nodes, struct Run* run)
{
    run->ports = lilv_plugin_get_num_ports(plugin);
    if (run->ports > MAX_PORTS)
        return fail("too many ports", lilv_node_as_uri(lilv_plugin_get_uri(plugin)));
    float defaults[MAX_PORTS];
    lilv_plugin_get_port_ranges_float(plugin, NULL, NULL, defaults);
    for (uint32_t i = 0; i < run->ports; ++i) {
        const LilvPort* port = lilv_plugin_get_port_by_index(plugin, i);
        run->is_input[i] = lilv_port_is_a(plugin, port, nodes->input);
        run->is_audio[i] =
            lilv_port_is_a(plugin, port, nodes->audio) || lilv_port_is_a(plugin, port, nodes->cv);
        run->is_atom[i] = lilv_port_is_a(plugin, port, nodes->atom);
        void* where = run->audio[i];
        if (lilv_port_is_a(plugin, port, nodes->control)) {
            run->control[i] = defaults[i] == defaults[i] ? defaults[i] : 0.0f;
            where = &run->control[i];
        } else if (run->is_atom[i]) {
            where = run->atom[i];
        }
        memset(run->audio[i], 0, sizeof run->audio[i]);
        lilv_instance_connect_port(run->instance, i, where);
    }
    return 0;
}

/* Before each block: atom inputs empty, atom outputs with all their space. */
static void reset_atoms(struct Run* run)
{
    for (uint32_t i = 0; i < run->ports; ++i) {
        if (!run->is_atom[i])
            continue;
        LV2_Atom_Sequence* seq = run->atom[i];
        if (run->is_input[i]) {
            seq->atom.size = sizeof(LV2_Atom_Sequence_Body);
            seq->atom.type = map_uri(NULL, LV2_ATOM__Sequence);
        } else {
            seq->atom.size = sizeof run->atom[i] - sizeof(LV2_Atom);
            seq->atom.type = map_uri(NULL, LV2_ATOM__Chunk);
        }
        seq->body.unit = 0;
        seq->body.pad = 0;
    }
}

static int is_finite(float x)
{
    return x - x == 0.0f;
}

/* Three seconds of noise, its negative on the right, under a 0.5 Hz sweep ramp
 * on a third audio input where the phaser has one, or else under its own
 * sweep, whose position it reports on its control output. */
static int render_phaser(struct Run* run)
{
    uint32_t in[3], out[2], ins = 0, outs = 0, position = UINT32_MAX;
    for (uint32_t i = 0; i < run->ports; ++i) {
        if (!run->is_audio[i]) {
            if (!run->is_input[i] && !run->is_atom[i])
                position = i;
            continue;
        }
        if (run->is_input[i] && ins < 3)
            in[ins++] = i;
        else if (!run->is_input[i] && outs < 2)
            out[outs++] = i;
    }
    const int sweep_input = ins == 3;
    if ((!sweep_input && ins != 2) || outs != 2)
        return fail("the phaser has not 2 or 3 audio inputs and 2 outputs", NULL);
    if (!sweep_input && position == UINT32_MAX)
        return fail("the phaser has neither a sweep input nor a position output", NULL);
    uint32_t seed = 1;
    double energy_in = 0, energy_out = 0, energy_diff = 0;
    float low = 1.0f, high = 0.0f;
    const uint32_t blocks = (uint32_t)(3 * RATE) / BLOCK;
    lilv_instance_activate(run->instance);
    for (uint32_t b = 0; b < blocks; ++b) {
        for (uint32_t j = 0; j < BLOCK; ++j) {
            seed = seed * 1664525u + 1013904223u;
            run->audio[in[0]][j] = (float)(seed >> 8) * (1.0f / 16777216.0f) - 0.5f;
            run->audio[in[1]][j] = -run->audio[in[0]][j];
            if (sweep_input)
                run->audio[in[2]][j] = (float)((b * BLOCK + j) % 96000) / 96000.0f;
        }
        reset_atoms(run);
        if (!sweep_input)
            run->control[position] = -1.0f;
        lilv_instance_run(run->instance, BLOCK);
        for (uint32_t j = 0; j < BLOCK; ++j) {
            for (uint32_t ch = 0; ch < 2; ++ch) {
                const double x = run->audio[in[ch]][j], y = run->audio[out[ch]][j];
                if (!is_finite((float)y))
                    return fail("the phaser's output is not finite", NULL);
                /* 8 times the input's peak: the feedback resonates, a stable
                 * filter only so far. */
                if (!(y >= -4.0 && y <= 4.0))
                    return fail("the phaser's output leaves [-4, 4]", NULL);
                energy_in += x * x;
                energy_out += y * y;
                energy_diff += (y - x) * (y - x);
            }
        }
        if (!sweep_input) {
            const float p = run->control[position];
            if (!(p >= 0.0f && p <= 1.0f))
                return fail("the phaser's position leaves [0, 1]", NULL);
            low = p < low ? p : low;
            high = p > high ? p : high;
        }
    }
    lilv_instance_deactivate(run->instance);
    /* Half wet by default: neither silence nor the input passed through. */
    if (!(energy_out > 0.05 * energy_in) || !(energy_diff > 0.01 * energy_in)) {
        fprintf(stderr, "vorna-root-host: output energy %g, difference %g, input %g\n", energy_out,
                energy_diff, energy_in);
        return 1;
    }
    if (!sweep_input && !(high - low > 0.1f))
        return fail("the phaser's position does not move", NULL);
    printf("rendered %u frames, output/input energy %.3f; ", blocks * BLOCK,
           energy_out / energy_in);
    if (!sweep_input)
        printf("position from %.3f to %.3f; ", low, high);
    return 0;
}

/* A second free-running; vorna-sweep's sweep (each of its audio and CV outputs)
 * stays in [0, 1] and moves, any other plugin's outputs stay finite. */
static int run_sweep(struct Run* run, int is_vorna_sweep)
{
    float low = 1.0f, high = 0.0f;
    const uint32_t blocks = (uint32_t)RATE / BLOCK;
    lilv_instance_activate(run->instance);
    for (uint32_t b = 0; b < blocks; ++b) {
        reset_atoms(run);
        lilv_instance_run(run->instance, BLOCK);
        for (uint32_t i = 0; i < run->ports; ++i) {
            if (!run->is_audio[i] || run->is_input[i])
                continue;
            for (uint32_t j = 0; j < BLOCK; ++j) {
                const float y = run->audio[i][j];
                if (!is_finite(y) || (is_vorna_sweep && !(y >= 0.0f && y <= 1.0f)))
                    return fail("a sweep output left its range", NULL);
                low = y < low ? y : low;
                high = y > high ? y : high;
            }
        }
    }
    lilv_instance_deactivate(run->instance);
    if (is_vorna_sweep && !(high - low > 0.1f))
        return fail("vorna-sweep's sweep does not move", NULL);
    printf("ran %u frames, outputs from %.3f to %.3f; ", blocks * BLOCK, low, high);
    return 0;
}

struct Search
{
    uintptr_t address, low, high;
};

static int find_segments(struct dl_phdr_info* info, size_t size, void* data)
{
    (void)size;
    struct Search* s = data;
    uintptr_t low = UINTPTR_MAX, high = 0;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)* segment = &info->dlpi_phdr[i];
        if (segment->p_type != PT_LOAD)
            continue;
        const uintptr_t start = info->dlpi_addr + segment->p_vaddr;
        low = start < low ? start : low;
        high = start + segment->p_memsz > high ? start + segment->p_memsz : high;
    }
    if (s->address < low || s->address >= high)
        return 0;
    s->low = low;
    s->high = high;
    return 1;
}

/* Every object in the process comes from ROOT or LV2_DIR; the unwinder is the root's. */
struct Origins
{
    const char* root;
    const char* lv2_dir;
    int foreign;
    int root_unwinder;
};

static struct Origins origins;

static int has_prefix(const char* text, const char* prefix)
{
    const size_t length = strlen(prefix);
    return strncmp(text, prefix, length) == 0 && text[length] == '/';
}

static int check_origin(struct dl_phdr_info* info, size_t size, void* data)
{
    (void)size;
    struct Origins* o = data;
    const char* name = info->dlpi_name;
    if (name[0] == '\0' || strncmp(name, "linux-", 6) == 0) /* the program, the vDSO */
        return 0;
    if (has_prefix(name, o->root)) {
        const char* base = strrchr(name, '/') + 1;
        o->root_unwinder |= strcmp(base, "libgcc_s.so.1") == 0;
        return 0;
    }
    if (has_prefix(name, o->lv2_dir))
        return 0;
    fprintf(stderr, "vorna-root-host: %s is not the root's\n", name);
    o->foreign = 1;
    return 0;
}

/* With no memory for the module, instantiation gives NULL, and the unwinder
 * that carried the exception is the root's libgcc_s. */
static int starve(const LilvPlugin* plugin, const LV2_Feature* const* features)
{
    char* library =
        lilv_file_uri_parse(lilv_node_as_uri(lilv_plugin_get_library_uri(plugin)), NULL);
    void* handle = dlopen(library, RTLD_NOW | RTLD_LOCAL);
    lilv_free(library);
    if (handle == NULL)
        return fail("dlopen", dlerror());
    struct Search search = {(uintptr_t)dlsym(handle, "lv2_descriptor"), 0, 0};
    dl_iterate_phdr(find_segments, &search);
    module_low = search.low;
    module_high = search.high;
    int status = 0;
    if (module_high == 0) {
        status = fail("cannot find the phaser's code", NULL);
    } else {
        refused = 0;
        starving = 1;
        LilvInstance* instance = lilv_plugin_instantiate(plugin, RATE, features);
        starving = 0;
        dl_iterate_phdr(check_origin, &origins);
        if (instance != NULL) {
            lilv_instance_free(instance);
            status = fail("the phaser instantiated although its operator new had no memory", NULL);
        } else if (refused == 0) {
            status = fail("the phaser asked for no memory", NULL);
        } else if (!origins.root_unwinder) {
            status = fail("the root's libgcc_s.so.1 is not loaded with the phaser", NULL);
        } else {
            printf("with no memory: NULL; ");
        }
    }
    dlclose(handle);
    return status;
}

static int bundle_is(const LilvPlugin* plugin, const char* lv2_dir, const char* folder)
{
    char* path = lilv_file_uri_parse(lilv_node_as_uri(lilv_plugin_get_bundle_uri(plugin)), NULL);
    char expected[4096];
    snprintf(expected, sizeof expected, "%s/%s/", lv2_dir, folder);
    const int same = path != NULL && strcmp(path, expected) == 0;
    lilv_free(path);
    return same;
}

/* The plugin's UIs: one, an X11 UI of URI `expected` whose module is in
 * LV2_DIR/FOLDER. With Xlib and Cairo in the root its module loads and its
 * lv2ui_descriptor lists that URI; without them dlopen fails, naming one. */
static int check_ui(LilvWorld* world, const LilvPlugin* plugin, const char* lv2_dir,
                    const char* folder, const char* expected, int with_x11)
{
    LilvUIs* uis = lilv_plugin_get_uis(plugin);
    LilvNode* x11_class = lilv_new_uri(world, LV2_UI__X11UI);
    int status = 0;
    if (lilv_uis_size(uis) != 1)
        status = fail("not one UI for", lilv_node_as_uri(lilv_plugin_get_uri(plugin)));
    LILV_FOREACH(uis, i, uis)
    {
        if (status != 0)
            break;
        const LilvUI* ui = lilv_uis_get(uis, i);
        const char* uri = lilv_node_as_uri(lilv_ui_get_uri(ui));
        if (strcmp(uri, expected) != 0) {
            status = fail("another UI", uri);
            break;
        }
        if (!lilv_ui_is_a(ui, x11_class)) {
            status = fail("not an X11 UI", uri);
            break;
        }
        char* library = lilv_file_uri_parse(lilv_node_as_uri(lilv_ui_get_binary_uri(ui)), NULL);
        char dir[4096];
        snprintf(dir, sizeof dir, "%s/%s/", lv2_dir, folder);
        if (library == NULL || strncmp(library, dir, strlen(dir)) != 0) {
            status = fail("the UI's module is not in its bundle", library ? library : uri);
            lilv_free(library);
            break;
        }
        void* handle = dlopen(library, RTLD_NOW | RTLD_LOCAL);
        const char* error = handle ? NULL : dlerror();
        lilv_free(library);
        if (!with_x11) {
            if (handle != NULL) {
                dlclose(handle);
                status = fail("the UI's module loads in a root without Xlib and Cairo", uri);
            } else if (strstr(error, "libX11.so") == NULL && strstr(error, "libcairo.so") == NULL) {
                status = fail("the UI's module fails to load for another reason than Xlib or Cairo",
                              error);
            } else {
                printf("UI without X11: not loaded; ");
            }
            break;
        }
        if (handle == NULL) {
            status = fail("dlopen of the UI", error);
            break;
        }
        const LV2UI_DescriptorFunction descriptors =
            (LV2UI_DescriptorFunction)(uintptr_t)dlsym(handle, "lv2ui_descriptor");
        int listed = 0;
        for (uint32_t index = 0; descriptors != NULL && index < 64; ++index) {
            const LV2UI_Descriptor* d = descriptors(index);
            if (d == NULL)
                break;
            listed |= d->URI != NULL && strcmp(d->URI, uri) == 0 && d->instantiate != NULL &&
                      d->cleanup != NULL;
        }
        if (descriptors == NULL)
            status = fail("the UI's module exports no lv2ui_descriptor", uri);
        else if (!listed)
            status = fail("the UI's module does not describe", uri);
        else
            printf("UI loads; ");
        /* Checked here, while the UI's libraries are in the process. */
        dl_iterate_phdr(check_origin, &origins);
        dlclose(handle);
    }
    lilv_node_free(x11_class);
    lilv_uis_free(uis);
    return status;
}

/* The plugin's presets: at least a Default, each read from a file in
 * LV2_DIR/FOLDER. */
static int find_presets(LilvWorld* world, const LilvPlugin* plugin, const char* lv2_dir,
                        const char* folder)
{
    char dir[4096];
    snprintf(dir, sizeof dir, "%s/%s/", lv2_dir, folder);
    LilvNode* preset_class = lilv_new_uri(world, "http://lv2plug.in/ns/ext/presets#Preset");
    LilvNode* label_property = lilv_new_uri(world, "http://www.w3.org/2000/01/rdf-schema#label");
    LilvNode* file_property = lilv_new_uri(world, "http://www.w3.org/2000/01/rdf-schema#seeAlso");
    LilvNodes* presets = lilv_plugin_get_related(plugin, preset_class);
    int status = 0, count = 0, with_default = 0;
    LILV_FOREACH(nodes, i, presets)
    {
        const LilvNode* preset = lilv_nodes_get(presets, i);
        lilv_world_load_resource(world, preset);
        LilvNode* label = lilv_world_get(world, preset, label_property, NULL);
        LilvNode* file = lilv_world_get(world, preset, file_property, NULL);
        char* path = file ? lilv_file_uri_parse(lilv_node_as_uri(file), NULL) : NULL;
        if (status == 0 && (path == NULL || strncmp(path, dir, strlen(dir)) != 0))
            status = fail("a preset is not read from its preset bundle", lilv_node_as_uri(preset));
        with_default |= label != NULL && strcmp(lilv_node_as_string(label), "Default") == 0;
        ++count;
        lilv_free(path);
        lilv_node_free(file);
        lilv_node_free(label);
    }
    lilv_nodes_free(presets);
    lilv_node_free(file_property);
    lilv_node_free(label_property);
    lilv_node_free(preset_class);
    if (status == 0 && !with_default)
        status = fail("no preset labelled Default in", dir);
    if (status == 0)
        printf("%d presets; ", count);
    return status;
}

static int run_vorna_sweep(struct Run* run)
{
    return run_sweep(run, 1);
}

static int run_other_sweep(struct Run* run)
{
    return run_sweep(run, 0);
}

/* The plugins an archive holds, each found once; the last row, without a URI,
 * is any other plugin, which Vorna sweep's bundle may hold. */
struct Expected
{
    const char* uri;
    const char* bundle;
    const char* presets;
    const char* ui; /* its X11 UI's URI */
    const char* ui_bundle;
    int starve; /* its instantiation fails cleanly with no memory */
    int (*run)(struct Run*);
    int found;
};

static struct Expected expected[] = {
    {"http://vorna-audio.org/lv2/vorna-phaser-stereo-ext", "vorna-phaser-stereo-ext.lv2",
     "vorna-phaser-stereo-ext-presets.lv2", "http://vorna-audio.org/lv2/vorna-phaser-stereo-ext#ui",
     "vorna-phaser-stereo-ext-ui.lv2", 1, render_phaser, 0},
    {"http://vorna-audio.org/lv2/vorna-phaser", "vorna-phaser.lv2", "vorna-phaser-presets.lv2",
     "http://vorna-audio.org/lv2/vorna-phaser#ui", "vorna-phaser.lv2", 1, render_phaser, 0},
    {"http://vorna-audio.org/lv2/vorna-sweep", "vorna-sweep.lv2", "vorna-sweep-presets.lv2",
     "http://vorna-audio.org/lv2/vorna-sweep#ui", "vorna-sweep.lv2", 0, run_vorna_sweep, 0},
    {NULL, "vorna-sweep.lv2", "vorna-sweep-presets.lv2",
     "http://vorna-audio.org/lv2/vorna-sweep#ui", "vorna-sweep.lv2", 0, run_other_sweep, 0},
};

int main(int argc, char** argv)
{
    if (argc != 4 || (strcmp(argv[3], "x11") != 0 && strcmp(argv[3], "no-x11") != 0))
        return fail("usage", "vorna-root-host ROOT LV2_DIR x11|no-x11");
    const char* lv2_dir = argv[2];
    const int with_x11 = strcmp(argv[3], "x11") == 0;
    origins.root = argv[1];
    origins.lv2_dir = lv2_dir;

    int32_t max_block = 4096;
    LV2_Options_Option options[] = {
        {LV2_OPTIONS_INSTANCE, 0, map_uri(NULL, LV2_BUF_SIZE__maxBlockLength), sizeof max_block,
         map_uri(NULL, LV2_ATOM__Int), &max_block},
        {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, NULL},
    };
    const LV2_Feature map_feature = {LV2_URID__map, &map};
    const LV2_Feature options_feature = {LV2_OPTIONS__options, options};
    const LV2_Feature* features[] = {&map_feature, &options_feature, NULL};

    LilvWorld* world = lilv_world_new();
    lilv_world_load_all(world);
    struct Nodes nodes = {
        lilv_new_uri(world, LV2_CORE__AudioPort), lilv_new_uri(world, LV2_CORE__CVPort),
        lilv_new_uri(world, LV2_CORE__ControlPort), lilv_new_uri(world, LV2_ATOM__AtomPort),
        lilv_new_uri(world, LV2_CORE__InputPort)};

    const size_t rows = sizeof expected / sizeof expected[0];
    int status = 0, count = 0;
    const LilvPlugins* plugins = lilv_world_get_all_plugins(world);
    LILV_FOREACH(plugins, i, plugins)
    {
        const LilvPlugin* plugin = lilv_plugins_get(plugins, i);
        const char* uri = lilv_node_as_uri(lilv_plugin_get_uri(plugin));
        struct Expected* e = expected;
        while (e->uri != NULL && strcmp(uri, e->uri) != 0)
            ++e;
        if (!bundle_is(plugin, lv2_dir, e->bundle)) {
            status = fail("found outside its bundle", uri);
            break;
        }
        ++e->found;
        ++count;
        printf("%s: ", uri);
        if ((status = find_presets(world, plugin, lv2_dir, e->presets)) != 0)
            break;
        if ((status = check_ui(world, plugin, lv2_dir, e->ui_bundle, e->ui, with_x11)) != 0)
            break;
        if (e->starve && (status = starve(plugin, features)) != 0)
            break;
        static struct Run run;
        run.instance = lilv_plugin_instantiate(plugin, RATE, features);
        if (run.instance == NULL) {
            status = fail("cannot instantiate", uri);
            break;
        }
        status = connect_ports(plugin, &nodes, &run);
        if (status == 0)
            status = e->run(&run);
        lilv_instance_free(run.instance);
        if (status != 0)
            break;
        printf("ok\n");
    }
    for (size_t r = 0; status == 0 && r + 1 < rows; ++r)
        if (expected[r].found != 1)
            status = fail("not found once on LV2_PATH", expected[r].uri);

    dl_iterate_phdr(check_origin, &origins);
    if (status == 0 && origins.foreign)
        status = fail("objects from outside the root were loaded", NULL);
    if (status == 0)
        printf("%d plugins; every object from the root\n", count);

    lilv_node_free(nodes.audio);
    lilv_node_free(nodes.cv);
    lilv_node_free(nodes.control);
    lilv_node_free(nodes.atom);
    lilv_node_free(nodes.input);
    lilv_world_free(world);
    return status;
}
