// SPDX-FileCopyrightText: 2026 Oren Valdis
// SPDX-License-Identifier: ISC

#include "sweep/Sweep.hpp"

#include "dsp/simd/FloatingPointMode.hpp"

#include "lv2/atom/atom.h"
#include "lv2/buf-size/buf-size.h"
#include "lv2/time/time.h"

#include <cmath>
#include <cstring>

namespace VornaSweep {

namespace {

// A position that agrees with the sweep's own beat count this closely (0.5 ms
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

double clamped(const float* value, float low, float high, float fallback) noexcept
{
    if (value == nullptr || std::isnan(*value))
        return fallback;
    return *value < low ? low : *value > high ? high : *value;
}

} // namespace

// What one time:Position said; a field counts only when present with a usable value.
struct PositionUpdate
{
    bool hasBeat = false, hasBar = false, hasBarBeat = false, hasFrame = false;
    bool hasBeatsPerBar = false, hasBpm = false, hasSpeed = false;
    double beat = 0.0, bar = 0.0, barBeat = 0.0, frame = 0.0;
    double beatsPerBar = 0.0, bpm = 0.0, speed = 0.0;
};

bool mapUrids(const LV2_URID_Map& map, Urids& u) noexcept
{
    if (map.map == nullptr)
        return false;
    const auto id = [&map](const char* uri) { return map.map(map.handle, uri); };
    u = Urids{};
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
    return u.atomSequence != 0 && u.timePosition != 0;
}

void SweepInputs::connectControl(uint32_t index, const float* value) noexcept
{
    const float** const controls[controlCount] = {&shape, &sync,   &beats, &rate,
                                                  &phase, &centre, &depth};
    if (index < controlCount)
        *controls[index] = value;
}

void findFeatures(const LV2_Feature* const* features, const LV2_URID_Map*& map,
                  const LV2_Options_Option*& options) noexcept
{
    map = nullptr;
    options = nullptr;
    for (const LV2_Feature* const* f = features; f != nullptr && *f != nullptr; ++f) {
        if ((*f)->URI == nullptr)
            continue;
        if (std::strcmp((*f)->URI, LV2_URID__map) == 0)
            map = static_cast<const LV2_URID_Map*>((*f)->data);
        else if (std::strcmp((*f)->URI, LV2_OPTIONS__options) == 0)
            options = static_cast<const LV2_Options_Option*>((*f)->data);
    }
}

bool takeHost(double sampleRate, const LV2_Feature* const* features, Urids& urids,
              const LV2_URID_Map*& map, const LV2_Options_Option*& options) noexcept
{
    // A NaN rate fails the comparison below, which must not trap the host.
    const VornaSimd::ScopedFloatingPointMode<VornaSimd::Denormals::kept> noTraps;
    findFeatures(features, map, options);
    if (!(sampleRate >= minSampleRate) || !std::isfinite(sampleRate))
        return false;
    return map != nullptr && mapUrids(*map, urids);
}

uint32_t sequenceCapacity(const LV2_Options_Option* options, const Urids& u) noexcept
{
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
    return capacity;
}

Sweep::Sweep(double sampleRate, const Urids& urids, uint32_t sequenceCapacity) noexcept
    : fSampleRate(sampleRate), fUrids(urids), fSequenceCapacity(sequenceCapacity)
{
}

void Sweep::activate() noexcept
{
    fTransport = Transport{};
    fFree = FreeRun{};
    fFree.rateHz = rateControl();
}

void Sweep::readControls() noexcept
{
    // Most blocks change no control: their values, a phase's fmod among them,
    // are kept from the block before while every control holds the same bits.
    const float* const controls[controlCount] = {inputs.shape, inputs.sync,  inputs.beats,
                                                 inputs.rate,  inputs.phase, inputs.centre,
                                                 inputs.depth};
    uint32_t connected = 0;
    bool same = fControlsRead;
    for (int i = 0; i < controlCount; ++i) {
        uint32_t bits = 0;
        if (controls[i] != nullptr) {
            std::memcpy(&bits, controls[i], sizeof bits);
            connected |= 1u << i;
        }
        same = same && bits == fControlBits[i];
        fControlBits[i] = bits;
    }
    same = same && connected == fControlsConnected;
    fControlsConnected = connected;
    fControlsRead = true;
    if (same)
        return;

    const float shapeNumber = inputs.shape != nullptr ? *inputs.shape : 0.0f;
    // The shape counts by its nearest whole number; NaN picks the first.
    fShape = Shape::RampUp;
    if (shapeNumber >= 0.5f)
        fShape = shapeNumber >= shapeCount - 1.5f ? Shape(shapeCount - 1)
                                                  : Shape(int(shapeNumber + 0.5f));
    fTempoSync = !(inputs.sync != nullptr && *inputs.sync >= 0.5f);
    fBeatsPerCycle = clamped(inputs.beats, minBeats, maxBeats, defaultBeats);
    fPhaseCycles = inputs.phase != nullptr && std::isfinite(*inputs.phase)
                       ? std::fmod(double(*inputs.phase), 360.0) / 360.0
                       : 0.0;
    fTravel = travelFor(clamped(inputs.centre, 0.0f, 100.0f, defaultCentre) / 100.0,
                        clamped(inputs.depth, 0.0f, 100.0f, defaultDepth) / 100.0);

    // A new rate starts from where the old one got to.
    const double rateHz = rateControl();
    if (rateHz != fFree.rateHz) {
        const double cycles = fFree.originCycles + double(fFree.frames) * freeCyclesPerFrame();
        fFree.originCycles = cycles - std::floor(cycles);
        fFree.frames = 0;
        fFree.rateHz = rateHz;
    }
}

void Sweep::run(uint32_t frames, float* out) noexcept
{
    // No host value may trap into a host that unmasked floating-point
    // exceptions. Denormals stay: there is no recursion for them to linger
    // in, and flushing them would part the samples from vorna-sweep's.
    const VornaSimd::ScopedFloatingPointMode<VornaSimd::Denormals::kept> noTraps;
    readControls();
    uint32_t done = 0;
    forEachPosition(frames, [&](uint32_t at, const PositionUpdate& update) {
        render(out != nullptr ? out + done : nullptr, at - done);
        done = at;
        apply(update);
    });
    render(out != nullptr ? out + done : nullptr, frames - done);
}

void Sweep::run(uint32_t frames, float* buffer, uint32_t capacity, Consume consume,
                void* context) noexcept
{
    const VornaSimd::ScopedFloatingPointMode<VornaSimd::Denormals::kept> noTraps;
    readControls();
    uint32_t done = 0;
    const auto upTo = [&](uint32_t end) {
        while (done < end) {
            const uint32_t count = end - done < capacity ? end - done : capacity;
            render(buffer, count);
            consume(context, done, count);
            done += count;
        }
    };
    if (capacity == 0)
        return;
    forEachPosition(frames, [&](uint32_t at, const PositionUpdate& update) {
        upTo(at);
        apply(update);
    });
    upTo(frames);
}

double Sweep::rateControl() const noexcept
{
    return clamped(inputs.rate, minRateHz, maxRateHz, defaultRateHz);
}

double Sweep::freeCyclesPerFrame() const noexcept
{
    return fFree.rateHz / fSampleRate;
}

double Sweep::beatsPerFrame() const noexcept
{
    return fTransport.bpm / 60.0 * fTransport.speed / fSampleRate;
}

double Sweep::currentBeat() const noexcept
{
    return fTransport.originBeat + double(fTransport.frames) * beatsPerFrame();
}

// Writes the next `count` frames to `out` (null: counts them alone). Both
// counts advance whatever the mode, so switching mode finds the song position,
// or the free run, where it would be. A frame's phase is `phase + (origin +
// frames * cyclesPerFrame)`, the arithmetic of vorna-sweep while the origin is
// 0, so the plugin's samples and the tool's agree bit for bit from the start of
// a song, and a run cut into pieces gives the samples of one run.
void Sweep::render(float* out, uint32_t count) noexcept
{
    if (count == 0)
        return;
    double origin, cyclesPerFrame;
    uint64_t start;
    if (fTempoSync) {
        origin = fTransport.originBeat / fBeatsPerCycle;
        cyclesPerFrame =
            rateFromTempo(fTransport.bpm, fBeatsPerCycle) * fTransport.speed / fSampleRate;
        start = fTransport.frames;
    } else {
        origin = fFree.originCycles;
        cyclesPerFrame = freeCyclesPerFrame();
        start = fFree.frames;
    }
    renderShape(fShape, fPhaseCycles, origin, cyclesPerFrame, start, out, count);
    placeInTravel(fShape, fTravel, out, count);
    // The last frame for what reads the sweep beside its output; computed
    // alone when no output holds it, the same sample as a run into one.
    const uint64_t last = start + (count - 1);
    fNow.position = out != nullptr ? out[count - 1] : 0.0f;
    if (out == nullptr) {
        renderShape(fShape, fPhaseCycles, origin, cyclesPerFrame, last, &fNow.position, 1);
        placeInTravel(fShape, fTravel, &fNow.position, 1);
    }
    const double cycle = fPhaseCycles + (origin + double(last) * cyclesPerFrame);
    fNow.cycle = std::isfinite(cycle) ? float(cycle - std::floor(cycle)) : 0.0f;
    fNow.shape = fShape;
    fNow.travelLow = float(fTravel.low);
    fNow.travelHigh = float(fTravel.high);
    fTransport.frames += count;
    fFree.frames += count;
}

// Takes what a position says from this frame on. The song position comes
// from bar and bar beat, else from time:beat, else from the song frame at
// the given tempo; a position without any of them keeps counting from where
// the plugin is, with the new tempo and speed. Bar and bar beat come first
// because they are the whole position wherever a host sends them, while
// time:beat is not: mod-host's is only the whole beat within the bar, which
// would hold the sweep still for a beat at a time.
void Sweep::apply(const PositionUpdate& u) noexcept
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
static bool readNumber(const Urids& urids, const LV2_Atom& atom, const uint8_t* body,
                       double& value) noexcept
{
    if (atom.type == urids.atomFloat && atom.size == sizeof(float)) {
        float v;
        std::memcpy(&v, body, sizeof v);
        value = v;
    } else if (atom.type == urids.atomDouble && atom.size == sizeof(double)) {
        std::memcpy(&value, body, sizeof value);
    } else if (atom.type == urids.atomInt && atom.size == sizeof(int32_t)) {
        int32_t v;
        std::memcpy(&v, body, sizeof v);
        value = v;
    } else if (atom.type == urids.atomLong && atom.size == sizeof(int64_t)) {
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
static PositionUpdate readPosition(const Urids& urids, const uint8_t* body, uint32_t size) noexcept
{
    PositionUpdate u;
    uint64_t offset = sizeof(LV2_Atom_Object_Body);
    while (offset + sizeof(LV2_Atom_Property_Body) <= size) {
        const auto property = copied<LV2_Atom_Property_Body>(body + offset);
        const uint64_t valueEnd = offset + sizeof(LV2_Atom_Property_Body) + property.value.size;
        if (valueEnd > size)
            break; // truncated: nothing after it can be trusted either
        double v = 0.0;
        if (readNumber(urids, property.value, body + offset + sizeof(LV2_Atom_Property_Body), v)) {
            const LV2_URID key = property.key;
            if (key == urids.timeBeat) {
                u.hasBeat = true, u.beat = v;
            } else if (key == urids.timeBar) {
                u.hasBar = true, u.bar = v;
            } else if (key == urids.timeBarBeat) {
                u.hasBarBeat = true, u.barBeat = v;
            } else if (key == urids.timeFrame) {
                u.hasFrame = true, u.frame = v;
            } else if (key == urids.timeBeatsPerBar && v > 0.0) {
                u.hasBeatsPerBar = true, u.beatsPerBar = v;
            } else if (key == urids.timeBeatsPerMinute && v > 0.0 && v <= maxBpm) {
                u.hasBpm = true, u.bpm = v;
            } else if (key == urids.timeSpeed && std::fabs(v) <= maxSpeedMagnitude) {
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
template <typename Body> void Sweep::forEachPosition(uint32_t frames, Body&& body) const noexcept
{
    // Every header is copied out before it is read: jalv hands over its
    // sequence 4 bytes off the 8-byte alignment that LV2 asks for.
    const auto* const buffer = static_cast<const uint8_t*>(inputs.time);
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
                body(frame, readPosition(fUrids, object, atom.size));
                last = frame;
            }
        }
        offset = padded(end);
    }
}

} // namespace VornaSweep
