// SPDX-FileCopyrightText: 2026 Oren Valdis
// SPDX-License-Identifier: ISC

// Vorna phaser against the two plugins it is made of, chained as a host chains
// them: Vorna sweep, with the same controls and transport, writing into the
// ext phaser's third input. Its output must be theirs bit for bit, and its
// position output the sweep's last sample of each block, for every kernel (the
// plugins' objects linked in, each kernel picked in turn) and through lilv (the
// built bundles, as hosts find them), over a table of transports, block
// partitions and control changes.
#include "lv2/Lv2Binding.hpp"
#include "tests/support/Kernels.hpp"
#include "tests/support/LilvWorld.hpp"
#include "tests/support/Signals.hpp"
#include "tests/support/SweepHost.hpp"
#include "tests/support/TestHost.hpp"

#include "lv2/atom/forge.h"
#include "lv2/buf-size/buf-size.h"
#include "lv2/core/lv2.h"
#include "lv2/options/options.h"
#include "lv2/urid/urid.h"

#include <gtest/gtest.h>

#include <lilv/lilv.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// The linked Vorna phaser's entry point (phaser/VornaPhaser.cpp).
extern "C" const LV2_Descriptor* lv2_descriptor(uint32_t index);

namespace {

constexpr char vornaUri[] = "http://vorna-audio.org/lv2/vorna-phaser";
constexpr char extUri[] = "http://vorna-audio.org/lv2/vorna-phaser-stereo-ext";
constexpr char sweepUri[] = "http://vorna-audio.org/lv2/vorna-sweep";
constexpr double rate = 48000.0;
constexpr uint64_t total = 2 * 48000 + 24000; // 2.5 s

// Vorna phaser's ports (SweepHost::VornaPhaserPort); the ext phaser's are the
// same up to 10, with its sweep input at 2.
namespace Vorna = SweepHost::VornaPhaserPort;
constexpr uint32_t extSweepIn = 2;

// The transports a host may pass: what arrives in a block that starts at song
// frame `start` and lasts `frames`, as (offset, position) pairs.
enum class Transport
{
    none,        // no time input connected
    rolling,     // Ardour, Carla or jalv: a position every block
    modHost,     // mod-host: the same, with its whole-beat time:beat
    stopped,     // the transport stopped at bar 3
    relocated,   // rolling, then a locate in the middle of a block
    tempoChange, // rolling at 120 BPM, then 90 from the middle of a block
};

std::vector<SweepHost::Event> eventsIn(Transport t, uint64_t start, uint32_t frames)
{
    using SweepHost::rolling;
    std::vector<SweepHost::Event> events;
    const uint64_t change = 48000 + 1234; // in the middle of a block for every partition
    const auto song = [&](uint64_t frame) {
        if (t == Transport::relocated && frame >= change)
            return rolling(double(frame - change) + 10.0 * rate, rate);
        if (t == Transport::tempoChange && frame >= change) {
            // 90 BPM from `change` on, from where 120 got to.
            const double beat = double(change) / rate * 2.0 + double(frame - change) / rate * 1.5;
            SweepHost::Position p = rolling(beat / 1.5 * rate, rate, 90.0);
            p.frame = int64_t(frame);
            return p;
        }
        return t == Transport::modHost ? SweepHost::modHost(double(frame), rate)
                                       : rolling(double(frame), rate);
    };
    switch (t) {
    case Transport::none:
        break;
    case Transport::stopped:
        if (start == 0) {
            SweepHost::Position p = rolling(4.0 * rate, rate);
            p.speed = 0.0f;
            events.push_back({0, p});
        }
        break;
    default:
        events.push_back({0, song(start)});
        if ((t == Transport::relocated || t == Transport::tempoChange) && start < change &&
            change < start + frames && change != start)
            events.push_back({change - start, song(change)});
        break;
    }
    return events;
}

struct Case
{
    const char* name;
    Transport transport;
    std::vector<uint32_t> blocks; // cycled
    int32_t toldBlockLength;      // nominal and maximum, 0: not told
    bool inPlace;                 // outputs on the inputs' buffers
    float sync, shape, beats;
};

const std::vector<Case> cases = {
    {"no transport, 256", Transport::none, {256}, 256, false, 0, 0, 4},
    {"rolling, odd blocks", Transport::rolling, {1, 7, 64, 333, 1024, 2}, 1024, false, 0, 0, 4},
    {"mod-host, 128", Transport::modHost, {128}, 128, false, 0, 0, 8},
    {"stopped, 96", Transport::stopped, {96}, 96, false, 0, 3, 4},
    {"relocated, in place", Transport::relocated, {512}, 512, true, 0, 2, 2},
    {"tempo change, past the told length", Transport::tempoChange, {3000}, 512, false, 0, 1, 4},
    {"free, untold length", Transport::none, {4096, 17}, 0, false, 1, 3, 4},
};

// An instance and how it goes.
struct Instance
{
    const LV2_Descriptor* d = nullptr;
    LV2_Handle h = nullptr;
    std::function<void()> release;
    ~Instance()
    {
        if (release)
            release();
    }
    void connect(uint32_t port, const void* at) { d->connect_port(h, port, const_cast<void*>(at)); }
};

// Makes the three plugins with the given features.
using Maker = std::function<void(const char* uri, const LV2_Feature* const* features, Instance&)>;

class Chain
{
public:
    Chain(const Maker& make, const Case& c) : fCase(c), fSequence(4096 / 8)
    {
        const LV2_URID atomInt = fMap.urid(LV2_ATOM__Int);
        fLength = c.toldBlockLength;
        fCapacity = int32_t(fSequence.size() * 8);
        size_t n = 0;
        if (c.toldBlockLength != 0) {
            fOptions[n++] = {
                LV2_OPTIONS_INSTANCE, 0,       fMap.urid(LV2_BUF_SIZE__nominalBlockLength),
                sizeof(int32_t),      atomInt, &fLength};
            fOptions[n++] = {LV2_OPTIONS_INSTANCE, 0,       fMap.urid(LV2_BUF_SIZE__maxBlockLength),
                             sizeof(int32_t),      atomInt, &fLength};
        }
        fOptions[n++] = {LV2_OPTIONS_INSTANCE, 0,       fMap.urid(LV2_BUF_SIZE__sequenceSize),
                         sizeof(int32_t),      atomInt, &fCapacity};
        fOptions[n] = {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr};
        const LV2_Feature options{LV2_OPTIONS__options, fOptions};
        const auto features = TestHost::features({fMap.feature(), &options});
        make(vornaUri, features.data(), fVorna);
        make(extUri, features.data(), fExt);
        make(sweepUri, features.data(), fSweep);
        if (fVorna.h == nullptr || fExt.h == nullptr || fSweep.h == nullptr)
            return;
        lv2_atom_forge_init(&fForge,
                            static_cast<LV2_URID_Map*>(const_cast<void*>(fMap.feature()->data)));

        fIn[0] = Signals::noise(total, 11, 0.4f);
        fIn[1] = Signals::noise(total, 12, 0.4f);
        const uint32_t longest = *std::max_element(c.blocks.begin(), c.blocks.end());
        for (auto* b : {&fVornaOut[0], &fVornaOut[1], &fExtOut[0], &fExtOut[1], &fVornaIn[0],
                        &fVornaIn[1], &fExtIn[0], &fExtIn[1]})
            b->resize(longest);
        fSweepOut.resize(longest);

        const float phaser[] = {1.0f, 1.0f, 75.0f, 500.0f, 50.0f, 90.0f};
        std::copy(std::begin(phaser), std::end(phaser), fPhaserControls);
        const float sweep[] = {c.shape, c.sync, c.beats, 0.5f, 0.0f, 50.0f, 100.0f};
        std::copy(std::begin(sweep), std::end(sweep), fSweepControls);
        for (uint32_t i = 0; i < 6; ++i) {
            fVorna.connect(Vorna::firstPhaserControl + i, &fPhaserControls[i]);
            fExt.connect(Vorna::firstPhaserControl + i, &fPhaserControls[i]);
        }
        for (uint32_t i = 0; i < 7; ++i) {
            fVorna.connect(Vorna::firstSweepControl + i, &fSweepControls[i]);
            fSweep.connect(SweepHost::shape + i, &fSweepControls[i]);
        }
        const void* time = c.transport == Transport::none ? nullptr : fSequence.data();
        fVorna.connect(Vorna::time, time);
        fSweep.connect(SweepHost::timeIn, time);
        fVorna.connect(Vorna::position, &fPosition);
        fSweep.connect(SweepHost::out, fSweepOut.data());
        fExt.connect(extSweepIn, fSweepOut.data());
        connectAudio(fVorna, c.inPlace ? fVornaIn : fVornaOut, fVornaIn, Vorna::inLeft,
                     Vorna::outLeft);
        connectAudio(fExt, c.inPlace ? fExtIn : fExtOut, fExtIn, Vorna::inLeft, Vorna::outLeft);
        for (Instance* i : {&fVorna, &fExt, &fSweep})
            i->d->activate(i->h);
    }

    bool made() const { return fVorna.h != nullptr && fExt.h != nullptr && fSweep.h != nullptr; }

    // Runs the whole length; stops at the first block whose outputs differ.
    void run()
    {
        size_t b = 0;
        for (uint64_t done = 0; done < total; ++b) {
            const uint32_t n =
                uint32_t(std::min<uint64_t>(fCase.blocks[b % fCase.blocks.size()], total - done));
            changeControls(done);
            lv2_atom_forge_set_buffer(&fForge, reinterpret_cast<uint8_t*>(fSequence.data()),
                                      fSequence.size() * 8);
            lv2_atom_forge_sequence_head(&fForge, &fFrame, 0);
            for (const SweepHost::Event& e : eventsIn(fCase.transport, done, n))
                SweepHost::forgePosition(fForge, fObject, fMap, int64_t(e.at), e.position);
            for (int c = 0; c < 2; ++c) {
                std::copy_n(fIn[c].begin() + done, n, fVornaIn[c].begin());
                std::copy_n(fIn[c].begin() + done, n, fExtIn[c].begin());
            }
            fVorna.d->run(fVorna.h, n);
            fSweep.d->run(fSweep.h, n);
            fExt.d->run(fExt.h, n);
            const auto& vorna = fCase.inPlace ? fVornaIn : fVornaOut;
            const auto& ext = fCase.inPlace ? fExtIn : fExtOut;
            for (int c = 0; c < 2; ++c)
                ASSERT_EQ(std::memcmp(vorna[c].data(), ext[c].data(), n * sizeof(float)), 0)
                    << "channel " << c << ", the block of " << n << " frames from " << done;
            ASSERT_EQ(std::memcmp(&fPosition, &fSweepOut[n - 1], sizeof(float)), 0)
                << "position " << fPosition << ", the sweep's " << fSweepOut[n - 1]
                << ", block from " << done;
            done += n;
        }
    }

private:
    static void connectAudio(Instance& i, std::vector<float>* out, std::vector<float>* in,
                             uint32_t firstIn, uint32_t firstOut)
    {
        i.connect(firstIn, in[0].data());
        i.connect(firstIn + 1, in[1].data());
        i.connect(firstOut, out[0].data());
        i.connect(firstOut + 1, out[1].data());
    }

    // What a musician turns while it plays: the tone at 1 s, the sweep at 1.5 s,
    // the bypass at 2 s.
    void changeControls(uint64_t done)
    {
        if (done >= 48000) {
            fPhaserControls[2] = 90.0f; // feedback
            fPhaserControls[5] = -45.0f;
        }
        if (done >= 72000) {
            fSweepControls[0] = 3.0f; // sine
            fSweepControls[6] = 60.0f;
            fSweepControls[3] = 2.0f;
        }
        if (done >= 96000)
            fPhaserControls[0] = 0.0f;
    }

    const Case& fCase;
    TestHost::UridMap fMap;
    int32_t fLength = 0, fCapacity = 0;
    LV2_Options_Option fOptions[4];
    Instance fVorna, fExt, fSweep;
    std::vector<uint64_t> fSequence;
    LV2_Atom_Forge fForge;
    LV2_Atom_Forge_Frame fFrame, fObject;
    std::vector<float> fIn[2], fVornaIn[2], fExtIn[2], fVornaOut[2], fExtOut[2], fSweepOut;
    float fPhaserControls[6], fSweepControls[7], fPosition = -1.0f;
};

// The plugins' objects linked in, with one kernel picked; Vorna sweep from its
// module.
Maker linked()
{
    return [](const char* uri, const LV2_Feature* const* features, Instance& i) {
        const LV2_Descriptor* d = std::strcmp(uri, vornaUri) == 0 ? lv2_descriptor(0)
                                  : std::strcmp(uri, extUri) == 0 ? &Lv2Binding::phaserDescriptor()
                                                                  : SweepHost::descriptor();
        i.d = d;
        i.h = d->instantiate(d, rate, "", features);
        i.release = [d, h = i.h] { d->cleanup(h); };
        ASSERT_NE(i.h, nullptr) << uri;
    };
}

// The built bundles, through lilv as hosts load them.
Maker throughLilv(LilvWorld* world)
{
    return [world](const char* uri, const LV2_Feature* const* features, Instance& i) {
        LilvNode* const node = lilv_new_uri(world, uri);
        const LilvPlugin* const plugin =
            lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world), node);
        lilv_node_free(node);
        ASSERT_NE(plugin, nullptr) << uri;
        LilvInstance* const instance = lilv_plugin_instantiate(plugin, rate, features);
        ASSERT_NE(instance, nullptr) << uri;
        i.d = lilv_instance_get_descriptor(instance);
        i.h = lilv_instance_get_handle(instance);
        i.release = [instance] { lilv_instance_free(instance); };
    };
}

void runTable(const Maker& make)
{
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Chain chain(make, c);
        if (::testing::Test::HasFatalFailure() || !chain.made())
            return;
        chain.run();
        if (::testing::Test::HasFatalFailure())
            return;
    }
}

class EveryKernel : public ::testing::TestWithParam<Kernels::Kernel>
{
};

TEST_P(EveryKernel, IsVornaSweepFeedingTheExtPhaserBitForBit)
{
    const Kernels::KernelScope scope(GetParam().choice);
    runTable(linked());
}

INSTANTIATE_TEST_SUITE_P(Kernels, EveryKernel, ::testing::ValuesIn(Kernels::availableKernels()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ThroughLilv, IsVornaSweepFeedingTheExtPhaserBitForBit)
{
    LilvWorld* const world = loadLilvWorld();
    runTable(throughLilv(world));
    lilv_world_free(world);
}

} // namespace
