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
// The sweep itself is sweep/Sweep.hpp's, which Vorna phaser runs too. Both
// draw Ardour's inline display: the wave, and where the sweep is now.

#include "lv2/InlineDisplay.hpp"
#include "sweep/Sweep.hpp"

#include "lv2/core/lv2.h"
#include "lv2/options/options.h"
#include "lv2/urid/urid.h"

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
    // The sweep's controls, 2 to 8: shape, sync, beats, rate, phase, then centre
    // and depth, where the notches travel, in % of the phaser's range.
    portShape = 2,
    // Control output, 9: the block's last output sample, as Vorna phaser's
    // position output has it for its left channel.
    portPosition = portShape + VornaSweep::controlCount,
    portCount
};
static_assert(portPosition == 9, "hosts and saved sessions rely on the indices");

// The inline display's words: shape, travel low and high, position, cycle.
using Display = InlineDisplay::Display<5>;

// The display's words for where the sweep is now. Audio class, no allocation.
Display::Words wordsOf(const VornaSweep::Sweep::Now& now) noexcept
{
    using InlineDisplay::bitsOf;
    return {uint32_t(now.shape), bitsOf(now.travelLow), bitsOf(now.travelHigh),
            bitsOf(now.position), bitsOf(now.cycle)};
}

struct SweepPlugin
{
    SweepPlugin(VornaSweep::Sweep s, double sampleRate, const LV2_Feature* const* features) noexcept
        : sweep(s), display(sampleRate, features, wordsOf(sweep.now()))
    {
    }

    VornaSweep::Sweep sweep;
    float* out = nullptr;
    float* position = nullptr;
    Display display;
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
    return new (std::nothrow) SweepPlugin(
        VornaSweep::Sweep(sampleRate, urids, VornaSweep::sequenceCapacity(options, urids)),
        sampleRate, features);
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
    else if (port == portPosition)
        p->position = static_cast<float*>(data);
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
    const VornaSweep::Sweep::Now& now = p->sweep.now();
    if (p->position != nullptr)
        *p->position = now.position;
    p->display.afterBlock(wordsOf(now), frames);
}

// Instantiation class, no allocation.
void deactivate(LV2_Handle) {}

// Instantiation class, releases.
void cleanup(LV2_Handle instance)
{
    delete static_cast<SweepPlugin*>(instance);
}

// The inline display's render, on the host's GUI thread. Allocates when the
// size changes.
InlineDisplay::Surface* render(LV2_Handle instance, uint32_t w, uint32_t maxH)
{
    auto* const p = static_cast<SweepPlugin*>(instance);
    return p->display.render(
        w, maxH, 1.0 / 3.0, [](VornaDisplay::Canvas& canvas, const Display::Words& words) {
            using InlineDisplay::floatOf;
            VornaDisplay::SweepView view;
            view.shape =
                VornaSweep::Shape(words[0] < uint32_t(VornaSweep::shapeCount) ? words[0] : 0);
            view.travel = {floatOf(words[1]), floatOf(words[2])};
            view.position = floatOf(words[3]);
            view.cycle = floatOf(words[4]);
            VornaDisplay::drawSweep(canvas, view);
        });
}
const InlineDisplay::Interface inlineDisplay = {render};

// Discovery class, no allocation.
const void* extensionData(const char* uri)
{
    if (uri != nullptr && std::strcmp(uri, InlineDisplay::interfaceUri) == 0)
        return &inlineDisplay;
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
