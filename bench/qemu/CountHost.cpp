// SPDX-FileCopyrightText: 2026 Oren Valdis
// SPDX-License-Identifier: ISC

// vorna-count-host: counts the guest instructions our plugins and the peer
// phasers execute per frame, through lilv, under qemu-user with the counting
// plugin of this folder (scripts/bench-arm starts it). Counts are exact and repeat
// from run to run, where time under emulation means nothing. Each figure is
// (count of 2M frames - count of M frames) / M, each count over a fresh
// instance, so instantiation, first calls and start-up cancel. Each instance
// first runs 4 s uncounted, so that the counts are of the steady state a session
// without automation runs in: our smoothers come to rest within 2 s.
//   vorna-count-host --out FILE --peers LV2DIR --label TEXT
//                    [--calf-target RATIO] [--sweep-target INSTRUCTIONS]
// FILE is the counting plugin's `out` file; LV2DIR holds the peers built for
// this processor. The targets are checked at block 256.
#include "bench/host/LilvRunner.hpp"
#include "bench/qemu/KnownLoop.hpp"
#include "bench/qemu/Mark.hpp"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

using namespace VornaBench;

namespace {

constexpr size_t halfFrames = 49152; // M: whole blocks at every block size
constexpr uint32_t blockSizes[] = {64, 256, 1024};
constexpr uint32_t targetBlock = 256;

constexpr char oursUri[] = "http://vorna-audio.org/lv2/vorna-phaser-stereo-ext";
constexpr char calfUri[] = "http://calf.sourceforge.net/plugins/Phaser";
constexpr char swhUri[] = "http://plugin.org.uk/swh-plugins/lfoPhaser";

// Every control at its default but Calf's stages, set to our number of allpass
// stages, and our bypass switch where it is measured.
enum
{
    ours,
    oursBypassed,
    sweep,
    calf4,
    swh,
};
const Candidate candidates[] = {
    {oursUri, "Vorna phaser stereo ext (ours)", 2, {}},
    {oursUri, "ours, bypassed", 2, {{"lv2_enabled", 0.0f}}},
    {"http://vorna-audio.org/lv2/vorna-sweep", "Vorna sweep", 1, {}},
    {calfUri, "Calf Phaser (4 stages)", 2, {{"stages", 4.0f}}},
    {swhUri, "SWH LFO Phaser", 1, {}},
};

// The instructions `body` executes, as the counting plugin reports them; 0 when
// it did not (not running under qemu with the plugin). Not a host call.
uint64_t counted(const char* outFile, const std::function<void()>& body)
{
    if (FILE* f = std::fopen(outFile, "w"))
        std::fclose(f);
    syscall(VornaQemuCount::markSyscall, VornaQemuCount::markOpen);
    body();
    syscall(VornaQemuCount::markSyscall, VornaQemuCount::markClose);
    unsigned long long count = 0;
    if (FILE* f = std::fopen(outFile, "r")) {
        if (std::fscanf(f, "%llu", &count) != 1)
            count = 0;
        std::fclose(f);
    }
    return count;
}

void loadBundle(LilvWorld* world, const char* dir)
{
    LilvNode* uri = lilv_new_file_uri(world, nullptr, dir);
    std::string withSlash = std::string(lilv_node_as_uri(uri)) + "/";
    lilv_node_free(uri);
    uri = lilv_new_uri(world, withSlash.c_str());
    lilv_world_load_bundle(world, uri);
    lilv_node_free(uri);
}

int usage()
{
    std::fprintf(stderr, "usage: vorna-count-host --out FILE --peers LV2DIR --label TEXT "
                         "[--calf-target RATIO] [--sweep-target INSTRUCTIONS]\n");
    return 2;
}

} // namespace

// Instantiation class, allocates.
int main(int argc, char** argv)
{
    const char* outFile = nullptr;
    const char* peers = nullptr;
    const char* label = "";
    double calfTarget = 0.0, sweepTarget = 0.0;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--out") == 0)
            outFile = argv[i + 1];
        else if (std::strcmp(argv[i], "--peers") == 0)
            peers = argv[i + 1];
        else if (std::strcmp(argv[i], "--label") == 0)
            label = argv[i + 1];
        else if (std::strcmp(argv[i], "--calf-target") == 0)
            calfTarget = std::atof(argv[i + 1]);
        else if (std::strcmp(argv[i], "--sweep-target") == 0)
            sweepTarget = std::atof(argv[i + 1]);
        else
            return usage();
    }
    if (outFile == nullptr || peers == nullptr || argc % 2 == 0)
        return usage();

    // The counter first: N more passes of a loop of known length must count
    // exactly that many instructions more.
    constexpr unsigned long loopPasses = 1000000;
    const uint64_t once = counted(outFile, [] { VornaQemuCount::knownLoop(loopPasses); });
    const uint64_t twice = counted(outFile, [] { VornaQemuCount::knownLoop(2 * loopPasses); });
    if (once == 0) {
        std::fprintf(stderr,
                     "vorna-count-host: no count in %s: run under qemu-user with "
                     "-plugin libvorna-qemu-count.so,out=%s\n",
                     outFile, outFile);
        return 1;
    }
    const uint64_t expected = VornaQemuCount::knownLoopInstructions * loopPasses;
    std::printf("instruction counts, %s\n", label);
    std::printf("counter check: %lu more passes of a %llu-instruction loop counted %llu more "
                "(expected %llu): %s\n",
                loopPasses, (unsigned long long)VornaQemuCount::knownLoopInstructions,
                (unsigned long long)(twice - once), (unsigned long long)expected,
                twice - once == expected ? "exact" : "WRONG");
    if (twice - once != expected)
        return 1;

    // Only the peers unpacked for this processor and our two bundles of this build.
    setenv("LV2_PATH", peers, 1);
    LilvWorld* world = lilv_world_new();
    lilv_world_load_all(world);
    loadBundle(world, VORNA_BENCH_BUNDLE);
    loadBundle(world, VORNA_BENCH_SWEEP_BUNDLE);
    const LilvPlugins* all = lilv_world_get_all_plugins(world);

    UridMap urids;
    VornaBench::Signals signals = makeSignals(2 * halfFrames);

    constexpr size_t count = sizeof candidates / sizeof candidates[0];
    constexpr size_t blocks = sizeof blockSizes / sizeof blockSizes[0];
    double perFrame[count][blocks] = {};
    bool usable[count] = {};
    for (size_t k = 0; k < count; ++k) {
        LilvNode* uri = lilv_new_uri(world, candidates[k].uri);
        const LilvPlugin* plugin = lilv_plugins_get_by_uri(all, uri);
        lilv_node_free(uri);
        if (plugin == nullptr) {
            std::printf("note: %s (%s) is not in %s or this build: skipped\n", candidates[k].name,
                        candidates[k].uri, peers);
            continue;
        }
        usable[k] = true;
        for (size_t b = 0; b < blocks && usable[k]; ++b) {
            const HostFeatures features(urids, blockSizes[b]);
            uint64_t counts[2] = {};
            for (size_t times = 1; times <= 2 && usable[k]; ++times) {
                std::string problem;
                Runner runner(plugin, candidates[k], world, features.list(), urids, problem);
                if (!runner.ok()) {
                    std::printf("note: %s cannot run here (%s): skipped\n", candidates[k].name,
                                problem.c_str());
                    usable[k] = false;
                    break;
                }
                for (int warm = 0; warm < 2; ++warm)
                    runner.pass(signals, blockSizes[b], 2 * halfFrames);
                counts[times - 1] = counted(
                    outFile, [&] { runner.pass(signals, blockSizes[b], times * halfFrames); });
            }
            perFrame[k][b] = double(counts[1] - counts[0]) / double(halfFrames);
        }
    }
    if (!usable[ours]) {
        std::fprintf(stderr, "vorna-count-host: our plugin did not run\n");
        lilv_world_free(world);
        return 1;
    }
    // A plugin that skips its work would look cheap: ours, from its last run,
    // must have written finite samples that differ from its input.
    bool finite = true, processed = false;
    for (size_t c = 0; c < 2; ++c)
        for (size_t i = 0; i < 2 * halfFrames; ++i) {
            finite = finite && std::isfinite(signals.outputs[c][i]);
            processed = processed || signals.outputs[c][i] != signals.inputs[c][i];
        }

    std::printf("(count of %zu frames - count of %zu) / %zu, after %zu frames uncounted, "
                "instructions per frame of the plugin's own width (stereo: a left and a right "
                "sample)\n",
                2 * halfFrames, halfFrames, halfFrames, 4 * halfFrames);
    std::printf("%-32s %-7s", "plugin", "frame");
    for (const uint32_t block : blockSizes) {
        char head[16];
        std::snprintf(head, sizeof head, "block %u", block);
        std::printf(" %11s", head);
    }
    std::printf("\n");
    for (size_t k = 0; k < count; ++k) {
        if (!usable[k])
            continue;
        std::printf("%-32s %-7s", candidates[k].name,
                    candidates[k].channels == 1 ? "mono" : "stereo");
        for (size_t b = 0; b < blocks; ++b)
            std::printf(" %11.1f", perFrame[k][b]);
        std::printf("\n");
    }
    // Stereo against stereo; against a mono peer, ours per mono frame (half).
    const struct
    {
        size_t peer;
        double share;
        const char* text;
    } ratios[] = {
        {calf4, 1.0, "ours / Calf Phaser (4 stages)"},
        {swh, 0.5, "ours per mono frame / SWH LFO Phaser"},
    };
    for (const auto& r : ratios) {
        if (!usable[r.peer])
            continue;
        std::printf("%-40s", r.text);
        for (size_t b = 0; b < blocks; ++b)
            std::printf(" %11.3f", r.share * perFrame[ours][b] / perFrame[r.peer][b]);
        std::printf("\n");
    }
    if (!finite || !processed)
        std::printf("warning: our output is %s: its count means little\n",
                    finite ? "a copy of its input" : "not finite");

    size_t t = 0;
    while (blockSizes[t] != targetBlock)
        ++t;
    if (calfTarget > 0.0) {
        if (usable[calf4]) {
            const double ratio = perFrame[ours][t] / perFrame[calf4][t];
            std::printf("target ours / Calf Phaser (4 stages) <= %.2f at block %u: %s (%.3f)\n",
                        calfTarget, targetBlock, ratio <= calfTarget ? "met" : "MISSED", ratio);
        } else {
            std::printf(
                "target ours / Calf Phaser (4 stages) <= %.2f: not measured (peer missing)\n",
                calfTarget);
        }
    }
    if (sweepTarget > 0.0 && usable[sweep])
        std::printf("target Vorna sweep <= %.0f instructions per frame at block %u: %s (%.1f)\n",
                    sweepTarget, targetBlock, perFrame[sweep][t] <= sweepTarget ? "met" : "MISSED",
                    perFrame[sweep][t]);

    lilv_world_free(world);
    return 0;
}
