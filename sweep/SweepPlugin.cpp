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
// The sweep itself is sweep/Sweep.hpp's, which Vorna phaser runs too.

#include "sweep/Sweep.hpp"

#include "lv2/core/lv2.h"
#include "lv2/options/options.h"
#include "lv2/urid/urid.h"

#include <cstdint>
#include <new>

namespace {

constexpr char pluginUri[] = "http://vorna-audio.org/lv2/vorna-sweep";
constexpr char cvPluginUri[] = "http://vorna-audio.org/lv2/vorna-sweep-cv";

// One enum for connect_port and the Turtle's lv2:index values.
enum Port : uint32_t
{
    portTime = 0, // atom:Sequence input, time:Position
    portOut = 1,  // the sweep position: audio in Vorna sweep, CV in Vorna sweep CV
    // The sweep's controls, 2 to 8: shape, sync, beats, rate, phase, then centre
    // and depth, where the notches travel, in % of the phaser's range.
    portShape = 2,
    portCount = portShape + VornaSweep::controlCount
};

struct SweepPlugin
{
    VornaSweep::Sweep sweep;
    float* out = nullptr;
};

// Instantiation class, allocates.
LV2_Handle instantiate(const LV2_Descriptor*, double sampleRate, const char*,
                       const LV2_Feature* const* features)
{
    const LV2_URID_Map* map;
    const LV2_Options_Option* options;
    VornaSweep::Urids urids;
    if (!VornaSweep::takeHost(sampleRate, features, urids, map, options))
        return nullptr;
    // The input buffer's capacity, when the host says it; the sequence's own
    // size is then never trusted beyond it.
    return new (std::nothrow) SweepPlugin{
        VornaSweep::Sweep(sampleRate, urids, VornaSweep::sequenceCapacity(options, urids))};
}

// Audio class, no allocation.
void connectPort(LV2_Handle instance, uint32_t port, void* data)
{
    auto* const p = static_cast<SweepPlugin*>(instance);
    VornaSweep::SweepInputs& in = p->sweep.inputs;
    const auto* const control = static_cast<const float*>(data);
    if (port == portTime)
        in.time = data;
    else if (port == portOut)
        p->out = static_cast<float*>(data);
    else
        in.connectControl(port - portShape, control);
}

// Instantiation class, no allocation.
void activate(LV2_Handle instance)
{
    static_cast<SweepPlugin*>(instance)->sweep.activate();
}

// Audio class, no allocation.
void run(LV2_Handle instance, uint32_t frames)
{
    auto* const p = static_cast<SweepPlugin*>(instance);
    p->sweep.run(frames, p->out);
}

// Instantiation class, no allocation.
void deactivate(LV2_Handle) {}

// Instantiation class, releases.
void cleanup(LV2_Handle instance)
{
    delete static_cast<SweepPlugin*>(instance);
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
