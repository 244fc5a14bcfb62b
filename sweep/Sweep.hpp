// SPDX-FileCopyrightText: 2026 Oren Valdis
// SPDX-License-Identifier: ISC

// The sweep that Vorna sweep writes, as a part for the plugins that sweep:
// locked to the host's transport (tempo sync) or free-running at a rate in Hz,
// shaped so that the phaser's notches travel within the part of its range that
// Centre and Depth set. It reads its controls and the host's time:Position
// objects from the buffers the plugin points it at; the plugin owns the ports.
//
// Tempo sync follows the time:Position objects the host sends on the atom input.
// Between two of them the sweep counts beats itself from the last one's tempo
// and speed, so a host that sends a position only when something changes and a
// host that sends one every block give the same sweep.
#pragma once

#include "sweep/Shape.hpp"

#include "lv2/core/lv2.h"
#include "lv2/options/options.h"
#include "lv2/urid/urid.h"

#include <cstdint>

namespace VornaSweep {

// Below 1 Hz a frame would hold more cycles than a double can count: a plugin
// refuses such a rate.
inline constexpr double minSampleRate = 1.0;

// Control values as the Turtle declares them; values outside are clamped, since a
// beat count of 0 or a negative rate has no sweep to give.
inline constexpr float minBeats = 0.25f, maxBeats = 64.0f, defaultBeats = 4.0f;
inline constexpr float minRateHz = 0.01f, maxRateHz = 20.0f, defaultRateHz = 0.5f;
inline constexpr float defaultCentre = 50.0f, defaultDepth = 100.0f; // the whole range

// The transport the sweep assumes until the host says otherwise.
inline constexpr double defaultBpm = 120.0;
inline constexpr double defaultBeatsPerBar = 4.0;

struct Urids
{
    LV2_URID atomSequence, atomObject, atomBlank, atomBeatTime;
    LV2_URID atomInt, atomLong, atomFloat, atomDouble;
    LV2_URID timePosition, timeFrame, timeSpeed, timeBar, timeBarBeat, timeBeat;
    LV2_URID timeBeatsPerBar, timeBeatsPerMinute;
    LV2_URID bufSequenceSize;
};

// The URIDs from the host's map; false when the map cannot take the ones the
// sweep needs. Instantiation class (the map may allocate).
bool mapUrids(const LV2_URID_Map& map, Urids& urids) noexcept;

// The map and the options among a host's features, either null when missing.
// A careless host's entry without a URI names nothing. Instantiation class,
// no allocation.
void findFeatures(const LV2_Feature* const* features, const LV2_URID_Map*& map,
                  const LV2_Options_Option*& options) noexcept;

// What a plugin that sweeps takes from its host at instantiation: a sample
// rate it can sweep at, the host's map with the URIDs the sweep needs, and the
// options (null when there are none). False when the rate or the map is of no
// use. No host value traps, whatever the host unmasked. Instantiation class
// (the map may allocate).
bool takeHost(double sampleRate, const LV2_Feature* const* features, Urids& urids,
              const LV2_URID_Map*& map, const LV2_Options_Option*& options) noexcept;

// The atom input's capacity in bytes, when the host's options give it
// (bufsz:sequenceSize), else 0. Instantiation class, no allocation.
uint32_t sequenceCapacity(const LV2_Options_Option* options, const Urids& urids) noexcept;

// The sweep's controls in the order of their ports, in every plugin that has
// them: shape, sync, beats, rate, phase, centre, depth.
inline constexpr uint32_t controlCount = 7;

// What the sweep reads; any of them may be null (a port the host left
// unconnected): the control's default then, and no position from the host.
struct SweepInputs
{
    // Points control `index` (0 to controlCount - 1, in the order above) at
    // `value`; another index connects nothing. Audio class, no allocation.
    void connectControl(uint32_t index, const float* value) noexcept;

    const void* time = nullptr; // atom:Sequence of time:Position objects
    const float* shape = nullptr;
    const float* sync = nullptr;
    const float* beats = nullptr;
    const float* rate = nullptr;
    const float* phase = nullptr;
    const float* centre = nullptr;
    const float* depth = nullptr;
};

// The song position as last told, and how far the sweep has counted since.
struct Transport
{
    double originBeat = 0.0;
    uint64_t frames = 0; // since originBeat
    double bpm = defaultBpm;
    double speed = 1.0;
    double beatsPerBar = defaultBeatsPerBar;
};

// Free running: the cycle position at the last rate change and the frames since,
// so the phase never accumulates rounding from block to block.
struct FreeRun
{
    double originCycles = 0.0;
    uint64_t frames = 0;
    double rateHz = defaultRateHz;
};

struct PositionUpdate;

class Sweep
{
public:
    // `sequenceCapacity`: the atom input's capacity, 0 when not told.
    Sweep(double sampleRate, const Urids& urids, uint32_t sequenceCapacity) noexcept;

    SweepInputs inputs;

    // Instantiation class, no allocation: back to the start of the song at the
    // default tempo, and the free run back to phase 0.
    void activate() noexcept;

    // Writes the block's `frames` sweep positions to `out` (null: counts them
    // alone). Audio class, no allocation.
    void run(uint32_t frames, float* out) noexcept;

    // The same positions in pieces of at most `capacity` frames: each written
    // to buffer[0, count), then consume(context, from, count) for the block's
    // frames [from, from + count). Pieces split where the song position, the
    // tempo or the speed changes, and where the buffer is full; the samples are
    // the same as run()'s. Audio class, no allocation.
    using Consume = void (*)(void* context, uint32_t from, uint32_t count);
    void run(uint32_t frames, float* buffer, uint32_t capacity, Consume consume,
             void* context) noexcept;

    // The block's last frame, as far as the sweep has run: the sample it
    // wrote there (or would have, where it only counted), where in its cycle
    // that frame lies (0..1), and the shape and travel it was drawn with.
    // Floats, made under the sweep's floating-point scope, so a reader copies
    // them without arithmetic that could trap.
    struct Now
    {
        float position = 0.0f;
        float cycle = 0.0f;
        Shape shape = Shape::RampUp;
        float travelLow = 0.0f, travelHigh = 1.0f;
    };
    // Audio class, no allocation.
    const Now& now() const noexcept { return fNow; }

private:
    void readControls() noexcept;
    double rateControl() const noexcept;
    double freeCyclesPerFrame() const noexcept;
    double beatsPerFrame() const noexcept;
    double currentBeat() const noexcept;
    void render(float* out, uint32_t count) noexcept;
    void apply(const PositionUpdate& u) noexcept;
    template <typename Body> void forEachPosition(uint32_t frames, Body&& body) const noexcept;

    const double fSampleRate;
    const Urids fUrids;
    const uint32_t fSequenceCapacity; // 0: not told

    Transport fTransport;
    FreeRun fFree;

    // The controls' bits as last read, which unconnected ones, and whether they
    // were read yet: what follows from them below is kept while none changes.
    static constexpr int controlCount = 7;
    uint32_t fControlBits[controlCount] = {};
    uint32_t fControlsConnected = 0;
    bool fControlsRead = false;

    // This block's controls.
    Shape fShape = Shape::RampUp;
    bool fTempoSync = true;
    double fBeatsPerCycle = defaultBeats;
    double fPhaseCycles = 0.0;
    Travel fTravel;

    Now fNow;
};

} // namespace VornaSweep
