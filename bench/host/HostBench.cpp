// vorna-bench-host: times the run loop of our plugin and of the installed peer
// phasers through lilv, the way a host drives them, on the same deterministic
// noise and a 0.5 Hz sweep. Plugins take turns pass by pass, so drift of the
// machine (clock, other load) hits all of them alike.
#include "tools/sweep/Sweep.hpp"

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>
#include <lv2/parameters/parameters.h>
#include <lv2/urid/urid.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr double sampleRate = 48000.0;
constexpr size_t signalFrames = 96000; // 2 s: one whole cycle of the 0.5 Hz sweep
constexpr int passes = 61;             // timed passes per plugin and block size
constexpr uint32_t blockSizes[] = {64, 256, 1024};
constexpr size_t atomCapacity = 8192;

constexpr char oursUri[] = "http://vorna-audio.org/lv2/vorna-phaser-stereo-ext";

struct Candidate
{
    const char* uri;
    const char* name;
    int channels;                          // 2: timed per stereo frame, 1: per mono frame
    std::map<std::string, float> controls; // by symbol; other controls keep their default
};

// Peers run their own LFO at the rate of our sweep, and Calf with our number of
// allpass stages, so that every plugin does comparable work. Calf as it comes
// (six stages) is timed as well, for reference.
const char calfUri[] = "http://calf.sourceforge.net/plugins/Phaser";
const Candidate candidates[] = {
    {oursUri, "Vorna phaser stereo ext (ours)", 2, {}},
    {calfUri, "Calf Phaser (4 stages)", 2, {{"mod_rate", 0.5f}, {"stages", 4.0f}}},
    {"http://plugin.org.uk/swh-plugins/lfoPhaser", "SWH LFO Phaser", 1, {{"lfo_rate", 0.5f}}},
    {"http://plugin.org.uk/swh-plugins/autoPhaser", "SWH Auto phaser", 1, {}},
    {calfUri, "Calf Phaser (6 stages, default)", 2, {{"mod_rate", 0.5f}}},
};

// URID map for the plugins: a plain list, index + 1 is the URID. Main thread
// only (plugins map at instantiation), allocates.
struct UridMap
{
    std::vector<std::string> uris;
    LV2_URID_Map feature{this, &UridMap::map};

    static LV2_URID map(LV2_URID_Map_Handle handle, const char* uri)
    {
        auto* self = static_cast<UridMap*>(handle);
        for (size_t i = 0; i < self->uris.size(); ++i)
            if (self->uris[i] == uri)
                return LV2_URID(i + 1);
        self->uris.emplace_back(uri);
        return LV2_URID(self->uris.size());
    }
    LV2_URID operator()(const char* uri) { return map(this, uri); }
};

struct Signals
{
    std::vector<float> inputs[3]; // left noise, right noise, sweep
    std::vector<float> outputs[2];
};

// Deterministic white noise in -0.5..0.5 (xorshift32), the same on every run.
void fillNoise(std::vector<float>& out, uint32_t seed)
{
    uint32_t x = seed;
    for (float& v : out) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        v = float(x) * (1.0f / 4294967296.0f) - 0.5f;
    }
}

// One instantiated plugin with everything connected but its audio ports, which
// follow the signal block by block.
class Runner
{
public:
    // Main thread, allocates. On failure ok() is false and `problem` says why.
    Runner(const LilvPlugin* plugin, const Candidate& candidate, LilvWorld* world,
           const LV2_Feature* const* features, UridMap& urids, std::string& problem)
        : fSequenceType(urids(LV2_ATOM__Sequence)), fChunkType(urids(LV2_ATOM__Chunk))
    {
        LilvNode* audio = lilv_new_uri(world, LV2_CORE__AudioPort);
        LilvNode* control = lilv_new_uri(world, LV2_CORE__ControlPort);
        LilvNode* atom = lilv_new_uri(world, LV2_ATOM__AtomPort);
        LilvNode* cv = lilv_new_uri(world, LV2_CORE__CVPort);
        LilvNode* input = lilv_new_uri(world, LV2_CORE__InputPort);
        LilvNode* optional = lilv_new_uri(world, LV2_CORE__connectionOptional);

        const uint32_t portCount = lilv_plugin_get_num_ports(plugin);
        fControls.assign(portCount, 0.0f);
        std::vector<float> defaults(portCount, 0.0f);
        lilv_plugin_get_port_ranges_float(plugin, nullptr, nullptr, defaults.data());

        fInstance = lilv_plugin_instantiate(plugin, sampleRate, features);
        if (fInstance == nullptr) {
            problem = "instantiation failed";
        } else {
            for (uint32_t i = 0; i < portCount && problem.empty(); ++i) {
                const LilvPort* port = lilv_plugin_get_port_by_index(plugin, i);
                const bool isInput = lilv_port_is_a(plugin, port, input);
                if (lilv_port_is_a(plugin, port, audio) || lilv_port_is_a(plugin, port, cv)) {
                    (isInput ? fAudioIn : fAudioOut).push_back(i);
                } else if (lilv_port_is_a(plugin, port, control)) {
                    const char* symbol = lilv_node_as_string(lilv_port_get_symbol(plugin, port));
                    const auto set = candidate.controls.find(symbol);
                    fControls[i] = set != candidate.controls.end() ? set->second
                                   : std::isnan(defaults[i])       ? 0.0f
                                                                   : defaults[i];
                    lilv_instance_connect_port(fInstance, i, &fControls[i]);
                } else if (lilv_port_is_a(plugin, port, atom)) {
                    fAtoms.emplace_back(new uint64_t[atomCapacity / 8]());
                    fAtomPorts.push_back({i, isInput});
                    lilv_instance_connect_port(fInstance, i, fAtoms.back().get());
                } else if (!lilv_port_has_property(plugin, port, optional)) {
                    problem = "port " + std::to_string(i) + " has a type this host does not know";
                }
            }
            if (problem.empty() && (fAudioIn.size() > 3 || fAudioOut.size() > 2))
                problem = "more audio ports than this host feeds";
        }
        for (LilvNode* node : {audio, control, atom, cv, input, optional})
            lilv_node_free(node);
        if (fInstance != nullptr && problem.empty()) {
            resetAtoms();
            lilv_instance_activate(fInstance);
        } else if (fInstance != nullptr) {
            lilv_instance_free(fInstance);
            fInstance = nullptr;
        }
    }

    // Main thread.
    ~Runner()
    {
        if (fInstance != nullptr) {
            lilv_instance_deactivate(fInstance);
            lilv_instance_free(fInstance);
        }
    }

    bool ok() const { return fInstance != nullptr; }

    // One pass over the signal in blocks of `block` frames; returns the frames
    // run. Main thread (the timed loop), no allocation.
    size_t pass(Signals& signals, uint32_t block)
    {
        size_t offset = 0;
        for (; offset + block <= signalFrames; offset += block) {
            for (size_t k = 0; k < fAudioIn.size(); ++k)
                lilv_instance_connect_port(fInstance, fAudioIn[k],
                                           signals.inputs[k].data() + offset);
            for (size_t k = 0; k < fAudioOut.size(); ++k)
                lilv_instance_connect_port(fInstance, fAudioOut[k],
                                           signals.outputs[k].data() + offset);
            if (!fAtomPorts.empty())
                resetAtoms();
            lilv_instance_run(fInstance, block);
        }
        return offset;
    }

private:
    // Inputs: an empty sequence. Outputs: the whole buffer offered as a chunk.
    // Main thread, no allocation.
    void resetAtoms()
    {
        for (size_t k = 0; k < fAtomPorts.size(); ++k) {
            auto* seq = reinterpret_cast<LV2_Atom_Sequence*>(fAtoms[k].get());
            if (fAtomPorts[k].second) {
                seq->atom.size = sizeof(LV2_Atom_Sequence_Body);
                seq->atom.type = fSequenceType;
                seq->body.unit = 0;
                seq->body.pad = 0;
            } else {
                seq->atom.size = atomCapacity - sizeof(LV2_Atom);
                seq->atom.type = fChunkType;
            }
        }
    }

    LV2_URID fSequenceType, fChunkType;
    LilvInstance* fInstance = nullptr;
    std::vector<uint32_t> fAudioIn, fAudioOut;
    std::vector<float> fControls;
    std::vector<std::unique_ptr<uint64_t[]>> fAtoms;
    std::vector<std::pair<uint32_t, bool>> fAtomPorts; // index, is input
};

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

struct Result
{
    double medianNs = 0.0, minNs = 0.0; // per frame of the plugin's own width
};

} // namespace

// Main thread, allocates.
int main()
{
    // Peers from the system's LV2 folder, ours straight from this build's bundle.
    // Neither ~/.lv2 nor /usr/local is searched, so an installed copy of ours
    // cannot stand in for the one built here.
    setenv("LV2_PATH", "/usr/lib/lv2", 1);
    LilvWorld* world = lilv_world_new();
    lilv_world_load_all(world);
    LilvNode* bundleUri = lilv_new_uri(world, "file://" VORNA_BENCH_BUNDLE "/");
    lilv_world_load_bundle(world, bundleUri);
    lilv_node_free(bundleUri);
    const LilvPlugins* all = lilv_world_get_all_plugins(world);

    UridMap urids;
    const LV2_URID atomInt = urids(LV2_ATOM__Int), atomFloat = urids(LV2_ATOM__Float);
    const float rate = float(sampleRate);

    Signals signals;
    for (auto& s : signals.inputs)
        s.assign(signalFrames, 0.0f);
    for (auto& s : signals.outputs)
        s.assign(signalFrames, 0.0f);
    fillNoise(signals.inputs[0], 0x1234567u);
    fillNoise(signals.inputs[1], 0x89abcdeu);
    VornaSweep::Settings sweep; // rising ramp, 0.5 Hz
    sweep.sampleRate = sampleRate;
    VornaSweep::generate(sweep, 0, signals.inputs[2].data(), signalFrames);

    std::printf("host benchmark: lilv, %g Hz, %.0f s of noise per pass, %d timed passes per "
                "plugin and block size, plugins interleaved pass by pass; run loop only\n",
                sampleRate, signalFrames / sampleRate, passes);

    std::vector<const Candidate*> present;
    std::vector<const LilvPlugin*> plugins;
    for (const Candidate& c : candidates) {
        LilvNode* uri = lilv_new_uri(world, c.uri);
        const LilvPlugin* p = lilv_plugins_get_by_uri(all, uri);
        lilv_node_free(uri);
        if (p == nullptr) {
            if (&c == &candidates[0]) {
                std::fprintf(stderr, "vorna-bench-host: %s not found in %s; build it first\n",
                             c.uri, VORNA_BENCH_BUNDLE);
                lilv_world_free(world);
                return 1;
            }
            std::printf("note: %s (%s) is not installed: skipped (scripts/install-deps --bench)\n",
                        c.name, c.uri);
            continue;
        }
        const char* bundle = lilv_node_as_uri(lilv_plugin_get_bundle_uri(p));
        std::printf("%-32s %s\n", c.name, bundle);
        present.push_back(&c);
        plugins.push_back(p);
    }

    // results[block][plugin]
    std::vector<std::vector<Result>> results;
    std::vector<bool> usable(present.size(), true);
    for (const uint32_t block : blockSizes) {
        int32_t blockLength = int32_t(block);
        const LV2_Options_Option options[] = {
            {LV2_OPTIONS_INSTANCE, 0, urids(LV2_BUF_SIZE__nominalBlockLength), sizeof(int32_t),
             atomInt, &blockLength},
            {LV2_OPTIONS_INSTANCE, 0, urids(LV2_BUF_SIZE__minBlockLength), sizeof(int32_t), atomInt,
             &blockLength},
            {LV2_OPTIONS_INSTANCE, 0, urids(LV2_BUF_SIZE__maxBlockLength), sizeof(int32_t), atomInt,
             &blockLength},
            {LV2_OPTIONS_INSTANCE, 0, urids(LV2_PARAMETERS__sampleRate), sizeof(float), atomFloat,
             &rate},
            {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr},
        };
        const LV2_Feature mapFeature{LV2_URID__map, &urids.feature};
        const LV2_Feature optionsFeature{LV2_OPTIONS__options,
                                         const_cast<LV2_Options_Option*>(options)};
        const LV2_Feature boundedFeature{LV2_BUF_SIZE__boundedBlockLength, nullptr};
        const LV2_Feature* const features[] = {&mapFeature, &optionsFeature, &boundedFeature,
                                               nullptr};

        std::vector<std::unique_ptr<Runner>> runners;
        for (size_t k = 0; k < present.size(); ++k) {
            std::string problem;
            runners.emplace_back(
                new Runner(plugins[k], *present[k], world, features, urids, problem));
            if (!runners.back()->ok() && usable[k]) {
                std::printf("note: %s cannot run here (%s): skipped\n", present[k]->name,
                            problem.c_str());
                usable[k] = false;
            }
        }
        if (!runners[0]->ok()) {
            std::fprintf(stderr, "vorna-bench-host: our plugin did not start\n");
            lilv_world_free(world);
            return 1;
        }

        std::vector<std::vector<double>> times(runners.size());
        for (auto& r : runners)
            if (r->ok())
                r->pass(signals, block); // warm-up: caches, smoothers, lazy set-up
        for (int rep = 0; rep < passes; ++rep) {
            for (size_t j = 0; j < runners.size(); ++j) {
                // Rotate who goes first, so no plugin always follows the same one.
                const size_t k = (j + size_t(rep)) % runners.size();
                if (!runners[k]->ok())
                    continue;
                const auto t0 = std::chrono::steady_clock::now();
                const size_t frames = runners[k]->pass(signals, block);
                const auto t1 = std::chrono::steady_clock::now();
                times[k].push_back(std::chrono::duration<double, std::nano>(t1 - t0).count() /
                                   double(frames));
            }
        }
        // A plugin that skips its work would look fast: check that ours, run once
        // more, wrote finite samples that differ from its input.
        runners[0]->pass(signals, block);
        bool finite = true, processed = false;
        for (size_t c = 0; c < 2; ++c)
            for (size_t i = 0; i < signalFrames - signalFrames % block; ++i) {
                finite = finite && std::isfinite(signals.outputs[c][i]);
                processed = processed || signals.outputs[c][i] != signals.inputs[c][i];
            }
        if (!finite || !processed)
            std::printf("warning: at block size %u our output is %s: its timing means little\n",
                        block, finite ? "a copy of its input" : "not finite");

        std::vector<Result> row(runners.size());
        for (size_t k = 0; k < runners.size(); ++k)
            if (!times[k].empty())
                row[k] = {median(times[k]), *std::min_element(times[k].begin(), times[k].end())};
        results.push_back(row);
    }

    // Stereo peers compare per stereo frame; mono peers per mono frame, for which
    // ours counts half its stereo-frame time (it runs two channels per frame).
    std::printf("\n%-32s %-7s %6s %12s %12s %11s\n", "plugin", "frame", "block", "median ns",
                "min ns", "peer/ours");
    for (size_t b = 0; b < results.size(); ++b) {
        const Result ours = results[b][0];
        for (size_t k = 0; k < present.size(); ++k) {
            if (!usable[k])
                continue;
            const Result r = results[b][k];
            const bool mono = present[k]->channels == 1;
            char ratio[32] = "";
            if (k != 0)
                std::snprintf(ratio, sizeof ratio, "%.2f",
                              r.medianNs / (mono ? ours.medianNs / 2.0 : ours.medianNs));
            std::printf("%-32s %-7s %6u %12.2f %12.2f %11s\n", present[k]->name,
                        mono ? "mono" : "stereo", blockSizes[b], r.medianNs, r.minNs, ratio);
        }
        std::printf("%-32s %-7s %6u %12.2f %12.2f\n", "  ours per mono frame", "mono",
                    blockSizes[b], ours.medianNs / 2.0, ours.minNs / 2.0);
    }
    std::printf("ns per frame of the plugin's own width: stereo = one left and one right sample, "
                "mono = one sample; peer/ours compares medians at the same width.\n\n");

    // Targets: ours at most 1/5 of Calf Phaser per stereo frame (checked like for
    // like and as Calf comes), at most 0.8 of SWH lfoPhaser per mono frame, at
    // every block size.
    struct Target
    {
        size_t candidate;
        double minRatio;
        const char* text;
    };
    const Target targets[] = {
        {1, 5.0, "ours <= 1/5 of Calf Phaser (4 stages) per stereo frame"},
        {2, 1.25, "ours <= 0.8 of SWH LFO Phaser per mono frame"},
        {4, 5.0, "ours <= 1/5 of Calf Phaser (6 stages) per stereo frame"},
    };
    for (const Target& t : targets) {
        const auto it = std::find(present.begin(), present.end(), &candidates[t.candidate]);
        const size_t k = size_t(it - present.begin());
        if (it == present.end() || !usable[k]) {
            std::printf("target %-56s: not measured (peer missing)\n", t.text);
            continue;
        }
        bool met = true;
        std::string detail;
        for (size_t b = 0; b < results.size(); ++b) {
            const bool mono = present[k]->channels == 1;
            const double ours = mono ? results[b][0].medianNs / 2.0 : results[b][0].medianNs;
            const double share = ours / results[b][k].medianNs;
            met = met && results[b][k].medianNs / ours >= t.minRatio;
            char part[48];
            std::snprintf(part, sizeof part, "%s%u: %.3f", b ? ", " : "", blockSizes[b], share);
            detail += part;
        }
        std::printf("target %-56s: %s (ours/peer by block: %s)\n", t.text, met ? "met" : "MISSED",
                    detail.c_str());
    }

    lilv_world_free(world);
    return 0;
}
