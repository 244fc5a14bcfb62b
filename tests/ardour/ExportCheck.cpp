// SPDX-FileCopyrightText: 2026 Oren Valdis
// SPDX-License-Identifier: ISC

// Reads the files of the Ardour test (tests/ardour/check-ardour.sh) sample for
// sample, as 32-bit floats: sox would pass them through 32-bit integers, which
// rounds the quiet samples of a float file.
//   vorna-test-ardour-check material MIX.wav PREROLL OUT.wav
//       OUT gets PREROLL frames of silence, then MIX's channels 3, 4 and 5 (the
//       phased track's input and the sweep): lv2file's input for the phaser
//   vorna-test-ardour-check compare MIX.wav PREROLL LV2FILE.wav
//       MIX's channels 1 and 2 (the phased track) must be LV2FILE's two
//       channels after its first PREROLL frames
//   vorna-test-ardour-check wraps MIX.wav CYCLE BAR_SAMPLE...
//       the sweep (MIX's channel 5) must wrap once at each bar line, within
//       CYCLE samples, and nowhere else
//   vorna-test-ardour-check pick WIDE.wav OUT.wav CHANNEL...
//       OUT gets WIDE's channels of those numbers (from 1), in that order: a
//       wider export cut to the five channels above
// Exits 0 when the check holds, 1 when it does not, 2 on a usage or file error.
#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int mixChannels = 5;
constexpr int sweepChannel = 4;

struct Audio
{
    int channels = 0;
    int rate = 0;
    std::vector<float> samples; // interleaved
    size_t frames() const { return channels > 0 ? samples.size() / size_t(channels) : 0; }
    float at(size_t frame, int channel) const
    {
        return samples[frame * size_t(channels) + size_t(channel)];
    }
};

[[noreturn]] void fileError(const std::string& what)
{
    std::fprintf(stderr, "vorna-test-ardour-check: %s\n", what.c_str());
    std::exit(2);
}

Audio read(const char* path, int channels)
{
    SF_INFO info{};
    SNDFILE* const file = sf_open(path, SFM_READ, &info);
    if (file == nullptr)
        fileError(std::string("cannot read ") + path + ": " + sf_strerror(nullptr));
    if ((info.format & SF_FORMAT_SUBMASK) != SF_FORMAT_FLOAT)
        fileError(std::string(path) + " is not 32-bit float");
    if (channels > 0 && info.channels != channels)
        fileError(std::string(path) + " has " + std::to_string(info.channels) + " channels, not " +
                  std::to_string(channels));
    Audio audio;
    audio.channels = info.channels;
    audio.rate = info.samplerate;
    audio.samples.resize(size_t(info.frames) * size_t(info.channels));
    if (sf_readf_float(file, audio.samples.data(), info.frames) != info.frames)
        fileError(std::string("short read from ") + path);
    sf_close(file);
    return audio;
}

void write(const char* path, int channels, int rate, const std::vector<float>& samples)
{
    SF_INFO info{};
    info.channels = channels;
    info.samplerate = rate;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* const file = sf_open(path, SFM_WRITE, &info);
    if (file == nullptr)
        fileError(std::string("cannot write ") + path + ": " + sf_strerror(nullptr));
    const sf_count_t frames = sf_count_t(samples.size() / size_t(channels));
    if (sf_writef_float(file, samples.data(), frames) != frames)
        fileError(std::string("short write to ") + path);
    sf_close(file);
}

int material(const char* mixPath, size_t preroll, const char* outPath)
{
    const Audio mix = read(mixPath, mixChannels);
    std::vector<float> out(preroll * 3, 0.0f);
    out.reserve((preroll + mix.frames()) * 3);
    for (size_t i = 0; i < mix.frames(); ++i)
        for (int c = 2; c < 5; ++c)
            out.push_back(mix.at(i, c));
    write(outPath, 3, mix.rate, out);
    return 0;
}

int pick(const char* widePath, const char* outPath, const std::vector<int>& picked)
{
    const Audio wide = read(widePath, 0);
    for (const int c : picked)
        if (c < 1 || c > wide.channels)
            fileError(std::string(widePath) + " has no channel " + std::to_string(c));
    std::vector<float> out;
    out.reserve(wide.frames() * picked.size());
    for (size_t i = 0; i < wide.frames(); ++i)
        for (const int c : picked)
            out.push_back(wide.at(i, c - 1));
    write(outPath, int(picked.size()), wide.rate, out);
    return 0;
}

int compare(const char* mixPath, size_t preroll, const char* lv2filePath)
{
    const Audio mix = read(mixPath, mixChannels);
    const Audio expected = read(lv2filePath, 2);
    if (mix.frames() + preroll != expected.frames()) {
        std::printf("compare: Ardour exported %zu frames, lv2file wrote %zu after its preroll\n",
                    mix.frames(), expected.frames() - preroll);
        return 1;
    }
    size_t differing = 0, first = 0;
    double most = 0.0, energy = 0.0, change = 0.0, peak = 0.0;
    for (size_t i = 0; i < mix.frames(); ++i)
        for (int c = 0; c < 2; ++c) {
            const float a = mix.at(i, c), b = expected.at(preroll + i, c);
            if (a != b && differing++ == 0)
                first = i;
            most = std::fmax(most, std::fabs(double(a) - b));
            peak = std::fmax(peak, std::fabs(a));
            // How far the phaser moved its input: a silent or copied track proves nothing.
            const double in = mix.at(i, 2 + c);
            energy += in * in;
            change += (a - in) * (a - in);
        }
    std::printf("compare: %zu frames, %zu samples differ (largest difference %g); "
                "the phaser moved its output from its input by %.1f dB; peak %.3f\n",
                mix.frames(), differing, most, 10.0 * std::log10(change / energy), peak);
    // lv2file clips what it writes to -1..1, an export does not.
    if (peak >= 1.0) {
        std::printf("compare: the track peaks at %g, beyond what lv2file writes\n", peak);
        return 1;
    }
    if (differing != 0) {
        std::printf("compare: the first difference is at frame %zu\n", first);
        return 1;
    }
    return energy > 0.0 && change > 0.01 * energy ? 0 : 1;
}

int wraps(const char* mixPath, double cycle, const std::vector<double>& bars)
{
    const Audio mix = read(mixPath, mixChannels);
    // Where each falling edge of the ramp crosses 0, from the slope before it.
    std::vector<double> found;
    for (size_t i = 2; i < mix.frames(); ++i) {
        const double now = mix.at(i, sweepChannel), before = mix.at(i - 1, sweepChannel);
        if (before - now > 0.5) {
            const double slope = before - mix.at(i - 2, sweepChannel);
            found.push_back(slope > 0.0 ? double(i) - now / slope : double(i));
        }
    }
    int status = 0;
    double most = 0.0;
    size_t matched = 0;
    for (const double bar : bars) {
        if (bar <= 1.0 || bar >= double(mix.frames()) - 1.0)
            continue; // no edge to see at the very ends
        double nearest = -1e300;
        for (const double w : found)
            if (std::fabs(w - bar) < std::fabs(nearest - bar))
                nearest = w;
        const double error = nearest - bar;
        if (!(std::fabs(error) <= cycle)) {
            std::printf("wraps: no wrap within %g samples of the bar line at %.0f\n", cycle, bar);
            status = 1;
            continue;
        }
        most = std::fmax(most, std::fabs(error));
        ++matched;
    }
    if (found.size() != matched) {
        std::printf("wraps: %zu wraps for %zu bar lines:", found.size(), matched);
        for (const double w : found)
            std::printf(" %.3f", w);
        std::printf("\n");
        status = 1;
    }
    std::printf("wraps: %zu bar lines, each with its wrap; the largest distance %.4f samples "
                "(allowed: one process cycle, %g)\n",
                matched, most, cycle);
    return status;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "material" && argc == 5)
        return material(argv[2], size_t(std::atol(argv[3])), argv[4]);
    if (command == "compare" && argc == 5)
        return compare(argv[2], size_t(std::atol(argv[3])), argv[4]);
    if (command == "wraps" && argc >= 4) {
        std::vector<double> bars;
        for (int i = 4; i < argc; ++i)
            bars.push_back(std::atof(argv[i]));
        return wraps(argv[2], std::atof(argv[3]), bars);
    }
    if (command == "pick" && argc >= 5) {
        std::vector<int> picked;
        for (int i = 4; i < argc; ++i)
            picked.push_back(std::atoi(argv[i]));
        return pick(argv[2], argv[3], picked);
    }
    std::fprintf(stderr,
                 "usage: vorna-test-ardour-check material MIX PREROLL OUT | compare MIX PREROLL "
                 "LV2FILE | "
                 "wraps MIX CYCLE BAR_SAMPLE... | pick WIDE OUT CHANNEL...\n");
    return 2;
}
