// SPDX-FileCopyrightText: 2026 Oren Valdis
// SPDX-License-Identifier: ISC

// vorna-test-jack-locate: the song's timebase master for Vorna sweep hosted by
// another JACK client (jalv). It records the plugin's sweep output while it
// starts the transport, lets it roll, locates while rolling, and checks every
// recorded period against the ramp the song position implies.
//
//   vorna-test-jack-locate SERVER CLIENT
//
// CLIENT is jalv's client name; the plugin's output is found by its symbol,
// CLIENT:sweep. The plugin runs with its default controls: a rising ramp of 4
// beats per cycle, in tempo sync. jalv's client feeds this one and nothing here
// feeds it, so JACK runs jalv first in each cycle: the output recorded in a
// period is the plugin's for that same period and transport position.
//
// A locate while rolling takes JACK through one period of Starting. Before that
// period JACK 1.9.21 calls the timebase master once more with the requester's
// own position structure, not the engine's: the new frame, a frame rate of 0
// and a time of 0, marked as no new position. A master that derives its
// bar, beat and tick from the frame and frame rate, as the structure invites,
// publishes garbage for the Starting period (bar -2^31 + 1 as it comes out on
// x86), and jalv passes it on with speed 0. The plugin must hold its value
// through that period: the Starting period may show the value held from the
// period before or the new position, each constant, and nothing else.
//
// Exit status: 0 match, 1 failure, 2 mismatch in a run that had xruns (which come
// from the machine, so the caller may run it again).
#include "tests/jack/JackClient.hpp"

#include <jack/jack.h>
#include <jack/transport.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// The song: 120 BPM in 4/4 (songBeatsPerBar, songTicksPerBeat).
constexpr double bpm = 120.0;
// The plugin's default beats per sweep cycle.
constexpr double beatsPerCycle = 4.0;
// jalv passes the bar beat as a float; the positions below lie on the tick
// grid, so what is left is float rounding, far below one frame of the ramp
// (1/96000 of a cycle at 48 kHz).
constexpr double tolerance = 1e-5;

// Where the song is before it starts and where it is located to while rolling,
// in beats: all on the tick grid, and chosen so that neither the new position
// nor the value held before it is near 0, which is what a plugin that takes the
// garbage for a position gives (bar -2^31 is a whole number of cycles).
constexpr double startBeat = 13.25;           // sweep 0.3125
constexpr double locateBeats[] = {28.8, 6.4}; // sweep 0.2 and 0.6, forward then back
constexpr int locateCount = int(sizeof locateBeats / sizeof locateBeats[0]);
// Periods recorded before each locate and after the last.
constexpr size_t segmentPeriods = 100;
constexpr size_t recordPeriods = segmentPeriods * (locateCount + 1);

struct Period
{
    jack_transport_state_t state;
    jack_nframes_t frame;
    bool bbt;
    int32_t bar, beat, tick;
};

struct Session
{
    jack_client_t* client = nullptr;
    jack_port_t* sweep = nullptr;
    size_t periodFrames = 0;
    std::vector<Period> periods;
    std::vector<float> samples; // periodFrames per recorded period
    std::atomic<size_t> recorded{0};
    std::atomic<bool> armed{false};
    std::atomic<int> xruns{0};
};

// Process thread, after this client's process callback, for the next period.
// Bar, beat and tick from the frame, as a timebase master derives them.
void timebase(jack_transport_state_t, jack_nframes_t, jack_position_t* pos, int, void*)
{
    publishPosition(pos,
                    std::floor(double(pos->frame) * (bpm * songTicksPerBeat) /
                               (60.0 * double(pos->frame_rate))),
                    bpm);
}

// Process thread: once armed, each period's transport as JACK reports it and
// the plugin's output of the same period, until the record is full.
int process(jack_nframes_t frames, void* arg)
{
    Session& s = *static_cast<Session*>(arg);
    const size_t n = s.recorded.load(std::memory_order_relaxed);
    if (!s.armed.load(std::memory_order_acquire) || n == s.periods.size() ||
        frames != s.periodFrames)
        return 0;
    jack_position_t pos;
    const jack_transport_state_t state = jack_transport_query(s.client, &pos);
    s.periods[n] = {state,   pos.frame, (pos.valid & JackPositionBBT) != 0,
                    pos.bar, pos.beat,  pos.tick};
    std::memcpy(s.samples.data() + n * frames, jack_port_get_buffer(s.sweep, frames),
                frames * sizeof(float));
    s.recorded.store(n + 1, std::memory_order_release);
    return 0;
}

// Main thread. A locate through jack_transport_reposition with a zeroed
// structure of our own: jack_transport_locate builds one on its stack and sets
// only the frame and the valid bits, so the frame rate the master is handed is
// whatever the stack held (0, or 0x55555555 after a function that left that).
void locate(jack_client_t* client, jack_nframes_t frame)
{
    jack_position_t pos{};
    pos.frame = frame;
    jack_transport_reposition(client, &pos);
}

const char* stateName(jack_transport_state_t state)
{
    switch (state) {
    case JackTransportStopped:
        return "Stopped";
    case JackTransportRolling:
        return "Rolling";
    case JackTransportStarting:
        return "Starting";
    default:
        return "another state";
    }
}

// The distance of two sweep values on the cycle, where 1 meets 0.
double cycleDistance(double a, double b)
{
    const double d = std::fabs(a - b);
    return std::min(d, 1.0 - d);
}

struct Checker
{
    const Session& s;
    double cyclesPerFrame;
    int wrong = 0;
    int garbageStarts = 0;
    double worstRolling = 0.0;

    double ramp(double frame) const
    {
        const double cycles = frame * cyclesPerFrame;
        return cycles - std::floor(cycles);
    }

    const float* samples(size_t k) const { return s.samples.data() + k * s.periodFrames; }

    // The largest distance of period k from a ramp starting at `first` (or,
    // with `slope` 0, from a constant).
    double offBy(size_t k, double first, double slope) const
    {
        double worst = 0.0;
        for (size_t i = 0; i < s.periodFrames; ++i)
            worst = std::max(worst, cycleDistance(samples(k)[i], first + double(i) * slope));
        return std::isnan(worst) ? INFINITY : worst;
    }

    void complain(size_t k, const char* what, double got, double want)
    {
        const Period& p = s.periods[k];
        if (++wrong <= 10)
            std::printf("period %zu (%s at frame %u, JACK's bar|beat|tick %d|%d|%d%s): %s: "
                        "sweep %.6f, wanted %.6f\n",
                        k, stateName(p.state), unsigned(p.frame), p.bar, p.beat, p.tick,
                        p.bbt ? "" : " not valid", what, got, want);
    }

    void check(size_t k)
    {
        const Period& p = s.periods[k];
        const double there = ramp(p.frame);
        const double got = samples(k)[0];
        if (p.state == JackTransportRolling) {
            const double off = offBy(k, there, cyclesPerFrame);
            worstRolling = std::max(worstRolling, off);
            if (off > tolerance)
                complain(k, "not the song's ramp", got, there);
            return;
        }
        if (p.state == JackTransportStopped) {
            if (offBy(k, there, 0.0) > tolerance)
                complain(k, "not held at the song position", got, there);
            return;
        }
        if (p.state != JackTransportStarting || k == 0) {
            complain(k, "the transport is not where this test put it", got, there);
            return;
        }
        // The period before ran on to where this one would have started.
        const Period& before = s.periods[k - 1];
        const double slope = before.state == JackTransportRolling ? cyclesPerFrame : 0.0;
        const double held = double(samples(k - 1)[s.periodFrames - 1]) + slope;
        const bool garbage = p.bbt && (p.bar < 1 || p.beat < 1 || p.tick < 0);
        garbageStarts += garbage ? 1 : 0;
        const bool holds = offBy(k, held, 0.0) <= tolerance;
        const bool moved = offBy(k, there, 0.0) <= tolerance;
        std::printf("period %zu: Starting at frame %u, JACK's bar|beat|tick %d|%d|%d%s; "
                    "sweep %.6f (held %.6f, new position %.6f): %s\n",
                    k, unsigned(p.frame), p.bar, p.beat, p.tick,
                    garbage ? " (no place in a song)" : "", got, held - std::floor(held), there,
                    holds   ? "held"
                    : moved ? "at the new position"
                            : "WRONG");
        if (!holds && !moved)
            ++wrong;
    }
};

int run(Session& s, const std::string& pluginClient)
{
    const double rate = jack_get_sample_rate(s.client);
    const auto frameAt = [&](double beat) {
        return jack_nframes_t(std::llround(beat * 60.0 / bpm * rate));
    };
    const std::string from = pluginClient + ":sweep";
    if (!connectWhenThere(s.client, from, jack_port_name(s.sweep)))
        return 1;
    // Stopped at the start position, and only then the master. A locate while
    // stopped may come with the master's garbage in the very period of the new
    // frame, which then tells the plugin nothing; without a master JACK reports
    // the frame alone, which jalv passes on.
    jack_transport_stop(s.client);
    locate(s.client, frameAt(startBeat));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (jack_set_timebase_callback(s.client, 0, timebase, &s) != 0) {
        std::fprintf(stderr, "FAIL: cannot become the timebase master\n");
        return 1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));

    // Two stopped periods first: the one before Starting is then on record.
    const int xrunsBefore = s.xruns.load();
    const double segmentSeconds = double(segmentPeriods * s.periodFrames) / rate;
    s.armed.store(true, std::memory_order_release);
    bool finished = waitFor(s.recorded, 2, 5.0);
    jack_transport_start(s.client);
    for (int i = 0; i < locateCount && finished; ++i) {
        finished = waitFor(s.recorded, segmentPeriods * size_t(i + 1), 5.0 + segmentSeconds);
        if (finished)
            locate(s.client, frameAt(locateBeats[i]));
    }
    finished = finished && waitFor(s.recorded, recordPeriods, 5.0 + segmentSeconds);
    jack_transport_stop(s.client);
    const int xruns = s.xruns.load() - xrunsBefore;
    if (!finished) {
        std::fprintf(stderr, "FAIL: the recording did not finish (%d xruns)\n", xruns);
        return xruns > 0 ? 2 : 1;
    }

    Checker checker{s, bpm / 60.0 / beatsPerCycle / rate};
    for (size_t k = 0; k < recordPeriods; ++k)
        checker.check(k);
    std::printf("recorded %zu periods of %zu frames at %g Hz through %d locates while rolling; "
                "xruns: %d; largest difference from the song's ramp while rolling %.3g cycles "
                "(allowed %.3g)\n",
                recordPeriods, s.periodFrames, rate, locateCount, xruns, checker.worstRolling,
                tolerance);
    if (checker.wrong > 0) {
        std::printf("FAIL: %d periods of Vorna sweep's output are not what the song position "
                    "implies\n",
                    checker.wrong);
        return xruns > 0 ? 2 : 1;
    }
    if (checker.garbageStarts != locateCount) {
        std::printf("FAIL: %d of %d Starting periods after a locate came with a position that "
                    "is no place in a song; this JACK does not do what the test is for\n",
                    checker.garbageStarts, locateCount);
        return 1;
    }
    std::printf("every period follows the song position; through each Starting period the "
                "sweep held\n");
    return 0;
}

} // namespace

// Main thread, allocates.
int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s SERVER CLIENT\n", argv[0]);
        return 1;
    }
    // Line by line, so that what was printed survives a run cut by timeout.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    Session s;
    s.client = openClient("vorna-song", argv[1]);
    if (s.client == nullptr)
        return 1;
    s.periodFrames = jack_get_buffer_size(s.client);
    s.periods.resize(recordPeriods);
    s.samples.resize(recordPeriods * s.periodFrames);
    s.sweep = jack_port_register(s.client, "sweep", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    jack_set_process_callback(s.client, process, &s);
    jack_set_xrun_callback(s.client, countXrun, &s.xruns);
    int status = 1;
    if (s.sweep == nullptr) {
        std::fprintf(stderr, "FAIL: cannot register the port vorna-song:sweep\n");
    } else if (jack_activate(s.client) != 0) {
        std::fprintf(stderr, "FAIL: cannot activate the JACK client vorna-song\n");
    } else {
        status = run(s, argv[2]);
        jack_deactivate(s.client);
    }
    jack_client_close(s.client);
    return status;
}
