// vorna-sweep: writes a sweep-position WAV file for the plugin's third input.
#include "tools/sweep/Sweep.hpp"

#include <sndfile.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Not a host call; allocates.
int writeFile(const VornaSweep::Options& options)
{
    const VornaSweep::Settings& settings = options.settings;
    SF_INFO info{};
    info.samplerate = int(settings.sampleRate);
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* file = sf_open(options.outputPath.c_str(), SFM_WRITE, &info);
    if (file == nullptr) {
        std::fprintf(stderr, "vorna-sweep: cannot write '%s': %s\n", options.outputPath.c_str(),
                     sf_strerror(nullptr));
        return 1;
    }
    // No PEAK chunk: it carries a time stamp, and the same arguments should
    // always give the same bytes.
    sf_command(file, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);

    const uint64_t total = VornaSweep::frameCount(options.lengthSeconds, settings.sampleRate);
    std::vector<float> chunk(65536);
    for (uint64_t done = 0; done < total;) {
        const size_t count = size_t(std::min<uint64_t>(chunk.size(), total - done));
        VornaSweep::generate(settings, done, chunk.data(), count);
        if (sf_writef_float(file, chunk.data(), sf_count_t(count)) != sf_count_t(count)) {
            std::fprintf(stderr, "vorna-sweep: cannot write '%s': %s\n", options.outputPath.c_str(),
                         sf_strerror(file));
            sf_close(file);
            return 1;
        }
        done += count;
    }
    if (sf_close(file) != 0) {
        std::fprintf(stderr, "vorna-sweep: cannot finish '%s'\n", options.outputPath.c_str());
        return 1;
    }
    return 0;
}

} // namespace

// Not a host call; allocates.
int main(int argc, char** argv)
{
    VornaSweep::Options options;
    const std::string error = VornaSweep::parseArguments({argv + 1, argv + argc}, options);
    if (!error.empty()) {
        std::fprintf(stderr, "vorna-sweep: %s\nTry 'vorna-sweep --help'.\n", error.c_str());
        return 2;
    }
    if (options.help) {
        std::fputs(VornaSweep::usage().c_str(), stdout);
        return 0;
    }
    return writeFile(options);
}
