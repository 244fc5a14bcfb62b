// SPDX-FileCopyrightText: 2026 Oren Valdis
// SPDX-License-Identifier: ISC

// Drives Vorna sweep the way a careless or hostile LV2 host could, above all
// through its atom input: every byte of the input picks the next host call or
// one of its arguments. Only the public LV2 surface is used. The one rule kept is
// LV2's own: a sequence fits the buffer the host gave, and when the host tells
// the buffer's size (buf-size:sequenceSize) the sequence may claim more, which
// the plugin must not believe. Each buffer is allocated at exactly its size, so
// a read past it is caught.
//
// Input layout (every read past the end yields zeros, so any input is valid):
//   sample rate kind, flags, told capacity (u16), then operations, an opcode
//   byte followed by its arguments; see step() below. URIs are mapped in the
//   order of uriTable, so seeds can name them by number (tests/fuzz/sweep_seeds.py).
//
// Built with VORNA_FUZZ_VORNA_PHASER, the same harness drives Vorna phaser,
// which has the same atom input and controls at other indices: the block
// lengths it is told (flag 128: a u16 length and a byte saying how), blocks
// longer than any it buffers, its phaser's controls, inputs and options
// interface (opcodes 8 and 9), its outputs in place, its position output
// unconnected. Opcodes 0 to 7 mean the same in both, so Vorna sweep's seeds
// are seeds of Vorna phaser's too. Its outputs are checked as the phaser's
// fuzzer checks them (Lv2Fuzzer.cpp), and its position as the sweep's output.
//
// Both: after each block the inline display renders at a size that follows
// from the block's length, and Vorna sweep's position output must be its last
// output sample.

#include "lv2/InlineDisplay.hpp"
#include "tests/support/PhaserPorts.hpp"
#include "tests/support/Signals.hpp"
#include "tests/support/UridMap.hpp"

#include "lv2/atom/atom.h"
#include "lv2/atom/forge.h"
#include "lv2/buf-size/buf-size.h"
#include "lv2/core/lv2.h"
#include "lv2/options/options.h"
#include "lv2/parameters/parameters.h"
#include "lv2/time/time.h"
#include "lv2/urid/urid.h"

#if __has_include(<valgrind/memcheck.h>)
#include <valgrind/memcheck.h>
#endif
#ifndef VALGRIND_CHECK_MEM_IS_DEFINED
#define VALGRIND_CHECK_MEM_IS_DEFINED(addr, len) ((void)(addr), (void)(len))
#endif

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

extern "C" const LV2_Descriptor* lv2_descriptor(uint32_t index);

namespace {

#if defined(VORNA_FUZZ_VORNA_PHASER)
constexpr bool vornaPhaser = true;
// Past the longest sweep buffer Vorna phaser keeps (16384 frames).
constexpr uint32_t maxFrames = 20000;
constexpr uint32_t timePort = 2, outPort = 3, firstControl = 11, positionPort = 18;
#else
constexpr bool vornaPhaser = false;
constexpr uint32_t maxFrames = 4096;
constexpr uint32_t timePort = 0, outPort = 1, firstControl = 2, positionPort = 9;
#endif
constexpr uint32_t maxBody = 8192;
constexpr uint32_t controlCount = 7; // shape sync beats rate phase centre depth

// Vorna phaser's own ports, and what its outputs are held to while the host
// keeps to what is declared: the phaser's part at most 4096, plus the dry part
// at most the input's peak, twice for rounding (as Lv2Fuzzer.cpp has it).
constexpr uint32_t inLeftPort = 0, outRightPort = 4, firstPhaserControl = 5;
constexpr float maxWetOutput = 4096.0f;
constexpr float maxCheckedInput = 1.8446744e19f; // 2^64
constexpr double minCheckedRate = 8000.0, maxCheckedRate = 192000.0;

class Reader
{
public:
    Reader(const uint8_t* data, size_t size) : fData(data), fSize(size) {}

    bool empty() const { return fPos >= fSize; }
    uint8_t byte() { return fPos < fSize ? fData[fPos++] : 0; }
    uint16_t u16() { return uint16_t(byte() | (byte() << 8)); }
    uint32_t u32()
    {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v |= uint32_t(byte()) << (8 * i);
        return v;
    }
    uint64_t u64() { return u32() | (uint64_t(u32()) << 32); }

    // A value from the kinds that break arithmetic or sit on an edge, or raw bits.
    double value()
    {
        static const double kinds[] = {
            0.0,
            -0.0,
            1.0,
            -1.0,
            0.5,
            2.0,
            3.0,
            4.0,
            0.25,
            64.0,
            120.0,
            0.01,
            20.0,
            360.0,
            1e-300,
            1e300,
            -1e300,
            4503599627370496.0,
            9007199254740993.0,
            std::numeric_limits<double>::max(),
            std::numeric_limits<double>::denorm_min(),
            std::numeric_limits<double>::infinity(),
            -std::numeric_limits<double>::infinity(),
            std::numeric_limits<double>::quiet_NaN(),
            double(std::numeric_limits<float>::max()),
            double(std::numeric_limits<int64_t>::max()),
            double(std::numeric_limits<int64_t>::min()),
            0.99999999999999989,
        };
        constexpr unsigned kindCount = sizeof kinds / sizeof kinds[0];
        const uint8_t k = byte();
        if (k < kindCount)
            return kinds[k];
        if (k < 220)
            return double(int16_t(u16())) / 64.0;
        const uint64_t bits = u64();
        double d;
        std::memcpy(&d, &bits, sizeof d);
        return d;
    }

private:
    const uint8_t* fData;
    size_t fSize;
    size_t fPos = 0;
};

// Mapped first, in this order, so their URIDs are 1, 2, 3 ...
const char* const uriTable[] = {
    LV2_ATOM__Sequence,         // 1
    LV2_ATOM__Object,           // 2
    LV2_ATOM__Blank,            // 3
    LV2_ATOM__frameTime,        // 4
    LV2_ATOM__beatTime,         // 5
    LV2_ATOM__Int,              // 6
    LV2_ATOM__Long,             // 7
    LV2_ATOM__Float,            // 8
    LV2_ATOM__Double,           // 9
    LV2_ATOM__String,           // 10
    LV2_TIME__Position,         // 11
    LV2_TIME__frame,            // 12
    LV2_TIME__speed,            // 13
    LV2_TIME__bar,              // 14
    LV2_TIME__barBeat,          // 15
    LV2_TIME__beat,             // 16
    LV2_TIME__beatsPerBar,      // 17
    LV2_TIME__beatsPerMinute,   // 18
    LV2_BUF_SIZE__sequenceSize, // 19
    LV2_ATOM__Tuple,            // 20
    LV2_ATOM__Property,         // 21
};
constexpr LV2_URID uridBlank = 3, uridInt = 6, uridLong = 7, uridPosition = 11,
                   uridSequenceSize = 19;

// The kit's URID map; the input can break it (every URI maps to 0).
using UridMap = Support::UridMap;

struct Host
{
    UridMap map;
    LV2_URID_Map lv2Map{&map, UridMap::mapFunction};
    const LV2_Descriptor* desc = nullptr;
    LV2_Handle handle = nullptr;
    uint32_t told = 0; // the capacity told to the plugin, 0 when not
    uint8_t* toldBuffer = nullptr;
    float controls[controlCount] = {0.0f, 0.0f, 4.0f, 0.5f, 0.0f, 50.0f, 100.0f};
    float out[maxFrames];
    bool timeConnected = true;
    // Vorna phaser's: its inputs (noise, or whatever the input put there), its
    // right output, its phaser's controls and its position.
    float in[2][maxFrames];
    float outRight[maxFrames];
    float phaserControls[PhaserPorts::controlCount];
    float position = 0.0f;
    bool positionConnected = true;
    bool inPlace = false; // the outputs on the inputs' buffers
    bool checked = false; // the host has kept to what is declared
    float inputPeak = 1.0f;
    // The events for the next run, built here and copied into the port buffer.
    alignas(8) uint8_t body[maxBody];
    uint32_t bodySize = 0;
    LV2_Atom_Forge forge;
};

void append(Host& h, const void* data, uint32_t size)
{
    if (size > maxBody - h.bodySize)
        size = maxBody - h.bodySize;
    std::memcpy(h.body + h.bodySize, data, size);
    h.bodySize += size;
}

// One time:Position at a fuzzed frame with fuzzed properties, keys and types
// picked from the ones the plugin reads (and a few it must skip).
void addPosition(Reader& in, Host& h)
{
    alignas(8) uint8_t event[512] = {};
    lv2_atom_forge_set_buffer(&h.forge, event, sizeof event);
    lv2_atom_forge_frame_time(&h.forge, int16_t(in.u16()));
    const uint8_t kind = in.byte();
    LV2_Atom_Forge_Frame object;
    lv2_atom_forge_object(&h.forge, &object, 0, kind < 240 ? uridPosition : in.u32());
    static const char* const keys[] = {
        LV2_TIME__frame,
        LV2_TIME__speed,
        LV2_TIME__bar,
        LV2_TIME__barBeat,
        LV2_TIME__beat,
        LV2_TIME__beatsPerBar,
        LV2_TIME__beatsPerMinute,
        LV2_TIME__framesPerSecond,
        LV2_ATOM__Int,
    };
    const uint32_t n = in.byte() % 10;
    for (uint32_t i = 0; i < n; ++i) {
        lv2_atom_forge_key(&h.forge, h.map.urid(keys[in.byte() % 9]));
        const double v = in.value();
        switch (in.byte() % 6) {
        case 0:
            lv2_atom_forge_int(&h.forge, std::isfinite(v) && std::fabs(v) < 2e9 ? int32_t(v) : 0);
            break;
        case 1:
            lv2_atom_forge_long(&h.forge,
                                std::isfinite(v) && std::fabs(v) < 9e18 ? int64_t(v) : -1);
            break;
        case 2:
            lv2_atom_forge_float(&h.forge, std::fabs(v) < 3e38 || !std::isfinite(v)
                                               ? float(v)
                                               : std::numeric_limits<float>::infinity());
            break;
        case 3:
            lv2_atom_forge_double(&h.forge, v);
            break;
        case 4:
            lv2_atom_forge_string(&h.forge, "120", 3);
            break;
        default:
            lv2_atom_forge_atom(&h.forge, in.byte() % 16, in.byte());
            lv2_atom_forge_write(&h.forge, "\x01\x02\x03\x04\x05\x06\x07\x08", 8);
            break;
        }
    }
    lv2_atom_forge_pop(&h.forge, &object);
    // Older hosts send positions as atom:Blank.
    if (kind % 2 == 1)
        reinterpret_cast<LV2_Atom*>(event + sizeof(int64_t))->type = uridBlank;
    append(h, event, uint32_t(h.forge.offset));
}

// Vorna phaser's block: its inputs in place or not, its position checked as
// the sweep's output is, its audio outputs while the host keeps to what is
// declared as the phaser's fuzzer checks them.
void runVorna(Host& h, uint32_t frames)
{
    float* const inputs[2] = {h.inPlace ? h.out : h.in[0], h.inPlace ? h.outRight : h.in[1]};
    if (h.inPlace) {
        std::memcpy(h.out, h.in[0], frames * sizeof(float));
        std::memcpy(h.outRight, h.in[1], frames * sizeof(float));
    }
    for (uint32_t c = 0; c < 2; ++c)
        h.desc->connect_port(h.handle, inLeftPort + c, inputs[c]);
    // Once the host has left what is declared, the phaser's state may hold
    // anything for a while: the check ends for the instance.
    for (uint32_t i = 0; i < PhaserPorts::controlCount; ++i)
        if (!(h.phaserControls[i] >= PhaserPorts::control(i).min &&
              h.phaserControls[i] <= PhaserPorts::control(i).max))
            h.checked = false;
    for (uint32_t c = 0; c < 2; ++c)
        for (uint32_t i = 0; i < frames; ++i) {
            if (!(std::fabs(inputs[c][i]) <= maxCheckedInput))
                h.checked = false;
            else
                h.inputPeak = std::fmax(h.inputPeak, std::fabs(inputs[c][i]));
        }
    const bool checked = h.checked;
    h.position = -1.0f;
    h.desc->run(h.handle, frames);
    if (frames != 0 && h.positionConnected && !(h.position >= 0.0f && h.position <= 1.0f)) {
        fprintf(stderr, "position %g after %u frames\n", h.position, frames);
        std::abort();
    }
    const float bound = maxWetOutput + 2.0f * h.inputPeak;
    for (const float* out : {h.out, h.outRight}) {
        // Replayed under valgrind: nothing undefined may reach an output.
        VALGRIND_CHECK_MEM_IS_DEFINED(out, frames * sizeof(float));
        for (uint32_t i = 0; i < frames && checked; ++i)
            if (!(std::fabs(out[i]) <= bound)) {
                fprintf(stderr, "frame %u output %g beyond %g\n", i, out[i], bound);
                std::abort();
            }
    }
}

// Vorna phaser's opcode 8: one of its phaser's controls.
void phaserControl(Reader& in, Host& h)
{
    const uint32_t c = in.byte() % PhaserPorts::controlCount;
    h.phaserControls[c] = float(in.value());
}

// Vorna phaser's opcode 9: its options interface, an input sample, its
// position output or its outputs' buffers.
void vornaCall(Reader& in, Host& h)
{
    const auto* const options =
        static_cast<const LV2_Options_Interface*>(h.desc->extension_data(LV2_OPTIONS__interface));
    const uint8_t what = in.byte();
    if (options == nullptr)
        std::abort();
    switch (what % 5) {
    case 0: { // a new sample rate or block length
        const double v = in.value();
        const float rate = float(v);
        const int32_t length = std::isfinite(v) && std::fabs(v) < 2e9 ? int32_t(v) : -1;
        const bool asRate = (what & 8) == 0;
        LV2_Options_Option change[2] = {
            {LV2_OPTIONS_INSTANCE, 0,
             h.map.urid(asRate ? LV2_PARAMETERS__sampleRate : LV2_BUF_SIZE__nominalBlockLength),
             asRate ? uint32_t(sizeof rate) : uint32_t(sizeof length),
             h.map.urid(asRate ? LV2_ATOM__Float : LV2_ATOM__Int),
             asRate ? static_cast<const void*>(&rate) : &length},
            {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr}};
        if (asRate && !(rate >= minCheckedRate && rate <= maxCheckedRate))
            h.checked = false;
        options->set(h.handle, (what & 16) != 0 ? nullptr : change);
        break;
    }
    case 1: {
        LV2_Options_Option query[2] = {
            {LV2_OPTIONS_INSTANCE, 0, h.map.urid(LV2_PARAMETERS__sampleRate), 0, 0, nullptr},
            {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr}};
        options->get(h.handle, (what & 8) != 0 ? nullptr : query);
        break;
    }
    case 2: { // one sample of an input
        const uint32_t at = in.u16() % maxFrames;
        h.in[(what >> 3) & 1][at] = float(in.value());
        break;
    }
    case 3:
        h.positionConnected = !h.positionConnected;
        h.desc->connect_port(h.handle, positionPort, h.positionConnected ? &h.position : nullptr);
        break;
    default:
        h.inPlace = !h.inPlace;
        break;
    }
}

// Ardour's inline display after each block, at a size that follows from the
// block's (no input byte read, so every seed keeps its meaning): a surface
// within the sizes asked for, every byte of it readable.
void renderDisplay(Host& h, uint32_t frames)
{
    // The plugin's own declarations: a struct of the same layout declared
    // here would be another function type to the function sanitizer.
    using InlineDisplay::Surface;
    const auto* const display = static_cast<const InlineDisplay::Interface*>(
        h.desc->extension_data(InlineDisplay::interfaceUri));
    if (display == nullptr)
        std::abort();
    const uint32_t w = frames % 301, maxH = (frames * 7u) % 211;
    const Surface* const s = display->render(h.handle, w, maxH);
    if (s == nullptr)
        return;
    if (s->width < 1 || uint32_t(s->width) > w || s->height < 1 || uint32_t(s->height) > maxH ||
        s->stride < 4 * s->width || s->data == nullptr) {
        fprintf(stderr, "surface %d x %d, stride %d for %u x %u\n", s->width, s->height, s->stride,
                w, maxH);
        std::abort();
    }
    unsigned sum = 0;
    for (int y = 0; y < s->height; ++y)
        for (int x = 0; x < 4 * s->width; ++x)
            sum += s->data[size_t(y) * size_t(s->stride) + size_t(x)];
    VALGRIND_CHECK_MEM_IS_DEFINED(s->data, size_t(s->stride) * size_t(s->height));
    (void)sum;
}

// Copies the pending events into the time port's buffer under a fuzzed header,
// runs one block and checks what every host may count on: both outputs in 0..1.
void run(Reader& in, Host& h)
{
    static const uint32_t frameKinds[] = {
        0, 1, 2, 7, 64, 256, 1000, vornaPhaser ? 4097 : 4095, maxFrames};
    const uint32_t frames = frameKinds[in.byte() % 9];
    const uint8_t headerKind = in.byte();
    const LV2_URID type = headerKind % 4 == 3   ? in.u32()
                          : headerKind % 4 == 2 ? h.map.urid(LV2_ATOM__Tuple)
                                                : h.map.urid(LV2_ATOM__Sequence);
    const uint8_t unitKind = in.byte() % 4;
    const LV2_URID unit = unitKind == 1   ? h.map.urid(LV2_ATOM__frameTime)
                          : unitKind == 2 ? h.map.urid(LV2_ATOM__beatTime)
                          : unitKind == 3 ? in.u32()
                                          : 0;
    const bool claimMore = in.byte() % 4 == 0;
    const uint32_t claimed = in.u32();

    // Told: the one buffer of the told size, however small. Not told: a buffer
    // that holds exactly this sequence.
    const uint32_t needed = uint32_t(sizeof(LV2_Atom_Sequence)) + h.bodySize;
    // The header kind's upper bits move that buffer off LV2's 8-byte alignment,
    // as jalv's is; it still ends where its allocation ends.
    const uint32_t shift = (headerKind >> 2) % 8;
    uint8_t* allocation = nullptr;
    uint8_t* buffer = h.toldBuffer;
    uint32_t capacity = h.told;
    if (buffer == nullptr) {
        capacity = needed;
        allocation = static_cast<uint8_t*>(std::malloc(capacity + shift));
        if (allocation == nullptr)
            std::abort();
        buffer = allocation + shift;
    }
    if (capacity >= sizeof(LV2_Atom)) {
        const uint32_t room = capacity - uint32_t(sizeof(LV2_Atom));
        LV2_Atom_Sequence header{};
        header.atom.type = type;
        header.atom.size = uint32_t(sizeof(LV2_Atom_Sequence_Body)) + h.bodySize;
        if (header.atom.size > room)
            header.atom.size = room;
        if (claimMore && h.toldBuffer != nullptr)
            header.atom.size = claimed;
        header.body.unit = unit;
        std::memcpy(buffer, &header, capacity < sizeof header ? capacity : sizeof header);
        if (capacity > sizeof header)
            std::memcpy(buffer + sizeof header, h.body,
                        h.bodySize < capacity - sizeof header ? h.bodySize
                                                              : capacity - sizeof header);
    }
    h.desc->connect_port(h.handle, timePort, h.timeConnected ? buffer : nullptr);
    if (vornaPhaser)
        runVorna(h, frames);
    else
        h.desc->run(h.handle, frames);
    for (uint32_t i = 0; i < frames && !vornaPhaser; ++i)
        if (!(h.out[i] >= 0.0f && h.out[i] <= 1.0f)) {
            fprintf(stderr, "frame %u output %g frames %u\n", i, h.out[i], frames);
            std::abort();
        }
    if (!vornaPhaser && frames != 0 && h.position != h.out[frames - 1]) {
        fprintf(stderr, "position %g, the last output %g\n", h.position, h.out[frames - 1]);
        std::abort();
    }
    renderDisplay(h, frames);
    h.desc->connect_port(h.handle, timePort, nullptr);
    std::free(allocation);
    h.bodySize = 0;
}

void connectAll(Host& h)
{
    h.desc->connect_port(h.handle, outPort, h.out);
    for (uint32_t i = 0; i < controlCount; ++i)
        h.desc->connect_port(h.handle, firstControl + i, &h.controls[i]);
    h.desc->connect_port(h.handle, positionPort, &h.position);
    if (!vornaPhaser)
        return;
    h.desc->connect_port(h.handle, outRightPort, h.outRight);
    for (uint32_t i = 0; i < PhaserPorts::controlCount; ++i)
        h.desc->connect_port(h.handle, firstPhaserControl + i, &h.phaserControls[i]);
}

// One operation; false at the end of the input.
bool step(Reader& in, Host& h)
{
    if (in.empty())
        return false;
    switch (in.byte() % (vornaPhaser ? 10 : 8)) {
    case 0: // a control value
    {
        const uint32_t c = in.byte() % controlCount;
        h.controls[c] = float(in.value());
        break;
    }
    case 1:
        addPosition(in, h);
        break;
    case 2: // raw event bytes
    {
        uint8_t raw[512];
        const uint32_t n = in.u16() % (sizeof raw + 1);
        for (uint32_t i = 0; i < n; ++i)
            raw[i] = in.byte();
        append(h, raw, n);
        break;
    }
    case 3:
    case 4:
        run(in, h);
        break;
    case 5:
        h.desc->activate(h.handle);
        break;
    case 6:
        h.desc->deactivate(h.handle);
        break;
    case 7:
        h.timeConnected = !h.timeConnected;
        break;
    case 8:
        phaserControl(in, h);
        break;
    default:
        vornaCall(in, h);
        break;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Host* const shared = new Host;
    Host& h = *shared;
    h.map.reset();
    h.handle = nullptr;
    h.told = 0;
    h.bodySize = 0;
    h.timeConnected = true;
    const float defaults[controlCount] = {0.0f, 0.0f, 4.0f, 0.5f, 0.0f, 50.0f, 100.0f};
    std::memcpy(h.controls, defaults, sizeof defaults);
    if (vornaPhaser) {
        static float noise[2][maxFrames];
        static const bool made = [] {
            for (uint32_t c = 0; c < 2; ++c) {
                Signals::Prng prng{c + 1};
                for (float& x : noise[c])
                    x = prng.bipolar();
            }
            return true;
        }();
        (void)made;
        std::memcpy(h.in, noise, sizeof noise);
        std::memcpy(h.phaserControls, PhaserPorts::hostDefaults.value, sizeof h.phaserControls);
        h.positionConnected = true;
        h.inPlace = false;
    }

    Reader in(data, size);
    h.desc = lv2_descriptor(0);
    static const double rates[] = {48000.0,
                                   44100.0,
                                   1.0,
                                   8000.0,
                                   192000.0,
                                   0.0,
                                   -48000.0,
                                   std::numeric_limits<double>::quiet_NaN(),
                                   std::numeric_limits<double>::infinity(),
                                   1e-300};
    const double rate = rates[in.byte() % 10];
    const uint8_t flags = in.byte();
    const uint32_t capacity = in.u16() % (maxBody + 64);
    // Vorna phaser's block lengths: flag 128, then the length and how it is told.
    int32_t toldLength = 0;
    uint8_t toldHow = 0;
    if (vornaPhaser && (flags & 128) != 0) {
        toldLength = int16_t(in.u16());
        toldHow = in.byte();
    }
    h.checked = rate >= minCheckedRate && rate <= maxCheckedRate;
    h.inputPeak = 1.0f;

    for (const char* uri : uriTable)
        h.map.urid(uri);
    lv2_atom_forge_init(&h.forge, &h.lv2Map);
    if (flags & 4)
        h.map.setMode(UridMap::Mode::allZero);

    // Options: the sequence size, possibly of the wrong type or size.
    int64_t toldValue = int32_t(capacity);
    LV2_Options_Option options[4] = {
        {LV2_OPTIONS_INSTANCE, 0, uridSequenceSize, sizeof(int32_t), uridInt, &toldValue},
        {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr},
        {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr},
        {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr},
    };
    if (flags & 8)
        options[0].type = uridLong;
    if (flags & 16)
        options[0].size = sizeof(int64_t);
    if (vornaPhaser && (flags & 128) != 0) {
        // Nominal, maximum, both, or a nominal length of the wrong type.
        const LV2_URID nominal = h.map.urid(LV2_BUF_SIZE__nominalBlockLength);
        const LV2_URID maximum = h.map.urid(LV2_BUF_SIZE__maxBlockLength);
        const LV2_URID type = toldHow % 4 == 3 ? h.map.urid(LV2_ATOM__Float) : uridInt;
        int n = 1;
        if (toldHow % 4 != 1)
            options[n++] = {LV2_OPTIONS_INSTANCE, 0, nominal, sizeof(int32_t), type, &toldLength};
        if (toldHow % 4 == 1 || toldHow % 4 == 2)
            options[n++] = {LV2_OPTIONS_INSTANCE, 0,       maximum,
                            sizeof(int32_t),      uridInt, &toldLength};
    }
    const LV2_Feature mapFeature{LV2_URID__map, &h.lv2Map};
    const LV2_Feature optionsFeature{LV2_OPTIONS__options, options};
    // A careless host's entries without a URI, before and after the others.
    const LV2_Feature noUri{nullptr, nullptr};
    const LV2_Feature noUriWithData{nullptr, &h.lv2Map};
    const LV2_Feature* features[5] = {nullptr, nullptr, nullptr, nullptr, nullptr};
    int f = 0;
    if (flags & 32)
        features[f++] = &noUri;
    if (flags & 1)
        features[f++] = &mapFeature;
    if (flags & 2)
        features[f++] = &optionsFeature;
    if (flags & 64)
        features[f++] = &noUriWithData;

    // The plugin believes the told size only as an Int of four bytes.
    const bool believed = (flags & 2) && !(flags & 24) && capacity > 0;
    if (believed) {
        h.told = capacity;
        // Zeroed: a sequence that claims more than was written reads old, but
        // defined, bytes of the host's buffer.
        h.toldBuffer = static_cast<uint8_t*>(std::calloc(capacity, 1));
    }
    h.handle = h.desc->instantiate(h.desc, rate, "", features);
    if (h.handle != nullptr) {
        connectAll(h);
        h.desc->activate(h.handle);
        for (int steps = 0; steps < 4096 && step(in, h); ++steps) {
        }
        h.desc->cleanup(h.handle);
    }
    std::free(h.toldBuffer);
    h.toldBuffer = nullptr;
    return 0;
}
