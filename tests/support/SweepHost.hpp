// SPDX-FileCopyrightText: 2026 Oren Valdis
// SPDX-License-Identifier: ISC

// A small LV2 host for Vorna sweep: loads the built module with dlopen, maps
// URIDs, and writes time:Position objects into the atom input with the LV2 forge,
// each at its frame within the block, the way a host passes on its transport.
// It hosts Vorna phaser too, which has the same atom input and sweep controls
// at indices of its own, with the phaser's stereo ports and controls around them.
#pragma once

#include "tests/support/Module.hpp"
#include "tests/support/PhaserPorts.hpp"
#include "tests/support/Signals.hpp"
#include "tests/support/TestHost.hpp"

#include "lv2/atom/atom.h"
#include "lv2/atom/forge.h"
#include "lv2/buf-size/buf-size.h"
#include "lv2/core/lv2.h"
#include "lv2/options/options.h"
#include "lv2/time/time.h"
#include "lv2/urid/urid.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

namespace SweepHost {

// Port indices, the same in both sweeps; Vorna phaser has them elsewhere (portIndex).
enum Port : uint32_t
{
    timeIn = 0,
    out = 1, // audio in Vorna sweep, CV in Vorna sweep CV
    shape = 2,
    sync = 3,
    beats = 4,
    rate = 5,
    phase = 6,
    centre = 7,
    depth = 8,
    position = 9, // control output: the block's last output sample
};

// The module's plugins by descriptor index, and Vorna phaser, from its own
// module (VORNA_PHASER_MODULE_PATH).
enum Plugin : uint32_t
{
    audioPlugin = 0, // Vorna sweep
    cvPlugin = 1,    // Vorna sweep CV
    vornaPhaser = 2,
};

// Vorna phaser's own ports; its sweep ports are where portIndex puts them.
namespace VornaPhaserPort {
enum : uint32_t
{
    inLeft = 0,
    inRight = 1,
    time = 2,
    outLeft = 3,
    outRight = 4,
    firstPhaserControl = 5, // lv2_enabled color feedback_depth feedback_hpf_cutoff mix stereo_phase
    firstSweepControl = 11, // shape sync beats rate phase centre depth
    position = 18,          // control output: the sweep's last position of the block
    count = 19,
};
} // namespace VornaPhaserPort

// The index of one of the sweep's ports in `plugin`.
constexpr uint32_t portIndex(Plugin plugin, uint32_t port)
{
    return plugin != vornaPhaser ? port
           : port == timeIn      ? uint32_t(VornaPhaserPort::time)
           : port == out         ? uint32_t(VornaPhaserPort::outLeft)
           : port == position    ? uint32_t(VornaPhaserPort::position)
                                 : port - shape + VornaPhaserPort::firstSweepControl;
}

// Values of the sync control.
constexpr float tempoSync = 0.0f;
constexpr float freeRun = 1.0f;

// Instantiation class, allocates: loads the module once; aborts when it is missing or
// does not hold exactly its plugins (or the test was not told where it is).
inline const LV2_Descriptor* descriptor(Plugin plugin = audioPlugin)
{
    // Looked up once: dlsym takes the loader's lock, which the guarded tests count.
    if (plugin == vornaPhaser) {
#if defined(VORNA_PHASER_MODULE_PATH)
        static const LV2_Descriptor* const vorna = [] {
            const Support::Module& m = Support::Module::atOrAbort(VORNA_PHASER_MODULE_PATH);
            if (m.count() != 1)
                std::abort();
            return m.descriptor(0);
        }();
        return vorna;
#else
        std::abort();
#endif
    }
#if defined(VORNA_SWEEP_MODULE_PATH)
    static const LV2_Descriptor* const* const desc = [] {
        const Support::Module& m = Support::Module::atOrAbort(VORNA_SWEEP_MODULE_PATH);
        if (m.count() != 2)
            std::abort();
        static const LV2_Descriptor* const both[] = {m.descriptor(0), m.descriptor(1)};
        return both;
    }();
    return desc[plugin];
#else
    std::abort();
#endif
}

// What a host may put in one time:Position; unset fields are left out.
struct Position
{
    std::optional<int64_t> frame; // song frame
    std::optional<float> speed;
    std::optional<int64_t> bar;
    std::optional<float> barBeat;
    std::optional<double> beat;
    std::optional<float> beatsPerBar;
    std::optional<float> bpm;
    std::optional<int32_t> beatUnit;
    std::optional<double> ticksPerBeat;
};

// mod-host's own term for the tick resolution, which the time vocabulary lacks.
constexpr char ticksPerBeatUri[] = LV2_TIME_PREFIX "ticksPerBeat";

// Where a host at `bpm` and speed 1 would be at song frame `frame`, from bar 0:
// everything Ardour, Carla or jalv send, time:beat included.
inline Position rolling(double frame, double sampleRate, double bpm = 120.0,
                        double beatsPerBar = 4.0)
{
    const double beat = frame / sampleRate * bpm / 60.0;
    const double bar = std::floor(beat / beatsPerBar);
    Position p;
    p.frame = int64_t(frame);
    p.speed = 1.0f;
    p.bar = int64_t(bar);
    p.barBeat = float(beat - bar * beatsPerBar);
    p.beat = beat;
    p.beatsPerBar = float(beatsPerBar);
    p.bpm = float(bpm);
    return p;
}

// What mod-host sends every block while its transport rolls: all of the above
// and the beat unit and tick resolution, but a time:beat that is only the
// whole beat within the bar (0, 1, 2 or 3 in 4/4), without its fraction or the
// bars before it.
inline Position modHost(double frame, double sampleRate, double bpm = 120.0,
                        double beatsPerBar = 4.0)
{
    Position p = rolling(frame, sampleRate, bpm, beatsPerBar);
    p.beat = std::floor(*p.barBeat);
    p.beatUnit = 4;
    p.ticksPerBeat = 1920.0;
    return p;
}

// One event for the time input: a position at a frame of the whole run.
struct Event
{
    uint64_t at;
    Position position;
};

// Audio class, no allocation: appends to the sequence that `forge` writes a
// position at frame `at`, its URIDs from `map`. `object` is the caller's, not a
// local: GCC for 32-bit Arm takes the forge keeping a local frame's address
// until the pop for a dangling pointer.
inline void forgePosition(LV2_Atom_Forge& forge, LV2_Atom_Forge_Frame& object,
                          TestHost::UridMap& map, int64_t at, const Position& p)
{
    const auto urid = [&map](const char* uri) { return map.urid(uri); };
    lv2_atom_forge_frame_time(&forge, at);
    lv2_atom_forge_object(&forge, &object, 0, urid(LV2_TIME__Position));
    if (p.frame)
        lv2_atom_forge_key(&forge, urid(LV2_TIME__frame)), lv2_atom_forge_long(&forge, *p.frame);
    if (p.speed)
        lv2_atom_forge_key(&forge, urid(LV2_TIME__speed)), lv2_atom_forge_float(&forge, *p.speed);
    if (p.bar)
        lv2_atom_forge_key(&forge, urid(LV2_TIME__bar)), lv2_atom_forge_long(&forge, *p.bar);
    if (p.barBeat)
        lv2_atom_forge_key(&forge, urid(LV2_TIME__barBeat)),
            lv2_atom_forge_float(&forge, *p.barBeat);
    if (p.beat)
        lv2_atom_forge_key(&forge, urid(LV2_TIME__beat)), lv2_atom_forge_double(&forge, *p.beat);
    if (p.beatsPerBar)
        lv2_atom_forge_key(&forge, urid(LV2_TIME__beatsPerBar)),
            lv2_atom_forge_float(&forge, *p.beatsPerBar);
    if (p.bpm)
        lv2_atom_forge_key(&forge, urid(LV2_TIME__beatsPerMinute)),
            lv2_atom_forge_float(&forge, *p.bpm);
    if (p.beatUnit)
        lv2_atom_forge_key(&forge, urid(LV2_TIME__beatUnit)),
            lv2_atom_forge_int(&forge, *p.beatUnit);
    if (p.ticksPerBeat)
        lv2_atom_forge_key(&forge, urid(ticksPerBeatUri)),
            lv2_atom_forge_double(&forge, *p.ticksPerBeat);
    lv2_atom_forge_pop(&forge, &object);
}

class Instance
{
public:
    // Instantiation class, allocates. sequenceCapacity: the atom buffer's size in bytes,
    // told to the plugin through buf-size:sequenceSize when tell is set. Vorna
    // phaser is always told maxFrames as its nominal and maximum block length
    // (the phaser inside wants the options feature), its inputs get noise, its
    // phaser controls the host defaults (the effect on). `extra`: one more
    // feature to offer, when not null.
    Instance(double sampleRate, uint32_t maxFrames, uint32_t sequenceCapacity = 4096,
             bool tell = true, Plugin plugin = audioPlugin, const LV2_Feature* extra = nullptr)
        : fDescriptor(descriptor(plugin)), fPlugin(plugin), fSampleRate(sampleRate),
          fOut(maxFrames), fSequence((sequenceCapacity + 7) / 8)
    {
        fCapacity = int32_t(sequenceCapacity);
        fBlockLength = int32_t(maxFrames);
        const LV2_URID atomInt = fMap.urid(LV2_ATOM__Int);
        size_t n = 0;
        if (tell)
            fOptions[n++] = {LV2_OPTIONS_INSTANCE, 0,       fMap.urid(LV2_BUF_SIZE__sequenceSize),
                             sizeof(int32_t),      atomInt, &fCapacity};
        if (plugin == vornaPhaser)
            for (const char* length :
                 {LV2_BUF_SIZE__nominalBlockLength, LV2_BUF_SIZE__maxBlockLength})
                fOptions[n++] = {LV2_OPTIONS_INSTANCE, 0,       fMap.urid(length),
                                 sizeof(int32_t),      atomInt, &fBlockLength};
        fOptions[n] = {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr};
        const LV2_Feature options{LV2_OPTIONS__options, fOptions};
        auto features = n != 0 ? TestHost::features({fMap.feature(), &options})
                               : TestHost::features({fMap.feature()});
        if (extra != nullptr)
            features.insert(features.end() - 1, extra);
        if (plugin == vornaPhaser) {
            // At half scale the noise is exact in any rounding mode: a host
            // that rounds otherwise feeds the same samples.
            for (uint32_t c = 0; c < 2; ++c)
                fIn[c] = Signals::noise(maxFrames, 11 + c, 0.5f);
            fOutRight.resize(maxFrames);
            std::memcpy(fPhaserControls, PhaserPorts::hostDefaults.value, sizeof fPhaserControls);
        }
        fHandle = fDescriptor->instantiate(fDescriptor, sampleRate, "", features.data());
        if (fHandle == nullptr)
            std::abort();
        lv2_atom_forge_init(&fForge, mapFeature());
        for (const char* uri : {LV2_TIME__Position, LV2_TIME__frame, LV2_TIME__speed, LV2_TIME__bar,
                                LV2_TIME__barBeat, LV2_TIME__beat, LV2_TIME__beatsPerBar,
                                LV2_TIME__beatsPerMinute, LV2_TIME__beatUnit, ticksPerBeatUri})
            fMap.urid(uri);
        const float defaults[] = {0.0f, tempoSync, 4.0f, 0.5f, 0.0f, 50.0f, 100.0f};
        std::memcpy(fControls, defaults, sizeof fControls);
        connectAll();
        clearEvents();
    }
    ~Instance() { fDescriptor->cleanup(fHandle); }
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    void connectAll()
    {
        connect(timeIn, fSequence.data());
        connect(out, fOut.data());
        for (uint32_t p = shape; p <= depth; ++p)
            connect(p, &fControls[p - shape]);
        connect(Port::position, &fPosition);
        if (fPlugin != vornaPhaser)
            return;
        connectOwn(VornaPhaserPort::inLeft, fIn[0].data());
        connectOwn(VornaPhaserPort::inRight, fIn[1].data());
        connectOwn(VornaPhaserPort::outRight, fOutRight.data());
        for (uint32_t i = 0; i < PhaserPorts::controlCount; ++i)
            connectOwn(VornaPhaserPort::firstPhaserControl + i, &fPhaserControls[i]);
    }
    // One of the sweep's ports, wherever the plugin has it.
    void connect(uint32_t port, void* where) { connectOwn(portIndex(fPlugin, port), where); }
    // A port by the plugin's own index.
    void connectOwn(uint32_t index, void* where)
    {
        fDescriptor->connect_port(fHandle, index, where);
    }
    void activate() { fDescriptor->activate(fHandle); }
    void deactivate() { fDescriptor->deactivate(fHandle); }

    // Audio class, no allocation: an empty sequence, ready for positions.
    void clearEvents()
    {
        lv2_atom_forge_set_buffer(&fForge, reinterpret_cast<uint8_t*>(fSequence.data()),
                                  fSequence.size() * 8);
        lv2_atom_forge_sequence_head(&fForge, &fFrame, 0);
    }

    // Audio class, no allocation: appends a position at frame `at` of the next block.
    void addPosition(int64_t at, const Position& p) { forgePosition(fForge, fObject, fMap, at, p); }

    // Audio class, no allocation: runs one block, then empties the sequence
    // (a host hands over a fresh one every block).
    void run(uint32_t frames)
    {
        fDescriptor->run(fHandle, frames);
        clearEvents();
    }

    // Not a host call, allocates: runs `total` frames in blocks of `block`, passing
    // each event in the block it falls into, and returns the output.
    std::vector<float> render(uint64_t total, uint32_t block, const std::vector<Event>& events = {})
    {
        std::vector<float> out;
        out.reserve(total);
        size_t next = 0;
        for (uint64_t done = 0; done < total;) {
            const uint32_t n = uint32_t(std::min<uint64_t>(block, total - done));
            while (next < events.size() && events[next].at < done + n) {
                addPosition(int64_t(events[next].at - done), events[next].position);
                ++next;
            }
            run(n);
            out.insert(out.end(), fOut.begin(), fOut.begin() + n);
            done += n;
        }
        return out;
    }

    float& control(uint32_t port) { return fControls[port - shape]; }
    // Vorna phaser's: one of its phaser controls (PhaserPorts' index from enable
    // on), its inputs and its right output, its position output.
    float& phaserControl(uint32_t port) { return fPhaserControls[port - PhaserPorts::enable]; }
    float* input(int channel) { return fIn[channel].data(); }
    const float* rightOutput() const { return fOutRight.data(); }
    float position() const { return fPosition; }
    LV2_Handle handle() const { return fHandle; }
    const LV2_Descriptor* plugin() const { return fDescriptor; }
    // The sweep's positions, or Vorna phaser's left output, which the sweep moves.
    const float* output() const { return fOut.data(); }
    uint8_t* sequenceBuffer() { return reinterpret_cast<uint8_t*>(fSequence.data()); }
    LV2_URID urid(const char* uri) { return fMap.urid(uri); }
    TestHost::UridMap& uridMap() { return fMap; }
    LV2_URID_Map* mapFeature()
    {
        return static_cast<LV2_URID_Map*>(const_cast<void*>(fMap.feature()->data));
    }
    double sampleRate() const { return fSampleRate; }

private:
    const LV2_Descriptor* const fDescriptor;
    const Plugin fPlugin;
    TestHost::UridMap fMap;
    double fSampleRate;
    int32_t fCapacity, fBlockLength;
    LV2_Options_Option fOptions[4];
    LV2_Handle fHandle = nullptr;
    std::vector<float> fOut;
    std::vector<uint64_t> fSequence; // 64-bit aligned, as LV2 asks
    LV2_Atom_Forge fForge;
    LV2_Atom_Forge_Frame fFrame;
    LV2_Atom_Forge_Frame fObject; // forgePosition's
    float fControls[7];
    // Vorna phaser's.
    std::vector<float> fIn[2], fOutRight;
    float fPhaserControls[PhaserPorts::controlCount] = {};
    float fPosition = -1.0f;
};

} // namespace SweepHost
