// SPDX-FileCopyrightText: 2026 Oren Valdis
// SPDX-License-Identifier: ISC

// Soak: 64 instances side by side for 10 minutes of 48 kHz audio, with changing
// parameters, bypass toggles and sweep patterns of every shape, and a stretch of
// denormal-range input followed by silence in every 20-second cycle. Fails (exit
// status 1) when an output is not finite, the module prints anything, memory grows,
// or silence after denormal input costs markedly more than signal.
//
//   vorna-bench-soak [minutes]      (default 10)

#include "tests/support/Lv2Host.hpp"

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

using Lv2Host::Instance;
namespace Port = Lv2Host;

constexpr double rate = 48000.0;
constexpr uint32_t block = 256;
constexpr uint32_t instanceCount = 64;
// One input cycle: signal, then denormal-range input, then silence.
constexpr uint32_t cycleFrames = 20 * 48000;
constexpr uint32_t signalEnd = 8 * 48000;
constexpr uint32_t denormalEnd = 9 * 48000;
// Timing compares the last second of signal with the last seconds of silence.
constexpr uint32_t signalProbe = 7 * 48000;
constexpr uint32_t silenceProbe = 15 * 48000;

// Anonymous resident memory: heap, stacks and buffers. File-backed pages (the
// module's code paged in as new paths run) are not what a leak looks like.
long residentKiB()
{
    long kib = 0;
    if (FILE* f = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, f))
            if (std::sscanf(line, "RssAnon: %ld", &kib) == 1)
                break;
        std::fclose(f);
    }
    return kib;
}

struct Rng : Signals::Prng
{
    float uniform(float lo, float hi) { return lo + (hi - lo) * float(next() >> 8) / 16777216.0f; }
};

// The shared input timeline: both channels, one cycle, read through connect_port
// at the block's offset, so no instance copies audio.
struct Input
{
    std::vector<float> left, right;

    Input() : left(cycleFrames + block), right(cycleFrames + block)
    {
        Signals::Noise noise(1);
        for (uint32_t i = 0; i < cycleFrames + block; ++i) {
            const uint32_t t = i % cycleFrames;
            float l = 0.0f, r = 0.0f;
            if (t < signalEnd) {
                // Noise with a slow level change, from loud to quiet.
                const float level = 0.05f + 0.95f * float(t % 96000) / 96000.0f;
                l = noise.next() * level;
                r = noise.next() * level;
            } else if (t < denormalEnd) {
                l = noise.next() * 1e-39f;
                r = (t & 1) ? 1e-45f : -1e-45f;
            }
            left[i] = l;
            right[i] = r;
        }
    }
};

// Sweep patterns, one cycle long each; an instance reads one at its own offset.
struct Sweeps
{
    static constexpr uint32_t count = 6;
    std::vector<float> pattern[count];

    Sweeps()
    {
        Rng rng{7};
        for (auto& p : pattern)
            p.resize(cycleFrames + block);
        for (uint32_t i = 0; i < cycleFrames + block; ++i) {
            const double t = double(i) / rate;
            pattern[0][i] = float(std::fmod(t * 0.5, 1.0));                    // ramp 0..1
            pattern[1][i] = float(std::sin(t * 2.0 * M_PI * 0.3));             // bipolar LFO
            pattern[2][i] = float(0.5 + 0.5 * std::sin(t * 2.0 * M_PI * 4.0)); // fast sine
            pattern[3][i] = float(std::fmod(t * 1.5, 3.0));                    // ramp 0..3
            pattern[4][i] = (i % 4800 == 0) ? rng.uniform(-2.0f, 2.0f)         // jumps
                                            : pattern[4][i == 0 ? 0 : i - 1];
            pattern[5][i] = (i % 48 == 0) ? rng.uniform(0.0f, 1.0f) // 1000 jumps a second
                                          : pattern[5][i == 0 ? 0 : i - 1];
        }
    }
};

struct Voice
{
    std::unique_ptr<Instance> plugin;
    Rng rng;
    uint32_t sweep;
    uint32_t sweepOffset;
    uint32_t paramPeriod; // blocks between parameter changes
    uint32_t bypassPeriod;
};

void randomControls(Voice& v)
{
    Instance& p = *v.plugin;
    p.control(Port::color) = float(v.rng.next() & 1);
    p.control(Port::depth) = std::floor(v.rng.uniform(0.0f, 99.0f));
    p.control(Port::cutoff) = std::exp(v.rng.uniform(std::log(10.0f), std::log(5000.0f)));
    p.control(Port::mix) = std::floor(v.rng.uniform(0.0f, 100.0f));
    p.control(Port::phase) = std::floor(v.rng.uniform(-180.0f, 180.0f));
}

// Holds the process's standard error in a temporary file while alive.
class StderrCapture
{
public:
    StderrCapture()
    {
        std::fflush(stderr);
        char name[] = "/tmp/vorna-soak-stderr-XXXXXX";
        fFile = mkstemp(name);
        unlink(name);
        fSaved = dup(2);
        dup2(fFile, 2);
    }
    // Restores standard error and returns how many bytes were written to it.
    long finish()
    {
        std::fflush(stderr);
        dup2(fSaved, 2);
        close(fSaved);
        const long size = lseek(fFile, 0, SEEK_END);
        close(fFile);
        return size;
    }

private:
    int fFile = -1;
    int fSaved = -1;
};

} // namespace

int main(int argc, char** argv)
{
    const double minutes = argc > 1 ? std::atof(argv[1]) : 10.0;
    const uint64_t totalBlocks = uint64_t(minutes * 60.0 * rate) / block;
    const Input input;
    const Sweeps sweeps;

    StderrCapture capture;
    std::vector<Voice> voices(instanceCount);
    for (uint32_t i = 0; i < instanceCount; ++i) {
        Voice& v = voices[i];
        v.plugin = std::make_unique<Instance>(rate, block);
        v.rng = Rng{1000 + i};
        v.sweep = i % Sweeps::count;
        v.sweepOffset = (i * 7919u) % cycleFrames;
        v.paramPeriod = 47 + i * 3;    // about 0.25 to 1.2 s
        v.bypassPeriod = 563 + i * 17; // about 3 to 9 s: long enough for full bypass
        randomControls(v);
        v.plugin->activate();
    }

    long rssStart = 0;
    bool finite = true;
    uint64_t firstBad = 0;
    double signalNs = 0.0, silenceNs = 0.0;
    uint64_t signalFrames = 0, silenceFrames = 0;
    const auto wallStart = std::chrono::steady_clock::now();
    double runNs = 0.0;

    for (uint64_t b = 0; b < totalBlocks; ++b) {
        // The first cycle touches every page there is to touch; memory counts from then.
        if (b == cycleFrames / block)
            rssStart = residentKiB();
        const uint32_t at = uint32_t((b * block) % cycleFrames);
        for (Voice& v : voices) {
            Instance& p = *v.plugin;
            if (b % v.paramPeriod == 0 && b > 0)
                randomControls(v);
            if (b % v.bypassPeriod == v.bypassPeriod - 1)
                p.control(Port::enable) = p.control(Port::enable) > 0.5f ? 0.0f : 1.0f;
            const uint32_t s = (at + v.sweepOffset) % cycleFrames;
            p.connect(Port::inLeft, const_cast<float*>(&input.left[at]));
            p.connect(Port::inRight, const_cast<float*>(&input.right[at]));
            p.connect(Port::inSweep, const_cast<float*>(&sweeps.pattern[v.sweep][s]));
        }

        const auto t0 = std::chrono::steady_clock::now();
        for (Voice& v : voices)
            v.plugin->run(block);
        const double ns =
            std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
        runNs += ns;
        if (at >= signalProbe && at < signalEnd) {
            signalNs += ns;
            signalFrames += block;
        } else if (at >= silenceProbe) {
            silenceNs += ns;
            silenceFrames += block;
        }

        // Any infinity or NaN turns the sum into a NaN.
        float sum = 0.0f;
        for (Voice& v : voices) {
            const float* l = v.plugin->buffer(Port::outLeft);
            const float* r = v.plugin->buffer(Port::outRight);
            for (uint32_t i = 0; i < block; ++i)
                sum += (l[i] - l[i]) + (r[i] - r[i]);
        }
        if (sum != 0.0f && finite) {
            finite = false;
            firstBad = b;
        }
    }
    const double wallSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    const long rssEnd = residentKiB();
    for (Voice& v : voices)
        v.plugin->deactivate();
    voices.clear();
    const long printed = capture.finish();

    const uint64_t frames = totalBlocks * block;
    const double perFrame = runNs / double(frames) / instanceCount;
    const double perSignal = signalFrames ? signalNs / double(signalFrames) / instanceCount : 0.0;
    const double perSilence =
        silenceFrames ? silenceNs / double(silenceFrames) / instanceCount : 0.0;
    std::printf("soak: %u instances x %llu frames (%.1f min of audio at 48 kHz), %.1f s wall\n",
                instanceCount, (unsigned long long)frames, double(frames) / rate / 60.0,
                wallSeconds);
    std::printf("soak: run %.2f ns per stereo frame per instance (signal %.2f, silence after "
                "denormal input %.2f, ratio %.2f)\n",
                perFrame, perSignal, perSilence, perSignal > 0.0 ? perSilence / perSignal : 0.0);
    std::printf("soak: anonymous RSS %ld KiB after the first cycle, %ld KiB at the end\n", rssStart,
                rssEnd);
    std::printf("soak: outputs finite: %s, bytes printed by the module: %ld\n",
                finite ? "yes" : "no", printed);

    bool ok = true;
    if (!finite) {
        std::printf("soak: FAIL: non-finite output in block %llu\n", (unsigned long long)firstBad);
        ok = false;
    }
    if (printed != 0) {
        std::printf("soak: FAIL: the module printed on standard error\n");
        ok = false;
    }
    // Nothing allocates after set-up, so resident memory must not move at all;
    // a few pages of slack cover the kernel's own accounting.
    if (rssStart > 0 && rssEnd > rssStart + 64) {
        std::printf("soak: FAIL: resident memory grew by %ld KiB\n", rssEnd - rssStart);
        ok = false;
    }
    // A denormal stall costs ten times or more; scheduling noise does not reach 3.
    if (perSignal > 0.0 && perSilence > 3.0 * perSignal) {
        std::printf("soak: FAIL: silence after denormal input is %.1f times as costly\n",
                    perSilence / perSignal);
        ok = false;
    }
    return ok ? 0 : 1;
}
