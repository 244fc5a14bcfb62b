// SPDX-FileCopyrightText: 2026 Oren Valdis
// SPDX-License-Identifier: ISC

// Vorna phaser: Vorna phaser stereo ext with Vorna sweep inside, one plugin that
// sweeps by itself, locked to the host's tempo or free-running. It is made of
// the two as they are: the sweep (sweep/Sweep.hpp) writes its positions into a
// buffer of the instance, and the phaser runs through its own LV2 binding
// (lv2/Lv2Binding.hpp) with that buffer on its third input, the calls a host
// makes to the two plugins chained. So the output is, bit for bit, the ext
// phaser's when Vorna sweep with the same settings and transport feeds it.
//
// The phaser's framework serves plugins whose ports are audio and controls
// alone; this plugin has an atom input, so it is written against the LV2 C API,
// as Vorna sweep is, and holds the phaser's instance as a host would.
//
// It draws Ardour's inline display: the response with the notches where the
// left channel's sweep has them at the end of the block.

#include "dsp/VornaPhaserDsp.hpp"
#include "lv2/InlineDisplay.hpp"
#include "lv2/Lv2Binding.hpp"
#include "lv2/Lv2Ports.hpp"
#include "sweep/Sweep.hpp"

#include "lv2/atom/atom.h"
#include "lv2/buf-size/buf-size.h"
#include "lv2/core/lv2.h"
#include "lv2/options/options.h"
#include "lv2/urid/urid.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>

namespace {

constexpr char pluginUri[] = "http://vorna-audio.org/lv2/vorna-phaser";

// One enum for connect_port and the Turtle's lv2:index values. The phaser's
// controls keep the ext phaser's indices, the sweep's follow.
enum Port : uint32_t
{
    portInL = 0,
    portInR = 1,
    portTime = 2, // atom:Sequence input, time:Position
    portOutL = 3,
    portOutR = 4,
    portFirstPhaserControl = 5, // lv2_enabled, color ... stereo_phase: the ext phaser's 5 to 10
    portShape = 11, // the sweep's controls, 11 to 17: shape sync beats rate phase centre depth
    portPosition = portShape + VornaSweep::controlCount, // control output, 18: the
                                                         // sweep position the left channel reads
    portCount
};
static_assert(portPosition == 18, "hosts and saved sessions rely on the indices");
constexpr uint32_t phaserControlCount = portShape - portFirstPhaserControl;
static_assert(Lv2Ports::firstControl == portFirstPhaserControl,
              "the phaser's controls keep their indices");
static_assert(Lv2Ports::audioInputCount == 3 && Lv2Ports::audioOutputCount == 2,
              "the phaser's stereo input, sweep input and stereo output");

// The sweep's buffer holds a host's usual block whole; a longer block runs in
// pieces, which give the same samples.
constexpr uint32_t defaultBufferFrames = 4096;
constexpr uint32_t maxBufferFrames = 16384;

// The inline display's words: the six phaser controls as the ports hold
// them, then the left channel's sweep position.
using Display = InlineDisplay::Display<phaserControlCount + 1>;

// The engine's default of control i; the first port is Enabled, on where the
// engine's bypass is off. Any class, no allocation.
float defaultOf(uint32_t i) noexcept
{
    const float def = VornaPhaserDsp::parameterRange(i)->def;
    return i == 0 ? 1.0f - def : def;
}

// Those words from the controls' ports (an unconnected one, or all with null,
// as its default). Audio class, no allocation: bits copied.
Display::Words wordsOf(const float* const* controls, float position) noexcept
{
    Display::Words words;
    for (uint32_t i = 0; i < phaserControlCount; ++i)
        words[i] = InlineDisplay::bitsOf(
            controls != nullptr && controls[i] != nullptr ? *controls[i] : defaultOf(i));
    words[phaserControlCount] = InlineDisplay::bitsOf(position);
    return words;
}

struct VornaPhaser
{
    VornaPhaser(VornaSweep::Sweep s, float* b, uint32_t frames, LV2_Handle p, double rate,
                const LV2_Feature* const* features) noexcept
        : sweep(s), buffer(b), bufferFrames(frames), phaser(p), sampleRate(rate),
          display(rate, features, wordsOf(nullptr, 0.0f))
    {
    }

    VornaSweep::Sweep sweep;
    float* const buffer; // bufferFrames sweep positions
    const uint32_t bufferFrames;
    const LV2_Handle phaser; // the ext phaser's instance, through its binding

    const float* inL = nullptr;
    const float* inR = nullptr;
    float* outL = nullptr;
    float* outR = nullptr;
    float* position = nullptr;
    const float* phaserControls[phaserControlCount] = {};

    const double sampleRate;
    Display display;
};

const LV2_Descriptor& phaser()
{
    return Lv2Binding::phaserDescriptor();
}

// The larger of the host's nominal and maximum block lengths, when it gives them.
uint32_t blockLength(const LV2_Options_Option* options, const LV2_URID_Map& map) noexcept
{
    const LV2_URID atomInt = map.map(map.handle, LV2_ATOM__Int);
    const LV2_URID nominal = map.map(map.handle, LV2_BUF_SIZE__nominalBlockLength);
    const LV2_URID maximum = map.map(map.handle, LV2_BUF_SIZE__maxBlockLength);
    uint32_t frames = 0;
    for (const LV2_Options_Option* o = options; o != nullptr && o->key != 0; ++o) {
        if ((o->key != nominal && o->key != maximum) || o->context != LV2_OPTIONS_INSTANCE ||
            o->value == nullptr || o->size != sizeof(int32_t) || o->type != atomInt)
            continue;
        int32_t value;
        std::memcpy(&value, o->value, sizeof value);
        if (value > 0 && uint32_t(value) > frames)
            frames = uint32_t(value);
    }
    return frames;
}

// Instantiation class, allocates.
LV2_Handle instantiate(const LV2_Descriptor*, double sampleRate, const char* bundlePath,
                       const LV2_Feature* const* features)
{
    const LV2_URID_Map* map;
    const LV2_Options_Option* options;
    VornaSweep::Urids urids;
    if (!VornaSweep::takeHost(sampleRate, features, urids, map, options))
        return nullptr;

    uint32_t frames = blockLength(options, *map);
    frames = frames == 0                ? defaultBufferFrames
             : frames > maxBufferFrames ? maxBufferFrames
                                        : frames;
    float* const buffer = new (std::nothrow) float[frames];
    if (buffer == nullptr)
        return nullptr;
    // The phaser takes the host's features as they are, and says what it misses.
    const LV2_Handle inner = phaser().instantiate(&phaser(), sampleRate, bundlePath, features);
    if (inner == nullptr) {
        delete[] buffer;
        return nullptr;
    }
    auto* const self = new (std::nothrow) VornaPhaser(
        VornaSweep::Sweep(sampleRate, urids, VornaSweep::sequenceCapacity(options, urids)), buffer,
        frames, inner, sampleRate, features);
    if (self == nullptr) {
        phaser().cleanup(inner);
        delete[] buffer;
    }
    return self;
}

// Audio class, no allocation. Apart from connectPort, which then needs no stack
// frame for the audio ports that hosts connect at every block.
[[gnu::noinline]] void connectPhaserControl(VornaPhaser& self, uint32_t port, void* data)
{
    self.phaserControls[port - portFirstPhaserControl] = static_cast<const float*>(data);
    phaser().connect_port(self.phaser, port, data);
}

// Audio class, no allocation.
void connectPort(LV2_Handle instance, uint32_t port, void* data)
{
    auto* const self = static_cast<VornaPhaser*>(instance);
    VornaSweep::SweepInputs& in = self->sweep.inputs;
    const auto* const control = static_cast<const float*>(data);
    if (port >= portFirstPhaserControl && port < portFirstPhaserControl + phaserControlCount)
        return connectPhaserControl(*self, port, data);
    switch (port) {
    case portInL:
        self->inL = control;
        break;
    case portInR:
        self->inR = control;
        break;
    case portTime:
        in.time = data;
        break;
    case portOutL:
        self->outL = static_cast<float*>(data);
        break;
    case portOutR:
        self->outR = static_cast<float*>(data);
        break;
    case portPosition:
        self->position = static_cast<float*>(data);
        break;
    default:
        in.connectControl(port - portShape, control);
        break;
    }
}

// Instantiation class, no allocation.
void activate(LV2_Handle instance)
{
    auto* const self = static_cast<VornaPhaser*>(instance);
    self->sweep.activate();
    phaser().activate(self->phaser);
}

// Audio class, no allocation: frames [from, from + count) of the host's block,
// their sweep positions in the buffer, through the phaser.
void runPhaser(void* instance, uint32_t from, uint32_t count)
{
    auto* const self = static_cast<VornaPhaser*>(instance);
    const auto at = [from](auto* samples) { return samples != nullptr ? samples + from : nullptr; };
    // As connect_port to the five audio ports and run would, without five calls.
    const float* const inputs[3] = {at(self->inL), at(self->inR), self->buffer};
    float* const outputs[2] = {at(self->outL), at(self->outR)};
    Lv2Binding::runWithAudio(self->phaser, inputs, outputs, count);
    if (self->position != nullptr)
        *self->position = self->buffer[count - 1];
}

// Audio class, no allocation: the controls' bits as they are (render makes
// sense of them), an unconnected one as its default.
void publishDisplay(VornaPhaser& self, uint32_t frames)
{
    self.display.afterBlock(wordsOf(self.phaserControls, self.sweep.now().position), frames);
}

// Audio class, no allocation.
void run(LV2_Handle instance, uint32_t frames)
{
    auto* const self = static_cast<VornaPhaser*>(instance);
    if (frames == 0) {
        // Neither plugin renders, but both take what the block says: the
        // transport, and the phaser's controls.
        self->sweep.run(0, nullptr);
        phaser().run(self->phaser, 0);
        publishDisplay(*self, 0);
        return;
    }
    self->sweep.run(frames, self->buffer, self->bufferFrames, runPhaser, self);
    publishDisplay(*self, frames);
}

// Instantiation class, no allocation.
void deactivate(LV2_Handle instance)
{
    phaser().deactivate(static_cast<VornaPhaser*>(instance)->phaser);
}

// Instantiation class, releases.
void cleanup(LV2_Handle instance)
{
    auto* const self = static_cast<VornaPhaser*>(instance);
    phaser().cleanup(self->phaser);
    delete[] self->buffer;
    delete self;
}

// The phaser's options interface, on its instance: a host that changes the
// block length or the sample rate tells the phaser as it would tell the ext one.
// Instantiation class, no allocation itself.
uint32_t optionsGet(LV2_Handle instance, LV2_Options_Option* options)
{
    const auto* const inner =
        static_cast<const LV2_Options_Interface*>(phaser().extension_data(LV2_OPTIONS__interface));
    return inner->get(static_cast<VornaPhaser*>(instance)->phaser, options);
}
uint32_t optionsSet(LV2_Handle instance, const LV2_Options_Option* options)
{
    const auto* const inner =
        static_cast<const LV2_Options_Interface*>(phaser().extension_data(LV2_OPTIONS__interface));
    return inner->set(static_cast<VornaPhaser*>(instance)->phaser, options);
}
const LV2_Options_Interface optionsInterface = {optionsGet, optionsSet};

// The inline display's render, on the host's GUI thread. Allocates when the
// size changes.
InlineDisplay::Surface* render(LV2_Handle instance, uint32_t w, uint32_t maxH)
{
    auto* const self = static_cast<VornaPhaser*>(instance);
    const double rate = self->sampleRate;
    return self->display.render(
        w, maxH, 9.0 / 16.0, [rate](VornaDisplay::Canvas& canvas, const Display::Words& words) {
            using InlineDisplay::floatOf;
            VornaDisplay::PhaserView view;
            // The host's switch is Enabled: on at 1.
            const float enabled = floatOf(words[0]);
            view.settings.bypass = std::isfinite(enabled) && enabled < 0.5f ? 1.0f : 0.0f;
            view.settings.color = floatOf(words[1]);
            view.settings.feedbackDepth = floatOf(words[2]);
            view.settings.feedbackHpfCutoff = floatOf(words[3]);
            view.settings.mix = floatOf(words[4]);
            view.settings.stereoPhase = floatOf(words[5]);
            view.position = floatOf(words[phaserControlCount]);
            view.sampleRate = rate;
            VornaDisplay::drawPhaser(canvas, view);
        });
}
const InlineDisplay::Interface inlineDisplay = {render};

// Discovery class, no allocation.
const void* extensionData(const char* uri)
{
    if (uri != nullptr && std::strcmp(uri, LV2_OPTIONS__interface) == 0)
        return &optionsInterface;
    if (uri != nullptr && std::strcmp(uri, InlineDisplay::interfaceUri) == 0)
        return &inlineDisplay;
    return nullptr;
}

const LV2_Descriptor descriptor = {pluginUri, instantiate, connectPort, activate,
                                   run,       deactivate,  cleanup,     extensionData};

} // namespace

// Discovery class, no allocation.
LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index)
{
    return index == 0 ? &descriptor : nullptr;
}
