// SPDX-FileCopyrightText: 2026 Oren Valdis
// SPDX-License-Identifier: ISC

// vorna-test-jack-player: plays a stereo input and a sweep into a plugin hosted by
// another JACK client (jalv), records what comes back, and compares it with what
// an offline host made of the same material.
//
//   vorna-test-jack-player SERVER CLIENT MATERIAL EXPECTED PREROLL
//
// MATERIAL has three channels (left, right, sweep). EXPECTED is the offline host's
// two-channel output for PREROLL frames of silence followed by MATERIAL. A
// pass-through client in the same process and server gets the same left and right
// and is recorded too: the pass-through must come back exact and the plugin within
// float rounding, both one period late (each path is a loop back into this client,
// which JACK closes with one period of delay).
//
// Exit status: 0 match, 1 failure, 2 mismatch in a run that had xruns (which come
// from the machine, so the caller may run it again).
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

constexpr int materialChannels = 3;
constexpr float tolerance = 1e-5f;
const char* const pluginInputs[] = {"lv2_audio_in_1", "lv2_audio_in_2", "lv2_audio_in_3"};
const char* const pluginOutputs[] = {"lv2_audio_out_1", "lv2_audio_out_2"};

// Main thread, allocates. Channels of a float file, one vector each.
bool readChannels(const std::string& path, std::vector<std::vector<float>>& channels,
                  int& sampleRate)
{
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr) {
        std::fprintf(stderr, "cannot read '%s': %s\n", path.c_str(), sf_strerror(nullptr));
        return false;
    }
    std::vector<float> frames(size_t(info.frames) * size_t(info.channels));
    const sf_count_t got = sf_readf_float(file, frames.data(), info.frames);
    sf_close(file);
    if (got != info.frames) {
        std::fprintf(stderr, "cannot read all of '%s'\n", path.c_str());
        return false;
    }
    channels.assign(size_t(info.channels), std::vector<float>(size_t(info.frames)));
    for (size_t i = 0; i < size_t(info.frames); ++i)
        for (size_t c = 0; c < channels.size(); ++c)
            channels[c][i] = frames[i * channels.size() + c];
    sampleRate = info.samplerate;
    return true;
}

// The shared state of the two process callbacks and the main thread. The buffers
// are sized before activation; the callbacks only copy.
struct Session
{
    jack_client_t* player = nullptr;
    jack_client_t* thru = nullptr;
    jack_port_t* outs[materialChannels] = {};
    jack_port_t* plugin[2] = {};   // records the plugin's outputs
    jack_port_t* thruBack[2] = {}; // records the pass-through's outputs
    jack_port_t* thruIn[2] = {};
    jack_port_t* thruOut[2] = {};
    std::vector<std::vector<float>> material;
    std::vector<std::vector<float>> recorded; // plugin left, right, pass-through left, right
    size_t position = 0;
    std::atomic<bool> playing{false};
    std::atomic<bool> done{false};
    std::atomic<int> xruns{0};
};

// Audio thread: silence until the main thread starts playing, then the material
// and zeros after it, while every returning port is recorded from the same frame.
int playerProcess(jack_nframes_t frames, void* arg)
{
    Session& s = *static_cast<Session*>(arg);
    float* outs[materialChannels];
    for (int c = 0; c < materialChannels; ++c)
        outs[c] = static_cast<float*>(jack_port_get_buffer(s.outs[c], frames));
    const bool playing =
        s.playing.load(std::memory_order_acquire) && !s.done.load(std::memory_order_relaxed);
    const size_t length = s.material[0].size();
    for (int c = 0; c < materialChannels; ++c) {
        const size_t n =
            playing && s.position < length ? std::min<size_t>(frames, length - s.position) : 0;
        if (n > 0)
            std::memcpy(outs[c], s.material[size_t(c)].data() + s.position, n * sizeof(float));
        std::fill(outs[c] + n, outs[c] + frames, 0.0f);
    }
    if (!playing)
        return 0;
    jack_port_t* const back[] = {s.plugin[0], s.plugin[1], s.thruBack[0], s.thruBack[1]};
    const size_t room = s.recorded[0].size() - s.position;
    const size_t n = std::min<size_t>(frames, room);
    for (size_t c = 0; c < 4; ++c) {
        const auto* in = static_cast<const float*>(jack_port_get_buffer(back[c], frames));
        std::memcpy(s.recorded[c].data() + s.position, in, n * sizeof(float));
    }
    s.position += n;
    if (s.position == s.recorded[0].size())
        s.done.store(true, std::memory_order_release);
    return 0;
}

// Audio thread: left and right in, unchanged out.
int thruProcess(jack_nframes_t frames, void* arg)
{
    Session& s = *static_cast<Session*>(arg);
    for (int c = 0; c < 2; ++c)
        std::memcpy(jack_port_get_buffer(s.thruOut[c], frames),
                    jack_port_get_buffer(s.thruIn[c], frames), frames * sizeof(float));
    return 0;
}

std::string fullName(jack_port_t* port)
{
    return jack_port_name(port);
}

// Tries for a while: jalv registers its ports before it activates its client,
// and JACK connects no port of an inactive one.
bool connect(jack_client_t* client, const std::string& from, const std::string& to)
{
    for (int tries = 0; tries < 50; ++tries) {
        if (jack_connect(client, from.c_str(), to.c_str()) == 0)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    std::fprintf(stderr, "cannot connect %s to %s within 5 s\n", from.c_str(), to.c_str());
    return false;
}

// Waits until the plugin's client shows all its audio ports, then checks that it
// has exactly the plugin's ports, by symbol and direction.
bool checkPluginPorts(jack_client_t* client, const std::string& name)
{
    const std::string prefix = name + ":";
    std::vector<std::string> found;
    for (int tries = 0; tries < 150; ++tries) {
        found.clear();
        if (const char** ports = jack_get_ports(client, nullptr, JACK_DEFAULT_AUDIO_TYPE, 0)) {
            for (const char** p = ports; *p != nullptr; ++p)
                if (std::strncmp(*p, prefix.c_str(), prefix.size()) == 0)
                    found.push_back(*p + prefix.size());
            jack_free(ports);
        }
        if (found.size() >= 5)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    std::string expected;
    for (const char* p : pluginInputs)
        expected += std::string(" ") + p + "(in)";
    for (const char* p : pluginOutputs)
        expected += std::string(" ") + p + "(out)";
    std::sort(found.begin(), found.end());
    std::string actual;
    for (const std::string& symbol : found) {
        jack_port_t* port = jack_port_by_name(client, (prefix + symbol).c_str());
        const bool input = port != nullptr && (jack_port_flags(port) & JackPortIsInput) != 0;
        actual += " " + symbol + (input ? "(in)" : "(out)");
    }
    std::printf("client \"%s\", audio ports:%s\n", name.c_str(), actual.c_str());
    if (actual != expected) {
        std::fprintf(stderr, "FAIL: expected the ports%s\n", expected.c_str());
        return false;
    }
    return true;
}

struct Match
{
    float maxDifference;
    size_t lag;
};

// The largest difference between `got`, `lag` frames late, and `want` from frame
// `from` on, over `length` frames and both channels.
float difference(const std::vector<std::vector<float>>& got, size_t gotFirst, size_t lag,
                 const std::vector<std::vector<float>>& want, size_t from, size_t length)
{
    float worst = 0.0f;
    for (size_t c = 0; c < 2; ++c)
        for (size_t i = 0; i < length; ++i) {
            const float d = std::fabs(got[gotFirst + c][lag + i] - want[c][from + i]);
            worst = std::isnan(d) ? INFINITY : std::max(worst, d);
        }
    return worst;
}

// Reports one path and whether it matched at `period`; on a mismatch also the
// best lag up to four periods, which tells a shifted path from a wrong one.
bool report(const char* what, const Session& s, size_t gotFirst,
            const std::vector<std::vector<float>>& want, size_t from, size_t period, float allowed)
{
    const size_t length = s.material[0].size();
    const float atPeriod = difference(s.recorded, gotFirst, period, want, from, length);
    const bool ok = atPeriod <= allowed;
    std::printf("%s: %s at one period (%zu frames), largest difference %.3g (allowed %.3g)\n", what,
                ok ? "matches" : "DIFFERS", period, double(atPeriod), double(allowed));
    if (!ok) {
        Match best{atPeriod, period};
        for (size_t lag = 0; lag <= 4 * period; ++lag) {
            const float d = difference(s.recorded, gotFirst, lag, want, from, length);
            if (d < best.maxDifference)
                best = {d, lag};
        }
        std::printf("%s: closest at a lag of %zu frames, largest difference %.3g\n", what, best.lag,
                    double(best.maxDifference));
    }
    return ok;
}

} // namespace

// Main thread, allocates.
int main(int argc, char** argv)
{
    if (argc != 6) {
        std::fprintf(stderr, "usage: %s SERVER CLIENT MATERIAL EXPECTED PREROLL\n", argv[0]);
        return 1;
    }
    const std::string server = argv[1];
    const std::string pluginClient = argv[2];
    const size_t preroll = size_t(std::strtoul(argv[5], nullptr, 10));

    Session s;
    std::vector<std::vector<float>> expected;
    int materialRate = 0;
    int expectedRate = 0;
    if (!readChannels(argv[3], s.material, materialRate) ||
        !readChannels(argv[4], expected, expectedRate))
        return 1;
    if (s.material.size() != materialChannels || expected.size() != 2 ||
        expected[0].size() != preroll + s.material[0].size()) {
        std::fprintf(stderr, "FAIL: the material needs 3 channels and the expected output 2, "
                             "with the preroll in front\n");
        return 1;
    }

    s.player = openClient("vorna-player", server);
    s.thru = openClient("vorna-thru", server);
    if (s.player == nullptr || s.thru == nullptr)
        return 1;
    const size_t period = jack_get_buffer_size(s.player);
    const int rate = int(jack_get_sample_rate(s.player));
    if (rate != materialRate || rate != expectedRate) {
        std::fprintf(stderr, "FAIL: server at %d Hz, material at %d Hz\n", rate, materialRate);
        return 1;
    }
    const char* const outNames[] = {"left", "right", "sweep"};
    for (int c = 0; c < materialChannels; ++c)
        s.outs[c] =
            jack_port_register(s.player, outNames[c], JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
    for (int c = 0; c < 2; ++c) {
        const std::string side = c == 0 ? "left" : "right";
        s.plugin[c] = jack_port_register(s.player, ("plugin_" + side).c_str(),
                                         JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        s.thruBack[c] = jack_port_register(s.player, ("thru_" + side).c_str(),
                                           JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        s.thruIn[c] = jack_port_register(s.thru, ("in_" + side).c_str(), JACK_DEFAULT_AUDIO_TYPE,
                                         JackPortIsInput, 0);
        s.thruOut[c] = jack_port_register(s.thru, ("out_" + side).c_str(), JACK_DEFAULT_AUDIO_TYPE,
                                          JackPortIsOutput, 0);
    }
    // Room for the material and four periods more: the lags searched on a mismatch.
    s.recorded.assign(4, std::vector<float>(s.material[0].size() + 4 * period));

    jack_set_process_callback(s.player, playerProcess, &s);
    jack_set_process_callback(s.thru, thruProcess, &s);
    jack_set_xrun_callback(s.player, countXrun, &s.xruns);
    int status = 1;
    if (jack_activate(s.player) == 0 && jack_activate(s.thru) == 0 &&
        checkPluginPorts(s.player, pluginClient)) {
        const std::string plugin = pluginClient + ":";
        bool wired = true;
        for (int c = 0; c < materialChannels; ++c)
            wired = wired && connect(s.player, fullName(s.outs[c]), plugin + pluginInputs[c]);
        for (int c = 0; c < 2; ++c)
            wired = wired && connect(s.player, plugin + pluginOutputs[c], fullName(s.plugin[c])) &&
                    connect(s.player, fullName(s.outs[c]), fullName(s.thruIn[c])) &&
                    connect(s.player, fullName(s.thruOut[c]), fullName(s.thruBack[c]));
        if (wired) {
            // The plugin has run on silence since jalv started; give it at least
            // the offline host's preroll, after which its glides have settled.
            std::this_thread::sleep_for(std::chrono::milliseconds(1000 * preroll / size_t(rate)));
            const int xrunsBefore = s.xruns.load();
            s.playing.store(true, std::memory_order_release);
            const auto limit = std::chrono::steady_clock::now() +
                               std::chrono::seconds(10 + s.recorded[0].size() / size_t(rate));
            while (!s.done.load(std::memory_order_acquire) &&
                   std::chrono::steady_clock::now() < limit)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            const int xruns = s.xruns.load() - xrunsBefore;
            if (!s.done.load(std::memory_order_acquire)) {
                std::fprintf(stderr, "FAIL: the recording did not finish (%d xruns)\n", xruns);
                status = xruns > 0 ? 2 : 1;
            } else {
                std::printf("played %zu frames at %d Hz in periods of %zu frames; xruns: %d\n",
                            s.material[0].size(), rate, period, xruns);
                const bool thruOk = report("pass-through", s, 2, s.material, 0, period, 0.0f);
                const bool pluginOk =
                    report("jalv against lv2file", s, 0, expected, preroll, period, tolerance);
                status = thruOk && pluginOk ? 0 : xruns > 0 ? 2 : 1;
            }
        }
    }
    jack_deactivate(s.player);
    jack_deactivate(s.thru);
    jack_client_close(s.thru);
    jack_client_close(s.player);
    return status;
}
