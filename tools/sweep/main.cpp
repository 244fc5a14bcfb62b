// SPDX-FileCopyrightText: 2026 Oren Valdis
// SPDX-License-Identifier: ISC

// vorna-sweep: writes a sweep-position WAV file for the plugin's third input.
#include "tools/sweep/Sweep.hpp"
#include "tools/sweep/WavFile.hpp"

#include <VornaVersion.hpp>
#include <sndfile.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Not a host call. The rate and length of a sound file, for --like.
std::string readLike(VornaSweep::Options& options)
{
    SF_INFO info{};
    SNDFILE* file = sf_open(options.likePath.c_str(), SFM_READ, &info);
    if (file == nullptr)
        return "cannot read '" + options.likePath + "': " + sf_strerror(nullptr);
    sf_close(file);
    return VornaSweep::applyLike(options, double(info.samplerate),
                                 info.frames > 0 ? uint64_t(info.frames) : 0);
}

// Little-endian float samples, as WAV stores them, on any host.
void toLittleEndian(float* samples, size_t count)
{
    const uint32_t one = 1;
    unsigned char first;
    std::memcpy(&first, &one, 1);
    if (first == 1)
        return;
    for (size_t i = 0; i < count; ++i) {
        unsigned char b[4];
        std::memcpy(b, &samples[i], 4);
        std::swap(b[0], b[3]);
        std::swap(b[1], b[2]);
        std::memcpy(&samples[i], b, 4);
    }
}

// Not a host call; allocates. The header carries no time stamp, so the same
// arguments always give the same bytes.
int writeFile(const VornaSweep::Options& options)
{
    const VornaSweep::Settings& settings = options.settings;
    const uint64_t total = VornaSweep::outputFrames(options);
    FILE* file = std::fopen(options.outputPath.c_str(), "wb");
    const auto failed = [&](const char* what) {
        std::fprintf(stderr, "vorna-sweep: cannot %s '%s': %s\n", what, options.outputPath.c_str(),
                     std::strerror(errno));
        if (file != nullptr)
            std::fclose(file);
        return 1;
    };
    if (file == nullptr)
        return failed("write");
    const std::string header = VornaSweep::floatWavHeader(uint32_t(settings.sampleRate), total);
    if (std::fwrite(header.data(), 1, header.size(), file) != header.size())
        return failed("write");
    std::vector<float> chunk(65536);
    for (uint64_t done = 0; done < total;) {
        const size_t count = size_t(std::min<uint64_t>(chunk.size(), total - done));
        VornaSweep::generate(settings, done, chunk.data(), count);
        toLittleEndian(chunk.data(), count);
        if (std::fwrite(chunk.data(), sizeof(float), count, file) != count)
            return failed("write");
        done += count;
    }
    if (std::fclose(file) != 0) {
        file = nullptr;
        return failed("finish");
    }
    return 0;
}

} // namespace

// Not a host call; allocates.
int main(int argc, char** argv)
{
    VornaSweep::Options options;
    std::string error = VornaSweep::parseArguments({argv + 1, argv + argc}, options);
    if (error.empty() && !options.help && !options.version && !options.likePath.empty())
        error = readLike(options);
    if (!error.empty()) {
        std::fprintf(stderr, "vorna-sweep: %s\nTry 'vorna-sweep --help'.\n", error.c_str());
        return 2;
    }
    if (options.help) {
        std::fputs(VornaSweep::usage().c_str(), stdout);
        return 0;
    }
    if (options.version) {
        std::puts("vorna-sweep " VORNA_VERSION_STRING);
        return 0;
    }
    return writeFile(options);
}
