// SPDX-FileCopyrightText: 2026 Oren Valdis
// SPDX-License-Identifier: ISC

// Vorna sweep: writes the sweep position for the phaser's third input, locked to
// the host's transport (tempo sync) or free-running at a rate in Hz, shaped so
// that the phaser's notches travel within the part of its range that Centre and
// Depth set. A small plugin written directly against the LV2 C API; its Turtle
// files sit beside it.
// One module, two plugins that differ only in the type of their output: an
// audio port for DAWs (Ardour takes no plugin with a CV port) and a CV port for
// modular hosts. The port layout is the same in both.
//
// Tempo sync follows the time:Position objects the host sends on the atom input.
// Between two of them the plugin counts beats itself from the last one's tempo
// and speed, so a host that sends a position only when something changes and a
// host that sends one every block give the same sweep.

#include "dsp/simd/FloatingPointMode.hpp"
#include "sweep/Shape.hpp"

#include "lv2/atom/atom.h"
#include "lv2/buf-size/buf-size.h"
#include "lv2/core/lv2.h"
#include "lv2/options/options.h"
#include "lv2/time/time.h"
#include "lv2/urid/urid.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>

namespace {

constexpr char pluginUri[] = "http://vorna-audio.org/lv2/vorna-sweep";
constexpr char cvPluginUri[] = "http://vorna-audio.org/lv2/vorna-sweep-cv";

// One enum for connect_port and the Turtle's lv2:index values.
enum Port : uint32_t
{
    portTime = 0, // atom:Sequence input, time:Position
    portOut = 1,  // the sweep position: audio in Vorna sweep, CV in Vorna sweep CV
    portShape = 2,
    portSync = 3,
    portBeats = 4,
    portRate = 5,
    portPhase = 6,
    portCentre = 7, // where the notches travel, in % of the phaser's range
    portDepth = 8,
    portCount
};

// Control values as the Turtle declares them; values outside are clamped, since a
// beat count of 0 or a negative rate has no sweep to give.
constexpr float minBeats = 0.25f, maxBeats = 64.0f, defaultBeats = 4.0f;
constexpr float minRateHz = 0.01f, maxRateHz = 20.0f, defaultRateHz = 0.5f;
constexpr float defaultCentre = 50.0f, defaultDepth = 100.0f; // the whole range

// The transport the plugin assumes until the host says otherwise.
constexpr double defaultBpm = 120.0;
constexpr double defaultBeatsPerBar = 4.0;

// A position that agrees with the plugin's own beat count this closely (0.5 ms
// at 120 BPM) is taken as a confirmation rather than a locate: hosts that send a
// position every block, rounded to their own resolution (float bar beats, ticks),
// then do not add that rounding to the sweep.
constexpr double sameBeatTolerance = 1e-3;
// Beyond 2^52 beats a double has no fraction left to sweep with; such positions
// (and non-finite ones) are ignored. So are tempos and speeds beyond any song's,
// which keeps every product of tempo, speed and frame count finite.
constexpr double maxBeatMagnitude = 4503599627370496.0;
constexpr double maxBpm = 100000.0;
constexpr double maxSpeedMagnitude = 1000.0;
// Below 1 Hz a frame would hold more cycles than a double can count.
constexpr double minSampleRate = 1.0;

// A header as it stands at `at`, whatever that address's alignment.
template <typename Header> Header copied(const uint8_t* at) noexcept
{
    Header header;
    std::memcpy(&header, at, sizeof header);
    return header;
}

// Atoms are padded to 64 bits; in 64-bit arithmetic so a hostile size cannot wrap.
constexpr uint64_t padded(uint64_t size)
{
    return (size + 7u) & ~uint64_t(7u);
}

struct Urids
{
    LV2_URID atomSequence, atomObject, atomBlank, atomBeatTime;
    LV2_URID atomInt, atomLong, atomFloat, atomDouble;
    LV2_URID timePosition, timeFrame, timeSpeed, timeBar, timeBarBeat, timeBeat;
    LV2_URID timeBeatsPerBar, timeBeatsPerMinute;
    LV2_URID bufSequenceSize;
};

// What one time:Position said; a field counts only when present with a usable value.
struct PositionUpdate
{
    bool hasBeat = false, hasBar = false, hasBarBeat = false, hasFrame = false;
    bool hasBeatsPerBar = false, hasBpm = false, hasSpeed = false;
    double beat = 0.0, bar = 0.0, barBeat = 0.0, frame = 0.0;
    double beatsPerBar = 0.0, bpm = 0.0, speed = 0.0;
};

// The song position as last told, and how far the plugin has counted since.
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

class Sweep
{
public:
    Sweep(double sampleRate, const Urids& urids, uint32_t sequenceCapacity) noexcept
        : fSampleRate(sampleRate), fUrids(urids), fSequenceCapacity(sequenceCapacity)
    {
    }

    // Audio class, no allocation.
    void connect(uint32_t port, void* data) noexcept
    {
        if (port < portCount)
            fPorts[port] = data;
    }

    // Instantiation class, no allocation: back to the start of the song at the
    // default tempo, and the free run back to phase 0.
    void activate() noexcept
    {
        fTransport = Transport{};
        fFree = FreeRun{};
        fFree.rateHz = rateControl();
    }

    // Audio class, no allocation.
    void run(uint32_t frames) noexcept
    {
        // No host value may trap into a host that unmasked floating-point
        // exceptions. Denormals stay: there is no recursion for them to linger
        // in, and flushing them would part the samples from vorna-sweep's.
        const VornaSimd::ScopedFloatingPointMode<VornaSimd::Denormals::kept> noTraps;
        const float* const shapeIn = control(portShape);
        const float shapeNumber = shapeIn != nullptr ? *shapeIn : 0.0f;
        // The shape counts by its nearest whole number; NaN picks the first.
        fShape = VornaSweep::Shape::RampUp;
        if (shapeNumber >= 0.5f)
            fShape = shapeNumber >= VornaSweep::shapeCount - 1.5f
                         ? VornaSweep::Shape(VornaSweep::shapeCount - 1)
                         : VornaSweep::Shape(int(shapeNumber + 0.5f));
        const float* const sync = control(portSync);
        fTempoSync = !(sync != nullptr && *sync >= 0.5f);
        fBeatsPerCycle = clamped(control(portBeats), minBeats, maxBeats, defaultBeats);
        const float* const phase = control(portPhase);
        fPhaseCycles = phase != nullptr && std::isfinite(*phase)
                           ? std::fmod(double(*phase), 360.0) / 360.0
                           : 0.0;
        fTravel =
            VornaSweep::travelFor(clamped(control(portCentre), 0.0f, 100.0f, defaultCentre) / 100.0,
                                  clamped(control(portDepth), 0.0f, 100.0f, defaultDepth) / 100.0);

        // A new rate starts from where the old one got to.
        const double rateHz = rateControl();
        if (rateHz != fFree.rateHz) {
            const double cycles = fFree.originCycles + double(fFree.frames) * freeCyclesPerFrame();
            fFree.originCycles = cycles - std::floor(cycles);
            fFree.frames = 0;
            fFree.rateHz = rateHz;
        }

        uint32_t done = 0;
        forEachPosition(frames, [&](uint32_t at, const PositionUpdate& update) {
            render(done, at);
            done = at;
            apply(update);
        });
        render(done, frames);
    }

private:
    const float* control(Port port) const noexcept
    {
        return static_cast<const float*>(fPorts[port]);
    }

    static double clamped(const float* value, float low, float high, float fallback) noexcept
    {
        if (value == nullptr || std::isnan(*value))
            return fallback;
        return *value < low ? low : *value > high ? high : *value;
    }

    double rateControl() const noexcept
    {
        return clamped(control(portRate), minRateHz, maxRateHz, defaultRateHz);
    }

    double freeCyclesPerFrame() const noexcept { return fFree.rateHz / fSampleRate; }

    double beatsPerFrame() const noexcept
    {
        return fTransport.bpm / 60.0 * fTransport.speed / fSampleRate;
    }

    double currentBeat() const noexcept
    {
        return fTransport.originBeat + double(fTransport.frames) * beatsPerFrame();
    }

    // Writes frames [from, to) of the output. Both counts advance whatever the
    // mode, so switching mode finds the song position, or the free run, where
    // it would be. A frame's phase is `phase + (origin + frames * cyclesPerFrame)`,
    // the arithmetic of vorna-sweep while the origin is 0, so the plugin's samples
    // and the tool's agree bit for bit from the start of a song.
    void render(uint32_t from, uint32_t to) noexcept
    {
        if (to <= from)
            return;
        double origin, cyclesPerFrame;
        uint64_t start;
        if (fTempoSync) {
            origin = fTransport.originBeat / fBeatsPerCycle;
            cyclesPerFrame = VornaSweep::rateFromTempo(fTransport.bpm, fBeatsPerCycle) *
                             fTransport.speed / fSampleRate;
            start = fTransport.frames;
        } else {
            origin = fFree.originCycles;
            cyclesPerFrame = freeCyclesPerFrame();
            start = fFree.frames;
        }
        float* const out = static_cast<float*>(fPorts[portOut]);
        float* const part = out != nullptr ? out + from : nullptr;
        VornaSweep::renderShape(fShape, fPhaseCycles, origin, cyclesPerFrame, start, part,
                                to - from);
        VornaSweep::placeInTravel(fShape, fTravel, part, to - from);
        fTransport.frames += to - from;
        fFree.frames += to - from;
    }

    // Takes what a position says from this frame on. The song position comes
    // from bar and bar beat, else from time:beat, else from the song frame at
    // the given tempo; a position without any of them keeps counting from where
    // the plugin is, with the new tempo and speed. Bar and bar beat come first
    // because they are the whole position wherever a host sends them, while
    // time:beat is not: mod-host's is only the whole beat within the bar, which
    // would hold the sweep still for a beat at a time.
    void apply(const PositionUpdate& u) noexcept
    {
        const double now = currentBeat();
        Transport next = fTransport;
        if (u.hasBpm)
            next.bpm = u.bpm;
        if (u.hasSpeed)
            next.speed = u.speed;
        if (u.hasBeatsPerBar)
            next.beatsPerBar = u.beatsPerBar;

        // A negative bar, or a bar beat outside the bar, is no place in a song:
        // jalv under JACK passes on such garbage (bar -2^31) in the cycle that
        // starts the transport after a locate. The object then tells no song
        // position at all, not even through its frame; its tempo and speed
        // still count.
        const bool nowhere = (u.hasBar && u.bar < 0.0) ||
                             (u.hasBarBeat && !(u.barBeat >= 0.0 && u.barBeat <= next.beatsPerBar));
        double beat = now;
        if (u.hasBar && u.hasBarBeat && !nowhere)
            beat = u.bar * next.beatsPerBar + u.barBeat;
        else if (u.hasBeat)
            beat = u.beat;
        else if (nowhere)
            beat = now;
        else if (u.hasFrame)
            beat = u.frame / fSampleRate * next.bpm / 60.0;
        if (!(std::fabs(beat) <= maxBeatMagnitude))
            beat = now;

        if (next.bpm == fTransport.bpm && next.speed == fTransport.speed &&
            std::fabs(beat - now) <= sameBeatTolerance) {
            fTransport.beatsPerBar = next.beatsPerBar;
            return;
        }
        next.originBeat = beat;
        next.frames = 0;
        fTransport = next;
    }

    // A number atom of any of the four numeric types, of exactly its size, whose
    // body is at `body`.
    bool readNumber(const LV2_Atom& atom, const uint8_t* body, double& value) const noexcept
    {
        if (atom.type == fUrids.atomFloat && atom.size == sizeof(float)) {
            float v;
            std::memcpy(&v, body, sizeof v);
            value = v;
        } else if (atom.type == fUrids.atomDouble && atom.size == sizeof(double)) {
            std::memcpy(&value, body, sizeof value);
        } else if (atom.type == fUrids.atomInt && atom.size == sizeof(int32_t)) {
            int32_t v;
            std::memcpy(&v, body, sizeof v);
            value = v;
        } else if (atom.type == fUrids.atomLong && atom.size == sizeof(int64_t)) {
            int64_t v;
            std::memcpy(&v, body, sizeof v);
            value = double(v);
        } else {
            return false;
        }
        return std::isfinite(value);
    }

    // Reads the properties of a time:Position object body of `size` bytes (the
    // object's declared size, already checked against its container).
    PositionUpdate readPosition(const uint8_t* body, uint32_t size) const noexcept
    {
        PositionUpdate u;
        uint64_t offset = sizeof(LV2_Atom_Object_Body);
        while (offset + sizeof(LV2_Atom_Property_Body) <= size) {
            const auto property = copied<LV2_Atom_Property_Body>(body + offset);
            const uint64_t valueEnd = offset + sizeof(LV2_Atom_Property_Body) + property.value.size;
            if (valueEnd > size)
                break; // truncated: nothing after it can be trusted either
            double v = 0.0;
            if (readNumber(property.value, body + offset + sizeof(LV2_Atom_Property_Body), v)) {
                const LV2_URID key = property.key;
                if (key == fUrids.timeBeat) {
                    u.hasBeat = true, u.beat = v;
                } else if (key == fUrids.timeBar) {
                    u.hasBar = true, u.bar = v;
                } else if (key == fUrids.timeBarBeat) {
                    u.hasBarBeat = true, u.barBeat = v;
                } else if (key == fUrids.timeFrame) {
                    u.hasFrame = true, u.frame = v;
                } else if (key == fUrids.timeBeatsPerBar && v > 0.0) {
                    u.hasBeatsPerBar = true, u.beatsPerBar = v;
                } else if (key == fUrids.timeBeatsPerMinute && v > 0.0 && v <= maxBpm) {
                    u.hasBpm = true, u.bpm = v;
                } else if (key == fUrids.timeSpeed && std::fabs(v) <= maxSpeedMagnitude) {
                    u.hasSpeed = true, u.speed = v;
                }
            }
            offset = padded(valueEnd);
        }
        return u;
    }

    // Calls body(frame, update) for each time:Position event of the input
    // sequence, in order, with its frame clamped into the block and never
    // before the previous one. Everything is checked against the sequence's
    // declared size and, when the host gave it, the buffer's capacity; an event
    // that does not fit ends the walk, anything not understood is skipped.
    template <typename Body> void forEachPosition(uint32_t frames, Body&& body) const noexcept
    {
        // Every header is copied out before it is read: jalv hands over its
        // sequence 4 bytes off the 8-byte alignment that LV2 asks for.
        const auto* const buffer = static_cast<const uint8_t*>(fPorts[portTime]);
        // A buffer too small for a sequence header holds nothing to read.
        if (buffer == nullptr ||
            (fSequenceCapacity != 0 && fSequenceCapacity < sizeof(LV2_Atom_Sequence)))
            return;
        const auto sequence = copied<LV2_Atom_Sequence>(buffer);
        if (sequence.atom.type != fUrids.atomSequence)
            return;
        uint64_t size = sequence.atom.size;
        if (fSequenceCapacity != 0 && size > fSequenceCapacity - sizeof(LV2_Atom))
            size = fSequenceCapacity - sizeof(LV2_Atom);
        if (size < sizeof(LV2_Atom_Sequence_Body))
            return;
        // Beat time stamps are not what run() is given by any host. Any other
        // unit counts as frames: Ardour 7.3 leaves the field as its buffer's
        // memory had it.
        if (fUrids.atomBeatTime != 0 && sequence.body.unit == fUrids.atomBeatTime)
            return;

        const uint8_t* const base = buffer + sizeof(LV2_Atom);
        uint32_t last = 0;
        uint64_t offset = sizeof(LV2_Atom_Sequence_Body);
        while (offset + sizeof(LV2_Atom_Event) <= size) {
            const auto event = copied<LV2_Atom_Event>(base + offset);
            const uint64_t end = offset + sizeof(LV2_Atom_Event) + event.body.size;
            if (end > size)
                break;
            const LV2_Atom& atom = event.body;
            if ((atom.type == fUrids.atomObject || atom.type == fUrids.atomBlank) &&
                atom.size >= sizeof(LV2_Atom_Object_Body)) {
                const uint8_t* const object = base + offset + sizeof(LV2_Atom_Event);
                if (copied<LV2_Atom_Object_Body>(object).otype == fUrids.timePosition) {
                    const int64_t at = event.time.frames;
                    uint32_t frame = at < int64_t(last)     ? last
                                     : at > int64_t(frames) ? frames
                                                            : uint32_t(at);
                    body(frame, readPosition(object, atom.size));
                    last = frame;
                }
            }
            offset = padded(end);
        }
    }

    const double fSampleRate;
    const Urids fUrids;
    const uint32_t fSequenceCapacity; // 0: not told
    void* fPorts[portCount] = {};

    Transport fTransport;
    FreeRun fFree;

    // This block's controls.
    VornaSweep::Shape fShape = VornaSweep::Shape::RampUp;
    bool fTempoSync = true;
    double fBeatsPerCycle = defaultBeats;
    double fPhaseCycles = 0.0;
    VornaSweep::Travel fTravel;
};

// Instantiation class, allocates.
LV2_Handle instantiate(const LV2_Descriptor*, double sampleRate, const char*,
                       const LV2_Feature* const* features)
{
    // A NaN rate fails the comparison below, which must not trap the host.
    const VornaSimd::ScopedFloatingPointMode<VornaSimd::Denormals::kept> noTraps;
    if (!(sampleRate >= minSampleRate) || !std::isfinite(sampleRate))
        return nullptr;
    const LV2_URID_Map* map = nullptr;
    const LV2_Options_Option* options = nullptr;
    for (const LV2_Feature* const* f = features; f != nullptr && *f != nullptr; ++f) {
        if ((*f)->URI == nullptr)
            continue; // a careless host's entry that names nothing
        if (std::strcmp((*f)->URI, LV2_URID__map) == 0)
            map = static_cast<const LV2_URID_Map*>((*f)->data);
        else if (std::strcmp((*f)->URI, LV2_OPTIONS__options) == 0)
            options = static_cast<const LV2_Options_Option*>((*f)->data);
    }
    if (map == nullptr || map->map == nullptr)
        return nullptr;

    const auto id = [map](const char* uri) { return map->map(map->handle, uri); };
    Urids u{};
    u.atomSequence = id(LV2_ATOM__Sequence);
    u.atomObject = id(LV2_ATOM__Object);
    u.atomBlank = id(LV2_ATOM__Blank);
    u.atomBeatTime = id(LV2_ATOM__beatTime);
    u.atomInt = id(LV2_ATOM__Int);
    u.atomLong = id(LV2_ATOM__Long);
    u.atomFloat = id(LV2_ATOM__Float);
    u.atomDouble = id(LV2_ATOM__Double);
    u.timePosition = id(LV2_TIME__Position);
    u.timeFrame = id(LV2_TIME__frame);
    u.timeSpeed = id(LV2_TIME__speed);
    u.timeBar = id(LV2_TIME__bar);
    u.timeBarBeat = id(LV2_TIME__barBeat);
    u.timeBeat = id(LV2_TIME__beat);
    u.timeBeatsPerBar = id(LV2_TIME__beatsPerBar);
    u.timeBeatsPerMinute = id(LV2_TIME__beatsPerMinute);
    u.bufSequenceSize = id(LV2_BUF_SIZE__sequenceSize);
    // A URI the map could not take (0) must not match the 0 of a zeroed atom.
    if (u.atomSequence == 0 || u.timePosition == 0)
        return nullptr;

    // The input buffer's capacity, when the host says it; the sequence's own
    // size is then never trusted beyond it.
    uint32_t capacity = 0;
    for (const LV2_Options_Option* o = options; o != nullptr && o->key != 0; ++o) {
        if (o->key != u.bufSequenceSize || o->value == nullptr || o->size != sizeof(int32_t) ||
            o->type != u.atomInt)
            continue;
        int32_t value;
        std::memcpy(&value, o->value, sizeof value);
        if (value > 0)
            capacity = uint32_t(value);
    }
    return new (std::nothrow) Sweep(sampleRate, u, capacity);
}

// Audio class, no allocation.
void connectPort(LV2_Handle instance, uint32_t port, void* data)
{
    static_cast<Sweep*>(instance)->connect(port, data);
}

// Instantiation class, no allocation.
void activate(LV2_Handle instance)
{
    static_cast<Sweep*>(instance)->activate();
}

// Audio class, no allocation.
void run(LV2_Handle instance, uint32_t frames)
{
    static_cast<Sweep*>(instance)->run(frames);
}

// Instantiation class, no allocation.
void deactivate(LV2_Handle) {}

// Instantiation class, releases.
void cleanup(LV2_Handle instance)
{
    delete static_cast<Sweep*>(instance);
}

// Discovery class, no allocation: no extensions.
const void* extensionData(const char*)
{
    return nullptr;
}

constexpr LV2_Descriptor descriptors[] = {
    {pluginUri, instantiate, connectPort, activate, run, deactivate, cleanup, extensionData},
    {cvPluginUri, instantiate, connectPort, activate, run, deactivate, cleanup, extensionData},
};

} // namespace

// Discovery class, no allocation.
LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index)
{
    return index < sizeof descriptors / sizeof descriptors[0] ? &descriptors[index] : nullptr;
}
