// SPDX-FileCopyrightText: 2026 Oren Valdis
// SPDX-License-Identifier: ISC

// The LV2 binding: descriptor, instance set-up from the host's features and
// options, port connection, the run cycle and the options interface.
#include "lv2/Lv2Binding.hpp"
#include "lv2/Lv2Instance.hpp"

#include "dsp/simd/FloatingPointMode.hpp"
#include "framework/Diagnostics.hpp"
#include "plugin/PluginInfo.hpp"

#include "lv2/atom/atom.h"
#include "lv2/buf-size/buf-size.h"
#include "lv2/core/lv2.h"
#include "lv2/midi/midi.h"
#include "lv2/options/options.h"
#include "lv2/parameters/parameters.h"
#include "lv2/time/time.h"
#include "lv2/urid/urid.h"
#include "lv2/worker/worker.h"

#include <cmath>
#include <cstring>
#include <new>
#include <type_traits>

using Framework::designationBypass;
using Framework::hintOutput;

namespace {

// Mapped in this order; the options interface relies on the Float and Int positions.
const char* const uridTableUris[lv2UridCount] = {
    LV2_ATOM__Blank,
    LV2_ATOM__Object,
    LV2_ATOM__Double,
    LV2_ATOM__Float,
    LV2_ATOM__Int,
    LV2_ATOM__Long,
    LV2_ATOM__Sequence,
    LV2_ATOM__String,
    "urn:vorna:KeyValueState",
    LV2_MIDI__MidiEvent,
    LV2_TIME__Position,
    LV2_TIME__bar,
    LV2_TIME__barBeat,
    LV2_TIME__beatUnit,
    LV2_TIME__beatsPerBar,
    LV2_TIME__beatsPerMinute,
    "http://kxstudio.sf.net/ns/lv2ext/props#TimePositionTicksPerBeat",
    LV2_TIME__frame,
    LV2_TIME__speed,
};
static_assert(lv2UridAtomFloat == 3 && lv2UridAtomInt == 4, "positions of the atom types above");

// 2^-23: smaller moves of a control port are not real changes.
constexpr float changeThreshold = 1.1920929e-07f;

constexpr uint32_t defaultBufferSize = 2048;

// The host's enable port means 1 = on; the plugin's bypass means 1 = bypassed.
inline float throughEnablePort(const Framework::Parameter& parameter, float value) noexcept
{
    return parameter.designation == designationBypass ? 1.0f - value : value;
}

// Hosts may give a value without storage behind it or of another size than its type:
// such a value is not read, and counts as one of the wrong type.
inline bool holds(const LV2_Options_Option& option, LV2_URID type, uint32_t size) noexcept
{
    return option.type == type && option.value != nullptr && option.size == size;
}

// A C host may store any integer in an option's context, not only the four
// the enumeration names, and loading another as the enumeration is undefined:
// the field is read as the integer it holds.
inline bool appliesToTheInstance(const LV2_Options_Option& option) noexcept
{
    using Context = std::underlying_type_t<LV2_Options_Context>;
    Context context;
    static_assert(sizeof context == sizeof option.context, "the field's own bytes");
    std::memcpy(&context, &option.context, sizeof context);
    return context == static_cast<Context>(LV2_OPTIONS_INSTANCE);
}

// Instantiation class; allocates (the instance, the plugin, the per-parameter arrays).
LV2_Handle instantiate(const LV2_Descriptor*, double sampleRate, const char*,
                       const LV2_Feature* const* features)
{
    // The rate may be anything (NaN, 0, 1e300) in a host that unmasked
    // floating-point exceptions; the engine's set-up computes with it.
    const VornaSimd::ScopedFloatingPointMode<VornaSimd::Denormals::kept> noTraps;
    if (features == nullptr || features[0] == nullptr) {
        Framework::printError("Options feature missing, cannot continue!");
        return nullptr;
    }

    const LV2_Options_Option* options = nullptr;
    const LV2_URID_Map* uridMap = nullptr;
    bool haveOptions = false;
    const void* worker = nullptr; // recognised so that hosts may offer it; nothing is scheduled

    for (const LV2_Feature* const* it = features; *it != nullptr; ++it) {
        const LV2_Feature* const feature = *it;
        if (feature->URI == nullptr)
            continue;
        if (std::strcmp(feature->URI, LV2_OPTIONS__options) == 0) {
            options = static_cast<const LV2_Options_Option*>(feature->data);
            haveOptions = true;
        } else if (std::strcmp(feature->URI, LV2_URID__map) == 0)
            uridMap = static_cast<const LV2_URID_Map*>(feature->data);
        else if (std::strcmp(feature->URI, LV2_WORKER__schedule) == 0)
            worker = feature->data;
    }
    (void)worker;

    if (!haveOptions) {
        Framework::printError("Options feature missing, cannot continue!");
        return nullptr;
    }
    if (uridMap == nullptr || uridMap->map == nullptr) {
        Framework::printError("URID Map feature missing, cannot continue!");
        return nullptr;
    }

    Framework::nextBufferSize = 0;
    bool nominalInUse = false;

    // A host that offers the feature without a list is taken as giving no options.
    for (const LV2_Options_Option* option = options; option != nullptr && option->key != 0;
         ++option) {
        // Options about a port or another resource do not apply to the instance.
        if (!appliesToTheInstance(*option))
            continue;

        if (option->key == uridMap->map(uridMap->handle, LV2_BUF_SIZE__nominalBlockLength)) {
            if (holds(*option, uridMap->map(uridMap->handle, LV2_ATOM__Int), sizeof(int32_t))) {
                Framework::nextBufferSize =
                    static_cast<uint32_t>(*static_cast<const int32_t*>(option->value));
                nominalInUse = true;
            } else {
                Framework::printError("Host provides nominalBlockLength but has wrong value type");
            }
            break;
        }

        if (option->key == uridMap->map(uridMap->handle, LV2_BUF_SIZE__maxBlockLength)) {
            // A later nominal length still wins, so the walk goes on.
            if (holds(*option, uridMap->map(uridMap->handle, LV2_ATOM__Int), sizeof(int32_t)))
                Framework::nextBufferSize =
                    static_cast<uint32_t>(*static_cast<const int32_t*>(option->value));
            else
                Framework::printError("Host provides maxBlockLength but has wrong value type");
        }
    }

    if (Framework::nextBufferSize == 0) {
        Framework::printError("Host does not provide nominalBlockLength or maxBlockLength options");
        Framework::nextBufferSize = defaultBufferSize;
    }

    Framework::nextSampleRate = sampleRate;

    // Out of memory must not throw into a C host: release what was built and fail.
    Lv2Instance* instance = nullptr;
    try {
        instance = new Lv2Instance(nominalInUse, uridMap);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    return instance;
}

// Audio class; allocates nothing.
void connectPort(LV2_Handle handle, uint32_t port, void* location)
{
    Lv2Instance* const self = static_cast<Lv2Instance*>(handle);

    if (port < Lv2Ports::firstAudioOutput) {
        self->fAudioInputs[port - Lv2Ports::firstAudioInput] = static_cast<const float*>(location);
        return;
    }
    if (port < Lv2Ports::firstControl) {
        self->fAudioOutputs[port - Lv2Ports::firstAudioOutput] = static_cast<float*>(location);
        return;
    }
    if (port - Lv2Ports::firstControl < self->fParameterCount)
        self->fControlPorts[port - Lv2Ports::firstControl] = static_cast<float*>(location);
}

// Instantiation class; allocates nothing here (the plugin's activate may).
void activate(LV2_Handle handle)
{
    static_cast<Lv2Instance*>(handle)->fAdapter.activate();
}

// Audio class; allocates nothing.
void run(LV2_Handle handle, uint32_t sampleCount)
{
    // A host may have unmasked floating-point exceptions, and the first of its
    // values is compared a few lines below: masked from here to the end.
    const VornaSimd::ScopedFloatingPointMode<VornaSimd::Denormals::kept> noTraps;
    Lv2Instance* const self = static_cast<Lv2Instance*>(handle);
    Framework::PluginAdapter& adapter = self->fAdapter;

    // The parameters' descriptions are fixed once the plugin is built; reading
    // them in place spares two checked calls per parameter and block. There are
    // parameters only when the adapter has its data.
    const uint32_t count = self->fParameterCount;
    const Framework::Parameter* const parameters =
        count != 0 ? adapter.getData()->parameters : nullptr;
    const bool seen = self->fSeen;
    for (uint32_t i = 0; i < count; ++i) {
        const float* const port = self->fControlPorts[i];
        if (port == nullptr)
            continue;
        // A port that holds what it held at the last look gives what it gave
        // then: nothing, since fLastValues has changed since only here. Most
        // blocks change no control, and this spares their comparisons.
        uint32_t bits;
        std::memcpy(&bits, port, sizeof bits);
        if (bits == self->fSeenBits[i] && seen)
            continue;
        self->fSeenBits[i] = bits;
        if ((parameters[i].hints & hintOutput) != 0)
            continue;

        const float value = throughEnablePort(parameters[i], *port);
        // A NaN difference fails the comparison and counts as no change.
        if (std::fabs(self->fLastValues[i] - value) >= changeThreshold) {
            self->fLastValues[i] = value;
            adapter.setParameterValue(i, value);
        }
    }

    self->fSeen = true;

    if (sampleCount != 0)
        adapter.run(self->fAudioInputs, self->fAudioOutputs, sampleCount);

    for (uint32_t i = 0; i < count; ++i) {
        if ((parameters[i].hints & hintOutput) == 0)
            continue;

        const float value = adapter.getParameterValue(i);
        self->fLastValues[i] = value;
        if (float* const port = self->fControlPorts[i])
            *port = throughEnablePort(parameters[i], value);
    }
}

// Instantiation class; allocates nothing here (the plugin's deactivate may).
void deactivate(LV2_Handle handle)
{
    static_cast<Lv2Instance*>(handle)->fAdapter.deactivate();
}

// Instantiation class; frees, never allocates. An active plugin is not deactivated.
void cleanup(LV2_Handle handle)
{
    delete static_cast<Lv2Instance*>(handle);
}

// Instantiation class; allocates nothing. The host gets nothing back.
uint32_t optionsGet(LV2_Handle, LV2_Options_Option*)
{
    return LV2_OPTIONS_ERR_UNKNOWN;
}

// Instantiation class; allocates nothing itself (the host's map may).
uint32_t optionsSet(LV2_Handle handle, const LV2_Options_Option* options)
{
    // A new rate is checked and set up with, as in instantiate.
    const VornaSimd::ScopedFloatingPointMode<VornaSimd::Denormals::kept> noTraps;
    Lv2Instance* const self = static_cast<Lv2Instance*>(handle);
    const LV2_URID_Map* const map = self->fHostMap;
    const LV2_URID atomInt = self->fUridTable[lv2UridAtomInt];
    const LV2_URID atomFloat = self->fUridTable[lv2UridAtomFloat];

    for (const LV2_Options_Option* option = options; option != nullptr && option->key != 0;
         ++option) {
        if (!appliesToTheInstance(*option))
            continue;

        if (option->key == map->map(map->handle, LV2_BUF_SIZE__nominalBlockLength)) {
            if (holds(*option, atomInt, sizeof(int32_t)))
                self->fAdapter.setBufferSize(
                    static_cast<uint32_t>(*static_cast<const int32_t*>(option->value)));
            else
                Framework::printError("Host changed nominalBlockLength but with wrong value type");
            continue;
        }

        // Once the host gave a nominal length, maximum lengths do not replace it.
        if (option->key == map->map(map->handle, LV2_BUF_SIZE__maxBlockLength) &&
            !self->fNominalInUse) {
            if (holds(*option, atomInt, sizeof(int32_t)))
                self->fAdapter.setBufferSize(
                    static_cast<uint32_t>(*static_cast<const int32_t*>(option->value)));
            else
                Framework::printError("Host changed maxBlockLength but with wrong value type");
            continue;
        }

        if (option->key == map->map(map->handle, LV2_PARAMETERS__sampleRate)) {
            if (holds(*option, atomFloat, sizeof(float)))
                self->fAdapter.setSampleRate(
                    static_cast<double>(*static_cast<const float*>(option->value)));
            else
                Framework::printError("Host changed sampleRate but with wrong value type");
        }
    }

    return LV2_OPTIONS_SUCCESS;
}

const LV2_Options_Interface optionsInterface = {optionsGet, optionsSet};

// Discovery class; allocates nothing, depends on no instance.
const void* extensionData(const char* uri)
{
    if (uri != nullptr && std::strcmp(uri, LV2_OPTIONS__interface) == 0)
        return &optionsInterface;
    return nullptr;
}

const LV2_Descriptor descriptor = {
    PluginInfo::uri, instantiate, connectPort, activate, run, deactivate, cleanup, extensionData,
};

} // namespace

// Instantiation class; allocates (the plugin and both arrays). May throw
// std::bad_alloc, which instantiate turns into a null handle.
Lv2Instance::Lv2Instance(bool nominalInUse, const LV2_URID_Map* hostMap)
    : fAdapter(this, nullptr), fParameterCount(fAdapter.getParameterCount()),
      fNominalInUse(nominalInUse), fAudioInputs{}, fAudioOutputs{}, fControlPorts(nullptr),
      fLastValues(nullptr), fSeenBits(nullptr), fSeen(false), fUridTable{}, fHostMap(hostMap)
{
    for (uint32_t i = 0; i < lv2UridCount; ++i)
        fUridTable[i] = hostMap->map(hostMap->handle, uridTableUris[i]);

    const uint32_t count = fParameterCount;
    if (count == 0)
        return;

    // Ours to free if a later allocation fails: the destructor does not run then.
    fControlPorts = new float*[count];
    try {
        fLastValues = new float[count];
        fSeenBits = new uint32_t[count];
    } catch (...) {
        delete[] fControlPorts;
        delete[] fLastValues;
        throw;
    }

    for (uint32_t i = 0; i < count; ++i) {
        fControlPorts[i] = nullptr;
        fLastValues[i] = fAdapter.getParameterValue(i);
        fSeenBits[i] = 0;
    }
}

Lv2Instance::~Lv2Instance()
{
    delete[] fControlPorts;
    delete[] fLastValues;
    delete[] fSeenBits;
}

const LV2_Descriptor& Lv2Binding::phaserDescriptor() noexcept
{
    return descriptor;
}

void Lv2Binding::runWithAudio(LV2_Handle phaser, const float* const inputs[3],
                              float* const outputs[2], uint32_t frames) noexcept
{
    Lv2Instance* const self = static_cast<Lv2Instance*>(phaser);
    static_assert(Lv2Ports::audioInputCount == 3 && Lv2Ports::audioOutputCount == 2,
                  "the phaser's stereo input, sweep input and stereo output");
    for (uint32_t i = 0; i < Lv2Ports::audioInputCount; ++i)
        self->fAudioInputs[i] = inputs[i];
    for (uint32_t i = 0; i < Lv2Ports::audioOutputCount; ++i)
        self->fAudioOutputs[i] = outputs[i];
    run(phaser, frames);
}
