// SPDX-FileCopyrightText: 2026 Oren Valdis
// SPDX-License-Identifier: ISC

// vorna-bench-host: times the run loop of our plugins and of the installed peer
// phasers through lilv, the way a host drives them, on the same deterministic
// noise and a 0.5 Hz sweep. Plugins take turns pass by pass, so drift of the
// machine (clock, other load) hits all of them alike. Vorna phaser is timed
// beside what it is made of: Vorna sweep and the ext phaser run one after the
// other in each block, the sweep's output on the phaser's third input.
#include "bench/CoreClock.hpp"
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
constexpr uint32_t blockSizes[] = {1, 4, 16, 32, 64, 256, 1024, 4096};
constexpr size_t blockCount = sizeof blockSizes / sizeof blockSizes[0];
// The ns table and the peer targets keep to the block sizes they always had.
constexpr uint32_t peerFromBlock = 64;

constexpr char oursUri[] = "http://vorna-audio.org/lv2/vorna-phaser-stereo-ext";
constexpr char sweepUri[] = "http://vorna-audio.org/lv2/vorna-sweep";

// Peers run their own LFO at the rate of our sweep, and Calf with our number of
// allpass stages, so that every plugin does comparable work. Calf as it comes
// (six stages) is timed as well, for reference. Vorna phaser's own sweep and
// Vorna sweep keep their defaults: a 4-beat cycle at 120 BPM, 0.5 Hz.
const char calfUri[] = "http://calf.sourceforge.net/plugins/Phaser";
enum
{
    ours,
    calf4,
    swhLfo,
    swhAuto,
    calf6,
    vornaPhaser,
    extWithSweep,
};
const Candidate candidates[] = {
    {oursUri, "Vorna phaser stereo ext (ours)", 2, {}},
    {calfUri, "Calf Phaser (4 stages)", 2, {{"mod_rate", 0.5f}, {"stages", 4.0f}}},
    {"http://plugin.org.uk/swh-plugins/lfoPhaser", "SWH LFO Phaser", 1, {{"lfo_rate", 0.5f}}},
    {"http://plugin.org.uk/swh-plugins/autoPhaser", "SWH Auto phaser", 1, {}},
    {calfUri, "Calf Phaser (6 stages, default)", 2, {{"mod_rate", 0.5f}}},
    {"http://vorna-audio.org/lv2/vorna-phaser", "Vorna phaser", 2, {}},
    {oursUri, "ext phaser + Vorna sweep", 2, {}},
};
constexpr size_t candidateCount = sizeof candidates / sizeof candidates[0];

const Candidate sweepCandidate = {sweepUri, "Vorna sweep", 1, {}};

// One candidate as a host runs it: its plugin, and for extWithSweep Vorna sweep
// before it in each block, writing the phaser's third input.
class Player
{
public:
    // Instantiation class, allocates. On failure ok() is false and `problem` says why.
    Player(const LilvPlugin* plugin, const LilvPlugin* feeder, const Candidate& candidate,
           LilvWorld* world, const LV2_Feature* const* features, UridMap& urids, uint32_t block,
           std::string& problem)
        : fMain(plugin, candidate, world, features, urids, problem)
    {
        if (feeder != nullptr && problem.empty()) {
            fFeeder.reset(new Runner(feeder, sweepCandidate, world, features, urids, problem));
            fSweep.assign(block, 0.0f);
        }
    }

    bool ok() const { return fMain.ok() && (fSweep.empty() || fFeeder->ok()); }

    // As Runner::pass. Audio class (the measured loop), no allocation.
    size_t pass(VornaBench::Signals& signals, uint32_t block, size_t frames)
    {
        if (fSweep.empty())
            return fMain.pass(signals, block, frames);
        size_t offset = 0;
        float* const sweep = fSweep.data();
        for (; offset + block <= frames; offset += block) {
            fFeeder->run(nullptr, &sweep, block);
            const float* inputs[3] = {signals.inputs[0].data() + offset,
                                      signals.inputs[1].data() + offset, sweep};
            float* outputs[2] = {signals.outputs[0].data() + offset,
                                 signals.outputs[1].data() + offset};
            fMain.run(inputs, outputs, block);
        }
        return offset;
    }

private:
    Runner fMain;
    std::unique_ptr<Runner> fFeeder;
    std::vector<float> fSweep; // one block of the feeder's output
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
    double minCycles = 0.0;             // the fastest pass, in core cycles per frame
};

// cost(n) = a + b n, cycles per call of n frames, fitted to the measured costs
// by least squares in which every block length's relative error counts alike
// (weights 1 / cost(n)^2): the short blocks settle a, the long ones b.
struct Fit
{
    double perCall, perFrame;
};
Fit fitCalls(const std::vector<Result>& byBlock)
{
    double s0 = 0, s1 = 0, s2 = 0, t0 = 0, t1 = 0;
    for (size_t b = 0; b < byBlock.size(); ++b) {
        const double n = blockSizes[b];
        const double cost = byBlock[b].minCycles * n;
        const double w = 1.0 / (cost * cost);
        s0 += w;
        s1 += w * n;
        s2 += w * n * n;
        t0 += w * cost;
        t1 += w * n * cost;
    }
    const double det = s0 * s2 - s1 * s1;
    return {(t0 * s2 - t1 * s1) / det, (s0 * t1 - s1 * t0) / det};
}

} // namespace

// Instantiation class, allocates.
int main()
{
    // Peers from the system's LV2 folder, ours straight from this build's bundles.
    // Neither ~/.lv2 nor /usr/local is searched, so an installed copy of ours
    // cannot stand in for the one built here.
    setenv("LV2_PATH", "/usr/lib/lv2", 1);
    LilvWorld* world = lilv_world_new();
    lilv_world_load_all(world);
    for (const char* dir :
         {VORNA_BENCH_BUNDLE, VORNA_BENCH_SWEEP_BUNDLE, VORNA_BENCH_VORNA_PHASER_BUNDLE}) {
        LilvNode* bundleUri = lilv_new_uri(world, (std::string("file://") + dir + "/").c_str());
        lilv_world_load_bundle(world, bundleUri);
        lilv_node_free(bundleUri);
    }
    const LilvPlugins* all = lilv_world_get_all_plugins(world);
    const auto byUri = [&](const char* text) {
        LilvNode* uri = lilv_new_uri(world, text);
        const LilvPlugin* p = lilv_plugins_get_by_uri(all, uri);
        lilv_node_free(uri);
        return p;
    };

    UridMap urids;
    VornaBench::Signals signals = makeSignals(signalFrames);

    std::printf("host benchmark: lilv, %g Hz, %.0f s of noise per pass, %d timed passes per "
                "plugin and block size, plugins interleaved pass by pass; run loop only\n",
                sampleRate, signalFrames / sampleRate, passes);

    const LilvPlugin* const sweepPlugin = byUri(sweepUri);
    std::vector<size_t> present; // indices into candidates
    std::vector<const LilvPlugin*> plugins;
    for (size_t k = 0; k < candidateCount; ++k) {
        const Candidate& c = candidates[k];
        const LilvPlugin* p = byUri(c.uri);
        if (p == nullptr || (k == extWithSweep && sweepPlugin == nullptr)) {
            if (k == ours || k == vornaPhaser || k == extWithSweep) {
                std::fprintf(stderr, "vorna-bench-host: %s not found in this build; build it\n",
                             k == extWithSweep ? sweepUri : c.uri);
                lilv_world_free(world);
                return 1;
            }
            std::printf("note: %s (%s) is not installed: skipped (scripts/install-deps --bench)\n",
                        c.name, c.uri);
            continue;
        }
        const char* bundle = lilv_node_as_uri(lilv_plugin_get_bundle_uri(p));
        if (k == extWithSweep)
            std::printf("%-32s the two above, one after the other in each block\n", c.name);
        else
            std::printf("%-32s %s\n", c.name, bundle);
        present.push_back(k);
        plugins.push_back(p);
    }

    // results[block][present index]
    std::vector<std::vector<Result>> results;
    std::vector<bool> usable(present.size(), true);
    std::vector<double> clocks;
    for (const uint32_t block : blockSizes) {
        const HostFeatures features(urids, block);
        std::vector<std::unique_ptr<Player>> players;
        for (size_t k = 0; k < present.size(); ++k) {
            std::string problem;
            players.emplace_back(
                new Player(plugins[k], present[k] == extWithSweep ? sweepPlugin : nullptr,
                           candidates[present[k]], world, features.list(), urids, block, problem));
            if (!players.back()->ok() && usable[k]) {
                std::printf("note: %s cannot run here (%s): skipped\n", candidates[present[k]].name,
                            problem.c_str());
                usable[k] = false;
            }
        }
        for (size_t k = 0; k < present.size(); ++k) {
            const size_t c = present[k];
            if (!players[k]->ok() && (c == ours || c == vornaPhaser || c == extWithSweep)) {
                std::fprintf(stderr, "vorna-bench-host: %s did not start\n", candidates[c].name);
                lilv_world_free(world);
                return 1;
            }
        }

        std::vector<std::vector<double>> times(players.size());
        for (auto& p : players)
            if (p->ok())
                p->pass(signals, block, signalFrames); // warm-up: caches, smoothers, lazy set-up
        const double ghz = coreClockGhz();
        clocks.push_back(ghz);
        for (int rep = 0; rep < passes; ++rep) {
            for (size_t j = 0; j < players.size(); ++j) {
                // Rotate who goes first, so no plugin always follows the same one.
                const size_t k = (j + size_t(rep)) % players.size();
                if (!players[k]->ok())
                    continue;
                const auto t0 = std::chrono::steady_clock::now();
                const size_t frames = players[k]->pass(signals, block, signalFrames);
                const auto t1 = std::chrono::steady_clock::now();
                times[k].push_back(std::chrono::duration<double, std::nano>(t1 - t0).count() /
                                   double(frames));
            }
        }
        // A plugin that skips its work would look fast: check that ours, run once
        // more, wrote finite samples that differ from its input.
        for (size_t k = 0; k < present.size(); ++k) {
            const size_t c = present[k];
            if (c != ours && c != vornaPhaser && c != extWithSweep)
                continue;
            players[k]->pass(signals, block, signalFrames);
            bool finite = true, processed = false;
            for (size_t ch = 0; ch < 2; ++ch)
                for (size_t i = 0; i < signalFrames - signalFrames % block; ++i) {
                    finite = finite && std::isfinite(signals.outputs[ch][i]);
                    processed = processed || signals.outputs[ch][i] != signals.inputs[ch][i];
                }
            if (!finite || !processed)
                std::printf("warning: at block size %u the output of %s is %s: its timing means "
                            "little\n",
                            block, candidates[c].name,
                            finite ? "a copy of its input" : "not finite");
        }

        std::vector<Result> row(players.size());
        for (size_t k = 0; k < players.size(); ++k) {
            if (times[k].empty())
                continue;
            const double minNs = *std::min_element(times[k].begin(), times[k].end());
            row[k] = {median(times[k]), minNs, minNs * ghz};
        }
        results.push_back(row);
    }

    // The peer comparison in ns, as it always was: ours against the peers at
    // blocks of 64 frames and more. Stereo peers compare per stereo frame; mono
    // peers per mono frame, for which ours counts half its stereo-frame time (it
    // runs two channels per frame).
    std::printf("\n%-32s %-7s %6s %12s %12s %11s\n", "plugin", "frame", "block", "median ns",
                "min ns", "peer/ours");
    for (size_t b = 0; b < results.size(); ++b) {
        if (blockSizes[b] < peerFromBlock)
            continue;
        const Result mine = results[b][0];
        for (size_t k = 0; k < present.size(); ++k) {
            if (!usable[k])
                continue;
            const Result r = results[b][k];
            const bool mono = candidates[present[k]].channels == 1;
            char ratio[32] = "";
            if (k != 0)
                std::snprintf(ratio, sizeof ratio, "%.2f",
                              r.medianNs / (mono ? mine.medianNs / 2.0 : mine.medianNs));
            std::printf("%-32s %-7s %6u %12.2f %12.2f %11s\n", candidates[present[k]].name,
                        mono ? "mono" : "stereo", blockSizes[b], r.medianNs, r.minNs, ratio);
        }
        std::printf("%-32s %-7s %6u %12.2f %12.2f\n", "  ours per mono frame", "mono",
                    blockSizes[b], mine.medianNs / 2.0, mine.minNs / 2.0);
    }
    std::printf("ns per frame of the plugin's own width: stereo = one left and one right sample, "
                "mono = one sample; peer/ours compares medians at the same width.\n\n");

    // Targets: ours at most 1/5 of Calf Phaser per stereo frame (checked like for
    // like and as Calf comes), at most 0.8 of SWH lfoPhaser per mono frame, at
    // every block size from 64 frames.
    struct Target
    {
        size_t candidate;
        double minRatio;
        const char* text;
    };
    const Target targets[] = {
        {calf4, 5.0, "ours <= 1/5 of Calf Phaser (4 stages) per stereo frame"},
        {swhLfo, 1.25, "ours <= 0.8 of SWH LFO Phaser per mono frame"},
        {calf6, 5.0, "ours <= 1/5 of Calf Phaser (6 stages) per stereo frame"},
    };
    const auto find = [&](size_t candidate) {
        const auto it = std::find(present.begin(), present.end(), candidate);
        const size_t k = size_t(it - present.begin());
        return it != present.end() && usable[k] ? k : present.size();
    };
    for (const Target& t : targets) {
        const size_t k = find(t.candidate);
        if (k == present.size()) {
            std::printf("target %-56s: not measured (peer missing)\n", t.text);
            continue;
        }
        bool met = true;
        std::string detail;
        for (size_t b = 0; b < results.size(); ++b) {
            if (blockSizes[b] < peerFromBlock)
                continue;
            const bool mono = candidates[present[k]].channels == 1;
            const double mine = mono ? results[b][0].medianNs / 2.0 : results[b][0].medianNs;
            const double share = mine / results[b][k].medianNs;
            met = met && results[b][k].medianNs / mine >= t.minRatio;
            char part[48];
            std::snprintf(part, sizeof part, "%s%u: %.3f", detail.empty() ? "" : ", ",
                          blockSizes[b], share);
            detail += part;
        }
        std::printf("target %-56s: %s (ours/peer by block: %s)\n", t.text, met ? "met" : "MISSED",
                    detail.c_str());
    }

    // Cycles, at every block size: what a call costs where calls are short.
    std::printf("\ncycles per frame of the plugin's own width, by block length: the fastest of "
                "the %d passes times the core's clock (%.2f to %.2f GHz, measured before each "
                "block length's passes)\n",
                passes, *std::min_element(clocks.begin(), clocks.end()),
                *std::max_element(clocks.begin(), clocks.end()));
    const auto header = [](const char* title) {
        std::printf("%-32s %-7s", title, "frame");
        for (const uint32_t block : blockSizes)
            std::printf(" %7u", block);
        std::printf("\n");
    };
    header("plugin");
    for (size_t k = 0; k < present.size(); ++k) {
        if (!usable[k])
            continue;
        std::printf("%-32s %-7s", candidates[present[k]].name,
                    candidates[present[k]].channels == 1 ? "mono" : "stereo");
        for (size_t b = 0; b < blockCount; ++b)
            std::printf(" %7.1f", results[b][k].minCycles);
        std::printf("\n");
    }
    const auto ratioRow = [&](const char* text, size_t top, size_t bottom) {
        std::printf("%-40s", text);
        for (size_t b = 0; b < blockCount; ++b)
            std::printf(" %7.3f", results[b][top].minCycles / results[b][bottom].minCycles);
        std::printf("\n");
    };
    const size_t vp = find(vornaPhaser), chain = find(extWithSweep), calf = find(calf4);
    ratioRow("Vorna phaser / (ext phaser + sweep)", vp, chain);
    if (calf != present.size())
        ratioRow("ours / Calf Phaser (4 stages)", 0, calf);

    // The work done once per call, two ways.
    std::printf("\ncycles per call of n frames beyond n frames at block 4096's rate, "
                "n (c(n) - c(4096)); and a + b n fitted to the cost of a call, n c(n), by least "
                "squares weighted by 1 / (n c(n))^2 (every block length's relative error alike)\n");
    std::printf("%-32s %-7s", "plugin", "");
    for (const uint32_t block : blockSizes)
        std::printf(" %7u", block);
    std::printf(" %7s %7s\n", "a", "b");
    std::vector<Fit> fits(present.size());
    for (size_t k = 0; k < present.size(); ++k) {
        const size_t c = present[k];
        if (!usable[k] || (c != ours && c != vornaPhaser && c != extWithSweep && c != calf4))
            continue;
        std::vector<Result> byBlock;
        for (size_t b = 0; b < blockCount; ++b)
            byBlock.push_back(results[b][k]);
        fits[k] = fitCalls(byBlock);
        std::printf("%-32s %-7s", candidates[c].name, "");
        const double longRate = byBlock.back().minCycles;
        for (size_t b = 0; b < blockCount; ++b)
            std::printf(" %7.0f", blockSizes[b] * (byBlock[b].minCycles - longRate));
        std::printf(" %7.0f %7.2f\n", fits[k].perCall, fits[k].perFrame);
    }

    // Targets on the cycles: the ext phaser's work per call, and Vorna phaser
    // against the two plugins it is made of.
    size_t at32 = 0;
    while (blockSizes[at32] != 32)
        ++at32;
    const double perCall = fits[0].perCall, cycles32 = results[at32][0].minCycles;
    std::printf("\ntarget %-56s: %s (a = %.0f cycles)\n", "ext phaser <= 120 cycles per call",
                perCall <= 120.0 ? "met" : "MISSED", perCall);
    std::printf("target %-56s: %s (%.1f)\n", "ext phaser <= 20 cycles per stereo frame at block 32",
                cycles32 <= 20.0 ? "met" : "MISSED", cycles32);
    bool met = true;
    double worst = 0.0;
    for (size_t b = 0; b < blockCount; ++b) {
        const double ratio = results[b][vp].minCycles / results[b][chain].minCycles;
        worst = std::max(worst, ratio);
        met = met && ratio <= 1.05;
    }
    std::printf("target %-56s: %s (at most %.3f)\n",
                "Vorna phaser <= 1.05 x (ext phaser + sweep), every block", met ? "met" : "MISSED",
                worst);

    lilv_world_free(world);
    return 0;
}
