// SPDX-FileCopyrightText: 2026 Oren Valdis
// SPDX-License-Identifier: ISC

// What the JACK clients of the jalv tests share: a client on the tests' own
// server, never one JACK would start or pick for us; the connection to a jalv
// port once it is there; the song position a timebase master publishes; the
// count of xruns and the wait for the process thread.
#pragma once

#include <jack/jack.h>
#include <jack/transport.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>

// Not a host call. Prints why when the server refuses the client.
inline jack_client_t* openClient(const char* name, const std::string& server)
{
    jack_status_t status{};
    jack_client_t* client = jack_client_open(
        name, jack_options_t(JackNoStartServer | JackServerName | JackUseExactName), &status,
        server.c_str());
    if (client == nullptr)
        std::fprintf(stderr, "cannot open JACK client '%s' on server '%s' (status 0x%x)\n", name,
                     server.c_str(), unsigned(status));
    return client;
}

// Main thread. Connects `from` to `to`, trying until it works: jalv registers
// its ports before it activates its client, and JACK connects no port of an
// inactive one.
inline bool connectWhenThere(jack_client_t* client, const std::string& from, const std::string& to)
{
    for (int tries = 0; tries < 150; ++tries) {
        if (jack_port_by_name(client, from.c_str()) != nullptr &&
            jack_port_by_name(client, to.c_str()) != nullptr &&
            jack_connect(client, from.c_str(), to.c_str()) == 0)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    std::fprintf(stderr, "FAIL: cannot connect %s to %s within 15 s\n", from.c_str(), to.c_str());
    return false;
}

// The songs of the tests' timebase masters: 4/4 with JACK's usual tick resolution.
inline constexpr double songBeatsPerBar = 4.0;
inline constexpr double songTicksPerBeat = 1920.0;

// A double as the x86 conversion instruction turns it into a JACK int32 field:
// NaN and values out of range become INT32_MIN. C++ leaves those cases
// undefined; spelled out, a master publishes on every processor what such a
// master publishes on x86 (and the numbers jalv was seen to pass on).
inline int32_t toJackInt(double value)
{
    return value >= -2147483648.0 && value < 2147483648.0 ? int32_t(value) : INT32_MIN;
}

// Process thread, in a timebase callback: bar, beat and tick of the song
// position `ticks` (whole ticks from the song's start) at `bpm`.
inline void publishPosition(jack_position_t* pos, double ticks, double bpm)
{
    const double beats = std::floor(ticks / songTicksPerBeat);
    const double bars = std::floor(beats / songBeatsPerBar);
    pos->valid = jack_position_bits_t(pos->valid | JackPositionBBT);
    pos->bar = toJackInt(bars) + 1;
    pos->beat = toJackInt(beats - bars * songBeatsPerBar) + 1;
    pos->tick = toJackInt(ticks - beats * songTicksPerBeat);
    pos->bar_start_tick = bars * songBeatsPerBar * songTicksPerBeat;
    pos->beats_per_bar = float(songBeatsPerBar);
    pos->beat_type = 4.0f;
    pos->ticks_per_beat = songTicksPerBeat;
    pos->beats_per_minute = bpm;
}

// Notification thread: an xrun callback whose argument is the count.
inline int countXrun(void* count)
{
    static_cast<std::atomic<int>*>(count)->fetch_add(1, std::memory_order_relaxed);
    return 0;
}

// Main thread: waits until the process thread's `count` reaches `target`;
// false after `seconds`.
inline bool waitFor(const std::atomic<size_t>& count, size_t target, double seconds)
{
    const auto limit =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(int64_t(seconds * 1000.0));
    while (count.load(std::memory_order_acquire) < target) {
        if (std::chrono::steady_clock::now() > limit)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}
