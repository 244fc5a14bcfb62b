// SPDX-FileCopyrightText: 2026 Oren Valdis
// SPDX-License-Identifier: ISC

// vorna-test-jack-listen: stands in for the sound card and the ears of a user
// who follows a JACK recipe, on a server whose dummy driver captures silence.
//
//   vorna-test-jack-listen record SERVER SECONDS OUT.wav TAP DEST...
//       plays a comb of sines (200 Hz to 5 kHz in steps of 100 Hz) into each
//       DEST port, and records for SECONDS what every port connected to
//       system:playback_1 and _2 sends there (JACK mixes them) and the port
//       TAP, as OUT's three channels. Prints each playback source as
//       "source system:playback_N PORT".
//   vorna-test-jack-listen comb OUT.wav RATE SECONDS
//       writes that comb as a stereo 16-bit file, a user's input for lv2file
//   vorna-test-jack-listen analyse FILE PERIOD
//       FILE's channels 1 and 2 must carry the comb with notches sweeping
//       through it; channel 3, a sweep, must wrap every PERIOD seconds.
//   vorna-test-jack-listen same A.wav B.wav TOLERANCE
//       A and B hold the same samples, read as floats, within TOLERANCE (0:
//       bit for bit); their headers may differ (libsndfile dates the peak
//       chunk of a float file).
// Exit status: 0 when all holds, 1 when not, 2 on a usage or file error, and
// for record also when it failed in a run with xruns.
#include "tests/jack/JackClient.hpp"

#include <jack/jack.h>
#include <sndfile.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr int combFirst = 200, combStep = 100, combCount = 49;
constexpr float combLevel = 0.02f;

double combSample(const std::vector<double>& phases, const std::vector<double>& steps, size_t frame)
{
    double sum = 0.0;
    for (size_t k = 0; k < phases.size(); ++k)
        sum += std::sin(phases[k] + steps[k] * double(frame));
    return combLevel * sum;
}

void combTables(double rate, std::vector<double>& phases, std::vector<double>& steps)
{
    unsigned seed = 12345;
    for (int k = 0; k < combCount; ++k) {
        seed = seed * 1103515245u + 12345u;
        phases.push_back(2.0 * pi * double(seed >> 8) / double(1u << 24));
        steps.push_back(2.0 * pi * double(combFirst + k * combStep) / rate);
    }
}

int writeComb(const char* path, int rate, double seconds)
{
    std::vector<double> phases, steps;
    combTables(rate, phases, steps);
    SF_INFO info{};
    info.channels = 2;
    info.samplerate = rate;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path, SFM_WRITE, &info);
    if (file == nullptr)
        return 2;
    const size_t frames = size_t(seconds * rate);
    std::vector<float> out(frames * 2);
    for (size_t i = 0; i < frames; ++i)
        out[2 * i] = out[2 * i + 1] = float(combSample(phases, steps, i));
    sf_writef_float(file, out.data(), sf_count_t(frames));
    sf_close(file);
    return 0;
}

struct Recorder
{
    jack_port_t* comb = nullptr;
    jack_port_t* in[3] = {};
    std::vector<double> phases;
    std::vector<double> steps;
    std::vector<float> recorded; // interleaved, three channels
    size_t frames = 0, done = 0;
    std::atomic<bool> recording{false};
    std::atomic<bool> finished{false};
    std::atomic<int> xruns{0};
};

// Not a host call: JACK's notification thread.
int countXrun(void* arg)
{
    ++static_cast<Recorder*>(arg)->xruns;
    return 0;
}

// Audio thread: no allocation, no locks.
int process(jack_nframes_t n, void* arg)
{
    Recorder& r = *static_cast<Recorder*>(arg);
    auto* out = static_cast<float*>(jack_port_get_buffer(r.comb, n));
    for (jack_nframes_t i = 0; i < n; ++i) {
        double sum = 0.0;
        for (size_t k = 0; k < r.phases.size(); ++k) {
            sum += std::sin(r.phases[k]);
            r.phases[k] = std::fmod(r.phases[k] + r.steps[k], 2.0 * pi);
        }
        out[i] = combLevel * float(sum);
    }
    if (!r.recording)
        return 0;
    const float* ins[3];
    for (int c = 0; c < 3; ++c)
        ins[c] = static_cast<const float*>(jack_port_get_buffer(r.in[c], n));
    for (jack_nframes_t i = 0; i < n && r.done < r.frames; ++i, ++r.done)
        for (int c = 0; c < 3; ++c)
            r.recorded[r.done * 3 + size_t(c)] = ins[c][i];
    if (r.done >= r.frames)
        r.finished = true;
    return 0;
}

int record(const std::string& server, double seconds, const char* outPath, const char* tap,
           char** dests, int destCount)
{
    jack_client_t* client = openClient("vorna-listen", server);
    if (client == nullptr)
        return 2;
    const double rate = double(jack_get_sample_rate(client));
    Recorder r;
    r.frames = size_t(seconds * rate);
    r.recorded.assign(r.frames * 3, 0.0f);
    combTables(rate, r.phases, r.steps);
    r.comb = jack_port_register(client, "comb", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
    const char* names[3] = {"playback_1", "playback_2", "tap"};
    for (int c = 0; c < 3; ++c)
        r.in[c] = jack_port_register(client, names[c], JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    jack_set_process_callback(client, process, &r);
    jack_set_xrun_callback(client, countXrun, &r);
    if (jack_activate(client) != 0) {
        std::fprintf(stderr, "cannot activate the client\n");
        return 2;
    }
    int status = 0;
    for (int d = 0; d < destCount; ++d)
        if (jack_connect(client, jack_port_name(r.comb), dests[d]) != 0) {
            std::fprintf(stderr, "cannot connect the comb to %s\n", dests[d]);
            status = 1;
        }
    if (jack_connect(client, tap, jack_port_name(r.in[2])) != 0) {
        std::fprintf(stderr, "cannot record %s\n", tap);
        status = 1;
    }
    for (int c = 0; c < 2; ++c) {
        const std::string playback = "system:playback_" + std::to_string(c + 1);
        jack_port_t* port = jack_port_by_name(client, playback.c_str());
        const char** sources = port ? jack_port_get_all_connections(client, port) : nullptr;
        for (const char** s = sources; s != nullptr && *s != nullptr; ++s) {
            std::printf("source %s %s\n", playback.c_str(), *s);
            if (jack_connect(client, *s, jack_port_name(r.in[c])) != 0)
                status = 1;
        }
        if (sources != nullptr)
            jack_free(sources);
    }
    // The recording starts once everything is connected.
    r.recording = true;
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds + 20);
    while (!r.finished && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    jack_deactivate(client);
    jack_client_close(client);
    if (!r.finished) {
        std::fprintf(stderr, "the server ran too slowly to record %g s\n", seconds);
        status = 1;
    }
    // Xruns come from the machine: the caller may run everything again.
    if (status != 0)
        return r.xruns > 0 ? 2 : 1;
    SF_INFO info{};
    info.channels = 3;
    info.samplerate = int(rate);
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* file = sf_open(outPath, SFM_WRITE, &info);
    if (file == nullptr)
        return 2;
    sf_writef_float(file, r.recorded.data(), sf_count_t(r.frames));
    sf_close(file);
    return status;
}

// The level in dB of the sine at `hz` in a Hann window of `n` samples from `x`.
double levelDb(const std::vector<float>& x, size_t channels, size_t channel, size_t first, size_t n,
               double hz, double rate)
{
    double re = 0.0, im = 0.0, norm = 0.0;
    for (size_t i = 0; i < n; ++i) {
        const double w = 0.5 - 0.5 * std::cos(2.0 * pi * double(i) / double(n));
        const double v = x[(first + i) * channels + channel] * w;
        const double a = 2.0 * pi * hz * double(i) / rate;
        re += v * std::cos(a);
        im -= v * std::sin(a);
        norm += w;
    }
    const double amplitude = 2.0 * std::hypot(re, im) / norm;
    return 20.0 * std::log10(amplitude / combLevel + 1e-12);
}

int analyse(const char* path, double period)
{
    SF_INFO info{};
    SNDFILE* file = sf_open(path, SFM_READ, &info);
    if (file == nullptr || info.channels != 3) {
        std::fprintf(stderr, "cannot read three channels from %s\n", path);
        return 2;
    }
    std::vector<float> x(size_t(info.frames) * 3);
    sf_readf_float(file, x.data(), info.frames);
    sf_close(file);
    const double rate = info.samplerate;
    const size_t frames = size_t(info.frames);
    int status = 0;

    // The sweep's period, from its wraps.
    std::vector<double> wraps;
    for (size_t i = 1; i < frames; ++i)
        if (x[(i - 1) * 3 + 2] - x[i * 3 + 2] > 0.5f)
            wraps.push_back(double(i));
    if (wraps.size() < 2) {
        std::printf("analyse: the sweep wraps %zu times in %.1f s\n", wraps.size(),
                    double(frames) / rate);
        return 1;
    }
    const double measured = (wraps.back() - wraps.front()) / double(wraps.size() - 1) / rate;
    std::printf("analyse: the sweep wraps every %.4f s (%zu wraps)\n", measured, wraps.size());
    if (std::fabs(measured - period) > 0.005 * period) {
        std::printf("analyse: the sweep's period is not %g s\n", period);
        status = 1;
    }

    // Each sine of the comb, in windows of 20 ms every 10 ms: a notch that
    // sweeps through it takes it far down and lets it up again. At 20 ms the
    // comb's sines sit on every second bin of the window, at the zeros of each
    // other's Hann window, so they cannot mask each other's dips.
    const size_t window = size_t(rate / 50);
    for (size_t c = 0; c < 2; ++c) {
        int swept = 0;
        double loudest = -1e9;
        for (int k = 0; k < combCount; ++k) {
            const double hz = combFirst + k * combStep;
            double lo = 1e9, hi = -1e9;
            for (size_t first = 0; first + window <= frames; first += window / 2) {
                const double db = levelDb(x, 3, c, first, window, hz, rate);
                lo = std::min(lo, db);
                hi = std::max(hi, db);
            }
            loudest = std::max(loudest, hi);
            if (hi - lo > 20.0)
                ++swept;
        }
        std::printf("analyse: playback_%zu: %d of %d sines of the comb dip by more than 20 dB "
                    "and come back; the loudest at %.1f dB of its input\n",
                    c + 1, swept, combCount, loudest);
        if (loudest < -20.0 || swept < combCount / 4) {
            std::printf("analyse: playback_%zu carries no sweeping notches\n", c + 1);
            status = 1;
        }
    }
    return status;
}

} // namespace

// Every sample of the file at `path` as a float; false when it cannot be read.
bool readAll(const char* path, SF_INFO& info, std::vector<float>& samples)
{
    info = SF_INFO{};
    SNDFILE* const file = sf_open(path, SFM_READ, &info);
    if (file == nullptr)
        return false;
    samples.resize(size_t(info.frames) * size_t(info.channels));
    const bool whole = sf_readf_float(file, samples.data(), info.frames) == info.frames;
    sf_close(file);
    return whole;
}

int same(const char* a, const char* b, double tolerance)
{
    SF_INFO infoA, infoB;
    std::vector<float> x, y;
    if (!readAll(a, infoA, x) || !readAll(b, infoB, y)) {
        std::fprintf(stderr, "cannot read %s or %s\n", a, b);
        return 2;
    }
    if (infoA.channels != infoB.channels || infoA.frames != infoB.frames ||
        infoA.samplerate != infoB.samplerate) {
        std::printf("same: %s has %d channels of %lld frames at %d Hz, %s %d of %lld at %d Hz\n", a,
                    infoA.channels, (long long)infoA.frames, infoA.samplerate, b, infoB.channels,
                    (long long)infoB.frames, infoB.samplerate);
        return 1;
    }
    double most = 0.0;
    for (size_t i = 0; i < x.size(); ++i) {
        const double apart = std::fabs(double(x[i]) - double(y[i]));
        most = std::max(most, apart);
        if (tolerance == 0.0 ? std::memcmp(&x[i], &y[i], sizeof(float)) != 0
                             : !(apart <= tolerance)) {
            std::printf("same: frame %zu, channel %zu: %.9g against %.9g\n",
                        i / size_t(infoA.channels), i % size_t(infoA.channels), double(x[i]),
                        double(y[i]));
            return 1;
        }
    }
    std::printf("same: %lld frames of %d channels, at most %.3g apart\n", (long long)infoA.frames,
                infoA.channels, most);
    return 0;
}

int main(int argc, char** argv)
{
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "record" && argc >= 7)
        return record(argv[2], std::atof(argv[3]), argv[4], argv[5], argv + 6, argc - 6);
    if (command == "comb" && argc == 5)
        return writeComb(argv[2], std::atoi(argv[3]), std::atof(argv[4]));
    if (command == "analyse" && argc == 4)
        return analyse(argv[2], std::atof(argv[3]));
    if (command == "same" && argc == 5)
        return same(argv[2], argv[3], std::atof(argv[4]));
    std::fprintf(stderr, "usage: vorna-test-jack-listen record SERVER SECONDS OUT TAP DEST... | "
                         "comb OUT RATE SECONDS | analyse FILE PERIOD | same A B TOLERANCE\n");
    return 2;
}
