// SPDX-FileCopyrightText: 2026 Oren Valdis
// SPDX-License-Identifier: ISC

// vorna-test-jack-pair: plays one stereo noise into Vorna phaser and into the
// ext phaser that Vorna sweep feeds, each plugin in a jalv of its own, while
// it rolls JACK's transport from frame 0 and then stops it, and records what
// comes back.
//
//   vorna-test-jack-pair SERVER MODE OUT EXT_OUT
//
// MODE "master": this client is JACK's timebase master, 4/4 at 120 BPM and
// 90 BPM from bar 3 (frame 192000 at 48 kHz), so jalv passes bar, beat and
// tempo; "frame": no timebase master, so jalv passes the frame and the speed
// alone. The noise starts in the first period that rolls; the transport stops
// once 7.5 s have played, and the recording goes on to 9 s while the sweeps
// hold.
//
// OUT gets five channels, the layout vorna-test-ardour-check reads: Vorna
// phaser's output, the noise it received, and Vorna sweep's output; EXT_OUT
// the ext phaser's output. Each plugin's output comes back one period late
// (each path is a loop back into this client, which JACK closes with one
// period of delay) and is written from then on, beside what it was made of.
// Vorna sweep feeds this client and the ext phaser and nothing feeds it, so
// JACK runs it first in each cycle: its output recorded in a period is the
// one the ext phaser read in that period.
//
// Exit status: 0 recorded, 1 failure, 2 recorded in a run with xruns, in
// which a jalv that missed a cycle would part the two phasers (the caller
// runs it again).
#include "tests/jack/JackClient.hpp"

#include <jack/jack.h>
#include <jack/transport.h>
#include <sndfile.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// jalv names each client after its plugin, and each port by its symbol.
const std::string vornaClient = "Vorna phaser";
const std::string extClient = "Vorna phaser stereo ext";
const std::string sweepClient = "Vorna sweep";

// The song of the master: 120 BPM, 90 BPM from bar 3 on.
constexpr double firstBpm = 120.0, secondBpm = 90.0;
constexpr double changeBeat = 8.0; // bar 3, beat 1
constexpr double rollSeconds = 7.5, recordSeconds = 9.0;

// Recorded inputs: Vorna phaser left, right, the ext phaser left, right, the sweep.
enum Recorded
{
    vornaLeft,
    vornaRight,
    extLeft,
    extRight,
    sweep,
    recordedCount
};

struct Session
{
    jack_client_t* client = nullptr;
    double rate = 0.0;
    size_t period = 0;
    jack_port_t* outs[2] = {};
    jack_port_t* ins[recordedCount] = {};
    std::vector<float> noise[2];
    std::vector<float> recorded[recordedCount]; // the noise's length and a period more
    size_t position = 0;
    std::atomic<size_t> recordedFrames{0};
    std::atomic<bool> armed{false};
    std::atomic<bool> done{false};
    bool started = false;
    jack_nframes_t startFrame = 0;
    std::atomic<int> xruns{0};
};

// Process thread, after this client's process callback, for the next period.
// From the rate the client was given: after a locate JACK may hand the master
// a structure whose frame rate is 0 (see JackLocate.cpp), and this song has
// no locate to show that.
void timebase(jack_transport_state_t, jack_nframes_t, jack_position_t* pos, int, void* arg)
{
    const Session& s = *static_cast<const Session*>(arg);
    const double seconds = double(pos->frame) / s.rate;
    const double changeSeconds = changeBeat * 60.0 / firstBpm;
    const bool second = seconds >= changeSeconds;
    const double bpm = second ? secondBpm : firstBpm;
    const double beats = second ? changeBeat + (seconds - changeSeconds) * secondBpm / 60.0
                                : seconds * firstBpm / 60.0;
    publishPosition(pos, std::floor(beats * songTicksPerBeat + 1e-6), bpm);
}

// Process thread: silence until armed and rolling, then the noise from its
// first frame and zeros after it, while every returning port is recorded from
// the same frame.
int process(jack_nframes_t frames, void* arg)
{
    Session& s = *static_cast<Session*>(arg);
    float* outs[2];
    for (int c = 0; c < 2; ++c) {
        outs[c] = static_cast<float*>(jack_port_get_buffer(s.outs[c], frames));
        std::fill(outs[c], outs[c] + frames, 0.0f);
    }
    if (!s.armed.load(std::memory_order_acquire) || s.done.load(std::memory_order_relaxed))
        return 0;
    if (!s.started) {
        jack_position_t pos;
        if (jack_transport_query(s.client, &pos) != JackTransportRolling)
            return 0;
        s.started = true;
        s.startFrame = pos.frame;
    }
    const size_t length = s.noise[0].size();
    const size_t n = s.position < length ? std::min<size_t>(frames, length - s.position) : 0;
    for (int c = 0; c < 2; ++c)
        std::memcpy(outs[c], s.noise[c].data() + s.position, n * sizeof(float));
    const size_t kept = std::min<size_t>(frames, s.recorded[0].size() - s.position);
    for (int r = 0; r < recordedCount; ++r)
        std::memcpy(s.recorded[r].data() + s.position, jack_port_get_buffer(s.ins[r], frames),
                    kept * sizeof(float));
    s.position += kept;
    s.recordedFrames.store(s.position, std::memory_order_release);
    if (s.position == s.recorded[0].size())
        s.done.store(true, std::memory_order_release);
    return 0;
}

// Main thread, allocates.
bool write(const char* path, int rate, const std::vector<const std::vector<float>*>& channels,
           const std::vector<size_t>& offsets, size_t frames)
{
    SF_INFO info{};
    info.channels = int(channels.size());
    info.samplerate = rate;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* const file = sf_open(path, SFM_WRITE, &info);
    if (file == nullptr) {
        std::fprintf(stderr, "FAIL: cannot write %s: %s\n", path, sf_strerror(nullptr));
        return false;
    }
    std::vector<float> interleaved(frames * channels.size());
    for (size_t i = 0; i < frames; ++i)
        for (size_t c = 0; c < channels.size(); ++c)
            interleaved[i * channels.size() + c] = (*channels[c])[offsets[c] + i];
    const bool ok =
        sf_writef_float(file, interleaved.data(), sf_count_t(frames)) == sf_count_t(frames);
    sf_close(file);
    if (!ok)
        std::fprintf(stderr, "FAIL: short write to %s\n", path);
    return ok;
}

int run(Session& s, bool master, const char* outPath, const char* extPath)
{
    const std::string vorna = vornaClient + ":", ext = extClient + ":";
    const std::string self = std::string(jack_get_client_name(s.client)) + ":";
    // Into the phasers before out of them: JACK closes each loop on its
    // second connection, the phaser's output into this client.
    const bool wired = connectWhenThere(s.client, self + "left", vorna + "in_l") &&
                       connectWhenThere(s.client, self + "right", vorna + "in_r") &&
                       connectWhenThere(s.client, self + "left", ext + "lv2_audio_in_1") &&
                       connectWhenThere(s.client, self + "right", ext + "lv2_audio_in_2") &&
                       connectWhenThere(s.client, sweepClient + ":sweep", ext + "lv2_audio_in_3") &&
                       connectWhenThere(s.client, sweepClient + ":sweep", self + "sweep") &&
                       connectWhenThere(s.client, vorna + "out_l", self + "vorna_left") &&
                       connectWhenThere(s.client, vorna + "out_r", self + "vorna_right") &&
                       connectWhenThere(s.client, ext + "lv2_audio_out_1", self + "ext_left") &&
                       connectWhenThere(s.client, ext + "lv2_audio_out_2", self + "ext_right");
    if (!wired)
        return 1;
    jack_transport_stop(s.client);
    if (master && jack_set_timebase_callback(s.client, 0, timebase, &s) != 0) {
        std::fprintf(stderr, "FAIL: cannot become the timebase master\n");
        return 1;
    }
    // The phasers have run on silence since jalv started them; their glides
    // settle within 2 s.
    std::this_thread::sleep_for(std::chrono::seconds(3));

    const int xrunsBefore = s.xruns.load();
    s.armed.store(true, std::memory_order_release);
    jack_transport_start(s.client);
    const size_t rollFrames = size_t(rollSeconds * s.rate);
    bool finished = waitFor(s.recordedFrames, rollFrames, 5.0 + rollSeconds);
    jack_transport_stop(s.client);
    finished = finished && waitFor(s.recordedFrames, s.recorded[0].size(), 5.0 + recordSeconds);
    const int xruns = s.xruns.load() - xrunsBefore;
    if (!finished) {
        std::fprintf(stderr, "FAIL: the recording did not finish (%d xruns)\n", xruns);
        return xruns > 0 ? 2 : 1;
    }
    std::printf("played %zu frames at %g Hz in periods of %zu frames from transport frame %u, "
                "%s, stopped after %g s; xruns: %d\n",
                s.noise[0].size(), s.rate, s.period, unsigned(s.startFrame),
                master ? "this client the timebase master" : "no timebase master", rollSeconds,
                xruns);
    if (s.startFrame != 0) {
        std::fprintf(stderr, "FAIL: the transport rolled from frame %u, not 0\n",
                     unsigned(s.startFrame));
        return 1;
    }
    const size_t frames = s.noise[0].size(), late = s.period;
    if (!write(outPath, int(s.rate),
               {&s.recorded[vornaLeft], &s.recorded[vornaRight], &s.noise[0], &s.noise[1],
                &s.recorded[sweep]},
               {late, late, 0, 0, 0}, frames) ||
        !write(extPath, int(s.rate), {&s.recorded[extLeft], &s.recorded[extRight]}, {late, late},
               frames))
        return 1;
    return xruns > 0 ? 2 : 0;
}

} // namespace

// Main thread, allocates.
int main(int argc, char** argv)
{
    const std::string mode = argc == 5 ? argv[2] : "";
    if (mode != "master" && mode != "frame") {
        std::fprintf(stderr, "usage: %s SERVER master|frame OUT EXT_OUT\n", argv[0]);
        return 1;
    }
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    Session s;
    s.client = openClient("vorna-pair", argv[1]);
    if (s.client == nullptr)
        return 1;
    s.rate = jack_get_sample_rate(s.client);
    s.period = jack_get_buffer_size(s.client);
    // Seeded white noise at -20 dBFS, each channel its own.
    uint32_t state = 0x9e3779b9u;
    const size_t length = size_t(recordSeconds * s.rate);
    for (auto& channel : s.noise) {
        channel.resize(length);
        for (float& x : channel) {
            state ^= state << 13, state ^= state >> 17, state ^= state << 5;
            x = 0.1f * (float(state >> 8) / 8388608.0f - 1.0f);
        }
    }
    for (auto& r : s.recorded)
        r.assign(length + s.period, 0.0f);
    const char* const outNames[] = {"left", "right"};
    const char* const inNames[] = {"vorna_left", "vorna_right", "ext_left", "ext_right", "sweep"};
    bool registered = true;
    for (int c = 0; c < 2; ++c)
        registered = registered &&
                     (s.outs[c] = jack_port_register(s.client, outNames[c], JACK_DEFAULT_AUDIO_TYPE,
                                                     JackPortIsOutput, 0)) != nullptr;
    for (int r = 0; r < recordedCount; ++r)
        registered = registered &&
                     (s.ins[r] = jack_port_register(s.client, inNames[r], JACK_DEFAULT_AUDIO_TYPE,
                                                    JackPortIsInput, 0)) != nullptr;
    jack_set_process_callback(s.client, process, &s);
    jack_set_xrun_callback(s.client, countXrun, &s.xruns);
    int status = 1;
    if (!registered) {
        std::fprintf(stderr, "FAIL: cannot register the client's ports\n");
    } else if (jack_activate(s.client) != 0) {
        std::fprintf(stderr, "FAIL: cannot activate the JACK client vorna-pair\n");
    } else {
        status = run(s, mode == "master", argv[3], argv[4]);
        jack_deactivate(s.client);
    }
    jack_client_close(s.client);
    return status;
}
