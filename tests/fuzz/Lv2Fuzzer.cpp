// SPDX-FileCopyrightText: 2026 Oren Valdis
// SPDX-License-Identifier: ISC

// Drives the module the way a careless or hostile LV2 host could: every byte of
// the input picks the next host call or one of its arguments. Only the public LV2
// surface is used (lv2_descriptor, the descriptor's operations, the options
// interface). An audio port that was never connected gets a buffer large enough
// for the block before run; one that the input connected to null stays null.
//
// Besides the sanitizers, one property of the sound is checked: while the host
// keeps to what the plugin declares (controls in range, finite audio, a rate
// from 8 kHz to 192 kHz), every output sample is finite and bounded.
//
// Input layout (every read past the end yields zeros, so any input is valid):
//   rate kind, feature set, options set, then a list of operations (opcode byte
//   followed by its arguments); see decodeInstantiate and step below.

#include "tests/support/PhaserPorts.hpp"
#include "tests/support/Signals.hpp"
#include "tests/support/UridMap.hpp"

#include "lv2/atom/atom.h"
#include "lv2/buf-size/buf-size.h"
#include "lv2/core/lv2.h"
#include "lv2/options/options.h"
#include "lv2/parameters/parameters.h"
#include "lv2/urid/urid.h"
#include "lv2/worker/worker.h"

#if __has_include(<valgrind/memcheck.h>)
#include <valgrind/memcheck.h>
#endif
#ifndef VALGRIND_CHECK_MEM_IS_DEFINED
#define VALGRIND_CHECK_MEM_IS_DEFINED(addr, len) ((void)(addr), (void)(len))
#endif

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>

namespace {

constexpr uint32_t maxFrames = 8192;
constexpr uint32_t audioBufferCount = 6;
constexpr uint32_t controlCellCount = 8;
constexpr uint32_t portCount = 11;
constexpr uint32_t slotCount = 2;
constexpr uint32_t maxOptions = 8;

// While the host keeps to what is declared, an output sample is at most the
// phaser's part, which the engine holds to +-4096 whatever the sweep does, plus
// the dry part, which is at most the largest input magnitude seen (or 1,
// whichever is larger); twice that leaves room for rounding.
constexpr float maxWetOutput = 4096.0f;

constexpr double minCheckedRate = 8000.0;
constexpr double maxCheckedRate = 192000.0;
// Inputs beyond this are no audio; the chain's own arithmetic may overflow on them.
constexpr float maxCheckedInput = 1.8446744e19f; // 2^64

class Reader
{
public:
    Reader(const uint8_t* data, size_t size) : fData(data), fSize(size) {}

    bool empty() const { return fPos >= fSize; }

    uint8_t byte() { return fPos < fSize ? fData[fPos++] : 0; }

    uint32_t u32()
    {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v |= uint32_t(byte()) << (8 * i);
        return v;
    }

    float rawFloat()
    {
        const uint32_t bits = u32();
        float f;
        std::memcpy(&f, &bits, sizeof f);
        return f;
    }

    double rawDouble()
    {
        uint64_t bits = u32();
        bits |= uint64_t(u32()) << 32;
        double d;
        std::memcpy(&d, &bits, sizeof d);
        return d;
    }

    // A value from the kinds that break arithmetic, or raw bits.
    float floatValue()
    {
        static const float kinds[] = {
            0.0f,
            -0.0f,
            1.0f,
            -1.0f,
            0.5f,
            0.49999997f,
            0.50000006f,
            2.0f,
            99.0f,
            100.0f,
            150.0f,
            500.0f,
            5000.0f,
            10.0f,
            180.0f,
            -180.0f,
            360.0f,
            -1e6f,
            1e6f,
            1e30f,
            -1e30f,
            std::numeric_limits<float>::max(),
            -std::numeric_limits<float>::max(),
            std::numeric_limits<float>::min(),
            std::numeric_limits<float>::denorm_min(),
            -std::numeric_limits<float>::denorm_min(),
            1e-39f,
            std::numeric_limits<float>::infinity(),
            -std::numeric_limits<float>::infinity(),
            std::numeric_limits<float>::quiet_NaN(),
            -std::numeric_limits<float>::quiet_NaN(),
            0.99999994f,
            16777216.5f,
            -0.25f,
            1.1920929e-07f,
        };
        constexpr unsigned kindCount = sizeof kinds / sizeof kinds[0];
        const uint8_t k = byte();
        if (k < kindCount)
            return kinds[k];
        if (k < 200)
            return float(int8_t(byte())) / 16.0f;
        return rawFloat();
    }

private:
    const uint8_t* fData;
    size_t fSize;
    size_t fPos = 0;
};

// The kit's URID map, whose answers the input can make unhelpful: 0 for
// everything, or one id for every URI (so that option keys and value types collide).
using UridMap = Support::UridMap;

const char* const optionKeyUris[] = {
    LV2_BUF_SIZE__nominalBlockLength, LV2_BUF_SIZE__maxBlockLength, LV2_PARAMETERS__sampleRate,
    LV2_BUF_SIZE__minBlockLength,     LV2_BUF_SIZE__sequenceSize,   LV2_ATOM__Int,
};
const char* const optionTypeUris[] = {
    LV2_ATOM__Int, LV2_ATOM__Float, LV2_ATOM__Double, LV2_ATOM__Long, LV2_ATOM__String,
};

struct OptionArray
{
    LV2_Options_Option entries[maxOptions + 1];
    // Each value in a heap block of exactly its stated size (0 to 8 bytes, whatever
    // the type claims), so that a read past it is caught.
    std::unique_ptr<uint8_t[]> values[maxOptions];
    union Value {
        int32_t i;
        float f;
        double d;
        int64_t l;
        uint8_t bytes[8];
    };

    void decode(Reader& in, UridMap& map)
    {
        const uint32_t n = in.byte() % (maxOptions + 1);
        for (uint32_t i = 0; i < n; ++i) {
            LV2_Options_Option& o = entries[i];
            const uint8_t keyKind = in.byte();
            // A C host may store any integer there, not only the four names.
            const uint8_t contextByte = in.byte();
            const uint32_t context = contextByte < 252 ? contextByte % 4u : contextByte;
            static_assert(sizeof o.context == sizeof context, "an enumeration of int size");
            std::memcpy(&o.context, &context, sizeof context);
            o.subject = in.byte();
            o.key = keyKind < 240 ? map.urid(optionKeyUris[keyKind % 6]) : in.u32();
            const uint8_t typeKind = in.byte();
            o.type = typeKind < 240 ? map.urid(optionTypeUris[typeKind % 5]) : in.u32();
            Value v;
            std::memset(&v, 0, sizeof v);
            switch (in.byte() % 6) {
            case 0:
                v.i = int32_t(in.u32());
                break;
            case 1:
                v.i = int32_t(in.byte() % 8) * 256 - 256;
                break; // 0, -256, 256 ...
            case 2:
                v.i = int32_t(in.byte());
                break; // 0, 1 and small
            case 3:
                v.f = in.floatValue();
                break;
            case 4:
                v.d = in.rawDouble();
                break;
            default:
                v.l = int64_t(in.u32()) << 31;
                break;
            }
            // Low bits: the size; the top bit: no value at all.
            const uint8_t shape = in.byte();
            o.size = (shape & 0x7f) % 9;
            values[i].reset(new uint8_t[o.size]);
            std::memcpy(values[i].get(), v.bytes, o.size);
            o.value = (shape & 0x80) != 0 ? nullptr : values[i].get();
            // A key of 0 ends the array early; that is the host's right.
        }
        std::memset(&entries[n], 0, sizeof entries[n]);
    }
};

constexpr int neverConnected = -1;
constexpr int connectedToNull = -2;

struct Slot
{
    LV2_Handle handle = nullptr;
    bool live = false;
    // Which audio buffer each audio port points to, or one of the two kinds of none.
    int audio[5] = {neverConnected, neverConnected, neverConnected, neverConnected, neverConnected};
    const float* controls[6] = {}; // what each control port reads, null if nothing
    // The output check holds only while the host has kept to what is declared.
    bool checked = false;
    float inputPeak = 1.0f;
};

struct World
{
    const LV2_Descriptor* desc = nullptr;
    const LV2_Options_Interface* options = nullptr;
    UridMap map;
    LV2_URID_Map mapFeature{&map, &UridMap::mapFunction};
    LV2_URID_Map mapWithoutFunction{&map, nullptr};
    OptionArray instOptions;
    OptionArray runtimeOptions;
    LV2_Worker_Schedule worker{nullptr, nullptr};
    LV2_Feature features[8];
    const LV2_Feature* featurePtrs[9];
    float audio[audioBufferCount][maxFrames];
    float cells[controlCellCount];
    Slot slots[slotCount];
};

double decodeRate(Reader& in)
{
    static const double rates[] = {
        48000.0,
        44100.0,
        0.0,
        -1.0,
        -48000.0,
        std::numeric_limits<double>::quiet_NaN(),
        std::numeric_limits<double>::infinity(),
        -std::numeric_limits<double>::infinity(),
        1.0,
        0.5,
        8000.0,
        11025.0,
        16000.0,
        96000.0,
        192000.0,
        250000.0,
        44100.9,
        1e300,
        std::numeric_limits<double>::max(),
        std::numeric_limits<double>::denorm_min(),
        2147483648.0,
        -2147483649.0,
    };
    constexpr unsigned count = sizeof rates / sizeof rates[0];
    const uint8_t k = in.byte();
    return k < count ? rates[k] : (k < 250 ? double(k) * 997.0 : in.rawDouble());
}

// Feature array: each of up to 8 entries is options, map, worker, or a stranger.
const LV2_Feature* const* decodeFeatures(Reader& in, World& w)
{
    const uint8_t layout = in.byte();
    if (layout == 255)
        return nullptr; // no array at all
    const uint32_t n = layout % 9;
    static const char* const strangers[] = {LV2_URID__unmap, LV2_CORE__isLive,
                                            LV2_OPTIONS__options "x", "", LV2_URID__map "/"};
    constexpr unsigned strangerCount = sizeof strangers / sizeof strangers[0];
    for (uint32_t i = 0; i < n; ++i) {
        LV2_Feature& f = w.features[i];
        switch (in.byte() % 4) {
        case 0:
            f = {LV2_OPTIONS__options, w.instOptions.entries};
            break;
        case 1:
            f = {LV2_URID__map, &w.mapFeature};
            break;
        case 2:
            f = {LV2_WORKER__schedule, &w.worker};
            break;
        default: {
            const uint8_t k = in.byte() % (strangerCount + 3);
            if (k < strangerCount)
                f = {strangers[k], nullptr};
            else if (k == strangerCount)
                f = {LV2_OPTIONS__options, nullptr}; // the feature without its list
            else if (k == strangerCount + 1)
                f = {nullptr, &w.mapFeature}; // no URI
            else
                f = {LV2_URID__map, &w.mapWithoutFunction};
            break;
        }
        }
        w.featurePtrs[i] = &f;
    }
    w.featurePtrs[n] = nullptr;
    return w.featurePtrs;
}

void instantiate(Reader& in, World& w, Slot& s)
{
    const auto mode = UridMap::Mode(in.byte() % UridMap::modeCount);
    w.map.setMode(mode, 1 + in.byte() % 4);
    const double rate = decodeRate(in);
    const LV2_Feature* const* features = decodeFeatures(in, w);
    w.instOptions.decode(in, w.map);
    s = Slot();
    s.handle = w.desc->instantiate(w.desc, rate, "/nonexistent/", features);
    s.live = s.handle != nullptr;
    s.checked = rate >= minCheckedRate && rate <= maxCheckedRate;
}

void fillAudio(Reader& in, float* buf)
{
    const uint8_t pattern = in.byte();
    const float v = in.floatValue();
    Signals::Prng prng{in.u32() | 1};
    switch (pattern % 8) {
    case 0:
        std::memset(buf, 0, maxFrames * sizeof(float));
        break;
    case 1:
        for (uint32_t i = 0; i < maxFrames; ++i)
            buf[i] = v;
        break;
    case 2: // noise
        for (uint32_t i = 0; i < maxFrames; ++i) {
            buf[i] = prng.bipolar();
        }
        break;
    case 3: // ramp, the usual sweep; the slope may be anything, wrapping included
        for (uint32_t i = 0; i < maxFrames; ++i)
            buf[i] = v * float(i);
        break;
    case 4: { // one value sprinkled into whatever is there
        const uint32_t first = in.byte();
        const uint32_t stride = 1 + in.byte() * 8u;
        for (uint32_t i = first; i < maxFrames; i += stride)
            buf[i] = v;
        break;
    }
    case 5: // raw bits: every NaN payload, every denormal
        for (uint32_t i = 0; i < maxFrames; ++i) {
            const uint32_t bits = prng.next();
            std::memcpy(&buf[i], &bits, sizeof(float));
        }
        break;
    case 6: // sine-like bipolar LFO
        for (uint32_t i = 0; i < maxFrames; ++i)
            buf[i] = std::sin(float(i) * 0.001f) * v;
        break;
    default:
        buf[in.byte() % maxFrames] = v;
        break;
    }
}

uint32_t decodeFrames(Reader& in)
{
    static const uint32_t sizes[] = {0, 1, 2, 7, 31, 32, 33, 64, 255, 256, 1024, 4096, maxFrames};
    const uint8_t k = in.byte();
    return k < 13 ? sizes[k] : (in.u32() % (maxFrames + 1));
}

void ensureAudioConnected(World& w, Slot& s)
{
    for (uint32_t p = 0; p < 5; ++p)
        if (s.audio[p] == neverConnected) {
            s.audio[p] = int(p);
            w.desc->connect_port(s.handle, p, w.audio[p]);
        }
}

void connect(Reader& in, World& w, Slot& s)
{
    const uint8_t pk = in.byte();
    const uint32_t port = pk < 200 ? pk % (portCount + 2) : in.u32();
    const uint8_t target = in.byte();
    if (port < 5) {
        // Audio ports: any audio buffer (shared ones included) or null.
        if (target % 8 == 7) {
            s.audio[port] = connectedToNull;
            w.desc->connect_port(s.handle, port, nullptr);
        } else {
            s.audio[port] = int(target % audioBufferCount);
            w.desc->connect_port(s.handle, port, w.audio[s.audio[port]]);
        }
        return;
    }
    void* where;
    switch (target % 4) {
    case 0:
        where = nullptr;
        break;
    case 1: {
        const uint32_t buffer = in.byte() % audioBufferCount;
        where = &w.audio[buffer][in.byte()];
        break;
    }
    default:
        where = &w.cells[in.byte() % controlCellCount];
        break;
    }
    w.desc->connect_port(s.handle, port, where);
    if (port >= 5 && port < portCount)
        s.controls[port - 5] = static_cast<const float*>(where);
}

// A new rate outside the checked ones ends the output check for the instance.
void noteRates(World& w, Slot& s, const LV2_Options_Option* list)
{
    const LV2_URID sampleRate = w.map.urid(LV2_PARAMETERS__sampleRate);
    for (const LV2_Options_Option* o = list; o != nullptr && o->key != 0; ++o) {
        if (o->key != sampleRate)
            continue;
        float rate = 0.0f;
        if (o->value != nullptr && o->size >= sizeof rate)
            std::memcpy(&rate, o->value, sizeof rate);
        if (!(rate >= minCheckedRate && rate <= maxCheckedRate))
            s.checked = false;
    }
}

void optionsCall(Reader& in, World& w, Slot& s)
{
    if (w.options == nullptr)
        return;
    w.runtimeOptions.decode(in, w.map);
    const uint8_t how = in.byte();
    LV2_Options_Option* const list = (how & 2) ? nullptr : w.runtimeOptions.entries;
    if (how & 1) {
        w.options->get(s.handle, list);
    } else {
        noteRates(w, s, list);
        w.options->set(s.handle, list);
    }
}

float peak(const float* buffer, uint32_t frames)
{
    float result = 0.0f;
    for (uint32_t i = 0; i < frames; ++i) {
        if (!std::isfinite(buffer[i]))
            return std::numeric_limits<float>::infinity();
        result = std::max(result, std::fabs(buffer[i]));
    }
    return result;
}

// Before a run: whether the host still keeps to what is declared, and the input peak.
void noteInputs(const World& w, Slot& s, uint32_t frames)
{
    // Within the ranges the Turtle declares, the enable port first.
    for (uint32_t i = 0; i < PhaserPorts::controlCount; ++i) {
        const float* const control = s.controls[i];
        if (control != nullptr &&
            !(*control >= PhaserPorts::control(i).min && *control <= PhaserPorts::control(i).max))
            s.checked = false;
    }
    for (uint32_t p = 0; p < 2; ++p) {
        if (s.audio[p] < 0)
            continue;
        const float inputPeak = peak(w.audio[s.audio[p]], frames);
        if (inputPeak > maxCheckedInput)
            s.checked = false;
        else
            s.inputPeak = std::max(s.inputPeak, inputPeak);
    }
}

void checkOutputs(const World& w, const Slot& s, uint32_t frames)
{
    if (!s.checked)
        return;
    const float bound = maxWetOutput + 2.0f * s.inputPeak;
    for (uint32_t p = 3; p < 5; ++p) {
        if (s.audio[p] < 0)
            continue;
        const float* const out = w.audio[s.audio[p]];
        for (uint32_t i = 0; i < frames; ++i) {
            if (!(std::fabs(out[i]) <= bound)) {
                std::fprintf(stderr, "output %u, frame %u: %g beyond the bound %g\n", p - 3, i,
                             static_cast<double>(out[i]), static_cast<double>(bound));
                std::abort();
            }
        }
    }
}

void cleanup(World& w, Slot& s)
{
    if (s.live)
        w.desc->cleanup(s.handle);
    s = Slot();
}

// One host call. Returns false when the input has nothing more to say.
bool step(Reader& in, World& w)
{
    if (in.empty())
        return false;
    const uint8_t op = in.byte();
    Slot& s = w.slots[(op >> 7) % slotCount];
    switch (op % 12) {
    case 0:
        cleanup(w, s);
        instantiate(in, w, s);
        return true;
    case 1: {
        // Two statements: in an assignment the value would be read before the cell.
        const uint8_t cell = in.byte();
        w.cells[cell % controlCellCount] = in.floatValue();
        return true;
    }
    case 2:
        fillAudio(in, w.audio[in.byte() % audioBufferCount]);
        return true;
    case 3:
        cleanup(w, s);
        return true;
    case 4: {
        static const char* const uris[] = {LV2_OPTIONS__interface, LV2_OPTIONS__options,
                                           LV2_WORKER__interface, "", LV2_OPTIONS__interface "#"};
        const void* data = w.desc->extension_data(uris[in.byte() % 5]);
        if (data != nullptr)
            w.options = static_cast<const LV2_Options_Interface*>(data);
        return true;
    }
    case 5:
        w.desc->cleanup(nullptr);
        return true;
    default:
        break;
    }
    if (!s.live)
        return true;
    switch (op % 12) {
    case 6:
    case 7:
        connect(in, w, s);
        break;
    case 8:
    case 9: {
        const uint32_t frames = decodeFrames(in);
        ensureAudioConnected(w, s);
        noteInputs(w, s, frames);
        w.desc->run(s.handle, frames);
        // Replayed under valgrind: nothing undefined may reach an output.
        for (uint32_t p = 3; p < 5; ++p)
            if (s.audio[p] >= 0)
                VALGRIND_CHECK_MEM_IS_DEFINED(w.audio[s.audio[p]], frames * sizeof(float));
        checkOutputs(w, s, frames);
        break;
    }
    case 10:
        if (in.byte() & 1)
            w.desc->activate(s.handle);
        else
            w.desc->deactivate(s.handle);
        break;
    default:
        optionsCall(in, w, s);
        break;
    }
    return true;
}

World* world()
{
    static World* w = new World(); // large: keep it off the stack, reuse it
    return w;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    World& w = *world();
    w.map.reset();
    w.options = nullptr;
    std::memset(w.cells, 0, sizeof w.cells);
    for (auto& buf : w.audio)
        std::memset(buf, 0, sizeof buf);

    Reader in(data, size);
    w.desc = lv2_descriptor(in.byte() == 255 ? 1 : 0);
    if (w.desc == nullptr)
        return 0;
    // Every input starts with one instantiation; later ones come from the operations.
    instantiate(in, w, w.slots[0]);
    for (int steps = 0; steps < 4096 && step(in, w); ++steps) {
    }
    for (Slot& s : w.slots)
        cleanup(w, s);
    return 0;
}
