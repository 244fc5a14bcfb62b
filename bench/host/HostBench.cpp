// SPDX-FileCopyrightText: 2026 Oren Valdis
// SPDX-License-Identifier: ISC

// vorna-bench-host: times the run loop of our plugin and of the installed peer
// phasers through lilv, the way a host drives them, on the same deterministic
// noise and a 0.5 Hz sweep. Plugins take turns pass by pass, so drift of the
// machine (clock, other load) hits all of them alike.
#include "bench/host/LilvRunner.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace VornaBench;

namespace {

constexpr size_t signalFrames = 96000; // 2 s: one whole cycle of the 0.5 Hz sweep
constexpr int passes = 61;             // timed passes per plugin and block size
constexpr uint32_t blockSizes[] = {64, 256, 1024};

constexpr char oursUri[] = "http://vorna-audio.org/lv2/vorna-phaser-stereo-ext";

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

// Instantiation class, allocates.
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
    VornaBench::Signals signals = makeSignals(signalFrames);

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
        const HostFeatures features(urids, block);
        std::vector<std::unique_ptr<Runner>> runners;
        for (size_t k = 0; k < present.size(); ++k) {
            std::string problem;
            runners.emplace_back(
                new Runner(plugins[k], *present[k], world, features.list(), urids, problem));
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
                r->pass(signals, block, signalFrames); // warm-up: caches, smoothers, lazy set-up
        for (int rep = 0; rep < passes; ++rep) {
            for (size_t j = 0; j < runners.size(); ++j) {
                // Rotate who goes first, so no plugin always follows the same one.
                const size_t k = (j + size_t(rep)) % runners.size();
                if (!runners[k]->ok())
                    continue;
                const auto t0 = std::chrono::steady_clock::now();
                const size_t frames = runners[k]->pass(signals, block, signalFrames);
                const auto t1 = std::chrono::steady_clock::now();
                times[k].push_back(std::chrono::duration<double, std::nano>(t1 - t0).count() /
                                   double(frames));
            }
        }
        // A plugin that skips its work would look fast: check that ours, run once
        // more, wrote finite samples that differ from its input.
        runners[0]->pass(signals, block, signalFrames);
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
