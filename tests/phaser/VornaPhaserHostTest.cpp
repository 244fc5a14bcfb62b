// SPDX-FileCopyrightText: 2026 Oren Valdis
// SPDX-License-Identifier: ISC

// Vorna phaser's built module as a careless or hostile host drives it, where it
// differs from the two plugins it is made of: the block lengths it is told (or
// not) against the blocks it is given, which it runs in pieces; a run of no
// frames; the features its phaser refuses; ports left unconnected or crossed;
// and its options interface, which is its phaser's. The hostile values of
// the sweep's tables (tests/sweep) and the threads' test include it too.
#include "tests/support/PhaserPorts.hpp"
#include "tests/support/RtGuard.hpp"
#include "tests/support/Signals.hpp"
#include "tests/support/SweepHost.hpp"
#include "tests/support/TestHost.hpp"

#include "lv2/atom/atom.h"
#include "lv2/buf-size/buf-size.h"
#include "lv2/core/lv2.h"
#include "lv2/options/options.h"
#include "lv2/parameters/parameters.h"
#include "lv2/urid/urid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

using SweepHost::Instance;
using TestHost::Capture;
using TestHost::Options;
namespace Port = SweepHost::VornaPhaserPort;

constexpr double rate = 48000.0;
constexpr char noOptions[] = "Options feature missing, cannot continue!\n";

const LV2_Descriptor* vorna()
{
    return SweepHost::descriptor(SweepHost::vornaPhaser);
}

// A whole session of one instance, its ports on buffers of its own: noise in,
// the phaser at the host defaults, the sweep at its own (120 BPM from the start
// of the song, no transport), the host's blocks cycling through `blocks`.
struct Session
{
    std::vector<float> left, right, positions; // a position per block
    bool made = false;
};

Session play(const LV2_Feature* const* features, const std::vector<uint32_t>& blocks,
             uint64_t total, RtGuard::Counts* runCounts = nullptr)
{
    Session s;
    const LV2_Descriptor* const d = vorna();
    const LV2_Handle h = d->instantiate(d, rate, "", features);
    if (h == nullptr)
        return s;
    s.made = true;
    const uint32_t longest = *std::max_element(blocks.begin(), blocks.end());
    const std::vector<float> in[2] = {Signals::noise(total, 1), Signals::noise(total, 2)};
    std::vector<float> out[2] = {std::vector<float>(longest), std::vector<float>(longest)};
    float controls[PhaserPorts::controlCount];
    std::memcpy(controls, PhaserPorts::hostDefaults.value, sizeof controls);
    for (uint32_t i = 0; i < PhaserPorts::controlCount; ++i)
        d->connect_port(h, Port::firstPhaserControl + i, &controls[i]);
    float position = -1.0f;
    d->connect_port(h, Port::position, &position);
    d->connect_port(h, Port::outLeft, out[0].data());
    d->connect_port(h, Port::outRight, out[1].data());
    d->activate(h);
    size_t b = 0;
    for (uint64_t done = 0; done < total; ++b) {
        const uint32_t n = uint32_t(std::min<uint64_t>(blocks[b % blocks.size()], total - done));
        d->connect_port(h, Port::inLeft, const_cast<float*>(in[0].data() + done));
        d->connect_port(h, Port::inRight, const_cast<float*>(in[1].data() + done));
        if (runCounts != nullptr)
            RtGuard::guarded(*runCounts, [&] { d->run(h, n); });
        else
            d->run(h, n);
        s.left.insert(s.left.end(), out[0].begin(), out[0].begin() + n);
        s.right.insert(s.right.end(), out[1].begin(), out[1].begin() + n);
        s.positions.push_back(position);
        done += n;
    }
    d->cleanup(h);
    return s;
}

bool sameBits(const std::vector<float>& a, const std::vector<float>& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

// Whatever block lengths a host tells, or does not, and whatever blocks it
// then gives (longer ones too, beyond the longest the plugin ever buffers), the
// sound is what a host that told the truth hears, bit for bit, each block's
// position too; and running in pieces allocates, locks and prints nothing.
TEST(VornaPhaserHost, AnyToldBlockLengthGivesTheSameSound)
{
    struct Told
    {
        const char* what;
        std::function<void(Options&)> options;
        bool optionsFeature;
    };
    const char* const nominal = LV2_BUF_SIZE__nominalBlockLength;
    const char* const maximum = LV2_BUF_SIZE__maxBlockLength;
    const char* const atomInt = LV2_ATOM__Int;
    const Told told[] = {
        {"nothing", [](Options&) {}, true},
        {"a nominal length of 1", [&](Options& o) { o.add(nominal, atomInt, 1); }, true},
        {"a maximum of 7", [&](Options& o) { o.add(maximum, atomInt, 7); }, true},
        {"nominal 64, maximum 4096",
         [&](Options& o) { o.add(nominal, atomInt, 64).add(maximum, atomInt, 4096); }, true},
        {"a maximum of 16384", [&](Options& o) { o.add(maximum, atomInt, 16384); }, true},
        {"a maximum of 2^31 - 1",
         [&](Options& o) { o.add(maximum, atomInt, std::numeric_limits<int32_t>::max()); }, true},
        {"negative and zero lengths",
         [&](Options& o) { o.add(nominal, atomInt, -5).add(maximum, atomInt, 0); }, true},
        {"lengths as floats",
         [&](Options& o) { o.add(nominal, LV2_ATOM__Float, 256.0f).add(maximum, atomInt, 3); },
         true},
        {"lengths of the wrong size or without a value",
         [&](Options& o) {
             o.add(nominal, atomInt, 32).size(8).add(maximum, atomInt, 48).withoutValue();
         },
         true},
        {"lengths about a port, not the instance",
         [&](Options& o) { o.add(maximum, atomInt, 5).context(LV2_OPTIONS_PORT); }, true},
        {"an options feature without a list", [](Options&) {}, false},
    };
    const std::vector<uint32_t> partitions[] = {{256}, {1, 333, 4096, 20000, 2}, {17000}};
    const uint64_t total = 48000;
    for (const std::vector<uint32_t>& blocks : partitions) {
        TestHost::UridMap map;
        Options truth(map);
        truth.add(nominal, atomInt, 20000).add(maximum, atomInt, 20000);
        const Session expected =
            play(TestHost::features({map.feature(), truth.feature()}).data(), blocks, total);
        ASSERT_TRUE(expected.made);
        for (const Told& t : told) {
            SCOPED_TRACE(std::string(t.what) + ", blocks from " + std::to_string(blocks[0]));
            Options options(map);
            t.options(options);
            LV2_Feature withoutList{LV2_OPTIONS__options, nullptr};
            const auto features = TestHost::features(
                {map.feature(), t.optionsFeature ? options.feature() : &withoutList});
            RtGuard::Counts counts;
            Session got;
            {
                Capture err(2); // the phaser says what it misses, outside run
                got = play(features.data(), blocks, total, &counts);
            }
            ASSERT_TRUE(got.made);
            EXPECT_TRUE(sameBits(got.left, expected.left));
            EXPECT_TRUE(sameBits(got.right, expected.right));
            EXPECT_TRUE(sameBits(got.positions, expected.positions));
            EXPECT_EQ(counts.allocations, 0);
            EXPECT_EQ(counts.releases, 0);
            EXPECT_EQ(counts.locks, 0);
        }
    }
}

// A block of no frames renders nothing, writes no position, and changes
// nothing that follows; but the positions it brings are taken, at the next
// block's first frame, as the phaser takes its controls.
TEST(VornaPhaserHost, ABlockOfNoFramesTakesItsTransportAndChangesNothingElse)
{
    constexpr uint32_t block = 512;
    const auto render = [](Instance& p, const std::vector<uint32_t>& blocks) {
        std::vector<float> out;
        for (const uint32_t n : blocks) {
            const float before = p.position();
            p.run(n);
            const float after = p.position();
            if (n == 0) {
                EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
            }
            out.insert(out.end(), p.output(), p.output() + n);
            out.insert(out.end(), p.rightOutput(), p.rightOutput() + n);
        }
        return out;
    };
    Instance plain(rate, block, 4096, true, SweepHost::vornaPhaser);
    Instance empty(rate, block, 4096, true, SweepHost::vornaPhaser);
    plain.activate();
    empty.activate();
    EXPECT_EQ(render(empty, {0, block, 0, 0, block, 0, block}),
              render(plain, {block, block, block}));

    // A locate in a block of no frames, and the same at the first frame of a block.
    SweepHost::Position there;
    there.beat = 10.0, there.bpm = 90.0f, there.speed = 1.0f;
    Instance located(rate, block, 4096, true, SweepHost::vornaPhaser);
    Instance atZero(rate, block, 4096, true, SweepHost::vornaPhaser);
    located.activate();
    atZero.activate();
    render(located, {block});
    render(atZero, {block});
    located.addPosition(0, there);
    located.phaserControl(PhaserPorts::mix) = 80.0f;
    render(located, {0});
    atZero.addPosition(0, there);
    atZero.phaserControl(PhaserPorts::mix) = 80.0f;
    EXPECT_EQ(render(located, {block, block}), render(atZero, {block, block}));
    EXPECT_NE(render(located, {block}), render(plain, {block})); // the locate did count
}

// The phaser inside refuses a host without the options feature, after Vorna
// phaser made its buffer: the host gets null, the phaser's one line, and
// nothing stays allocated. Vorna phaser itself wants a working map first.
TEST(VornaPhaserHost, FeaturesItOrItsPhaserLackGiveNullAndLeaveNothing)
{
    TestHost::UridMap map;
    Options options(map);
    options.add(LV2_BUF_SIZE__maxBlockLength, LV2_ATOM__Int, 512);
    const LV2_Feature realTime{LV2_CORE__hardRTCapable, nullptr};
    const LV2_Feature noUri{nullptr, nullptr};
    LV2_URID_Map withoutFunction{nullptr, nullptr};
    const LV2_Feature brokenMap{LV2_URID__map, &withoutFunction};
    const LV2_Feature mapWithoutData{LV2_URID__map, nullptr};
    struct Case
    {
        const char* what;
        std::vector<const LV2_Feature*> features;
        const char* messages;
        bool made;
    };
    const Case cases[] = {
        {"no features", {}, "", false},
        {"the map alone", {&realTime, map.feature()}, noOptions, false},
        {"the options alone", {options.feature()}, "", false},
        {"both", {options.feature(), map.feature()}, "", true},
        {"both among features without a URI",
         {&noUri, map.feature(), &noUri, options.feature(), &noUri},
         "",
         true},
        {"a map without its function", {options.feature(), &brokenMap}, "", false},
        {"a map feature without its map", {&mapWithoutData, options.feature()}, "", false},
        {"features without a URI only", {&noUri, &noUri}, "", false},
    };
    const LV2_Descriptor* const d = vorna();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<const LV2_Feature*> list = c.features;
        list.push_back(nullptr);
        RtGuard::Counts counts;
        Capture err(2);
        LV2_Handle h = nullptr;
        RtGuard::guarded(counts, [&] { h = d->instantiate(d, rate, "", list.data()); });
        EXPECT_EQ(err.text(), c.messages);
        EXPECT_EQ(h != nullptr, c.made);
        if (h != nullptr) {
            float out[2][64] = {};
            d->connect_port(h, Port::outLeft, out[0]);
            d->connect_port(h, Port::outRight, out[1]);
            d->activate(h);
            d->run(h, 64);
            d->cleanup(h);
        } else if (RtGuard::seesAllocations()) {
            EXPECT_EQ(counts.allocations, counts.releases);
        }
    }
    Capture err(2);
    EXPECT_EQ(d->instantiate(d, rate, "", nullptr), nullptr);
    EXPECT_EQ(err.text(), "");
}

// A host that runs before connecting every port, or connects one to null: it
// never crashes; an audio port missing silences the outputs that are
// connected, as the ext phaser does; the time port, a control or the position
// missing leaves the sound as with the control's default, or no transport.
TEST(VornaPhaserHost, UnconnectedPortsAreTakenAsTheyAre)
{
    constexpr uint32_t block = 256;
    Instance reference(rate, block, 4096, true, SweepHost::vornaPhaser);
    reference.activate();
    reference.run(block);
    const std::vector<float> expected(reference.output(), reference.output() + block);
    for (int missing = -1; missing < int(Port::count); ++missing) {
        SCOPED_TRACE(missing < 0 ? std::string("nothing connected at all")
                                 : "port " + std::to_string(missing) + " left unconnected");
        Instance p(rate, block, 4096, true, SweepHost::vornaPhaser);
        if (missing < 0) {
            for (uint32_t port = 0; port < Port::count; ++port)
                p.connectOwn(port, nullptr);
            p.activate();
            p.run(block);
            p.run(0);
            continue;
        }
        p.connectOwn(uint32_t(missing), nullptr);
        p.activate();
        p.run(block);
        const std::vector<float> left(p.output(), p.output() + block);
        const std::vector<float> right(p.rightOutput(), p.rightOutput() + block);
        if (missing == int(Port::inLeft) || missing == int(Port::inRight)) {
            EXPECT_EQ(left, std::vector<float>(block, 0.0f));
            EXPECT_EQ(right, std::vector<float>(block, 0.0f));
        } else if (missing == int(Port::outRight)) {
            EXPECT_EQ(left, std::vector<float>(block, 0.0f));
        } else if (missing == int(Port::outLeft)) {
            EXPECT_EQ(right, std::vector<float>(block, 0.0f));
        } else if (missing >= int(Port::firstPhaserControl) &&
                   missing < int(Port::firstSweepControl)) {
            EXPECT_EQ(left, expected); // an unconnected control keeps its value: the default here
        } else {
            // The time port (no transport), the sweep's controls (their defaults),
            // the position: what the host defaults give.
            EXPECT_EQ(left, expected);
            if (missing != int(Port::position)) {
                EXPECT_GE(p.position(), 0.0f);
                EXPECT_LE(p.position(), 1.0f);
            }
        }
        p.connectOwn(Port::count, nullptr); // beyond the last port: ignored
        p.connectOwn(std::numeric_limits<uint32_t>::max(), nullptr);
        p.run(block);
    }
}

// LV2 lets a host give any port any buffer. Bypassed from the start, each
// output carries its own channel's input however the buffers cross, in every
// piece of a block longer than the told length too.
TEST(VornaPhaserHost, CopyingKeepsTheChannelsWhenBuffersCrossInEveryPiece)
{
    struct Crossing
    {
        const char* name;
        int outLeft; // 0 and 1: the left and right input's buffers, 2 and 3 the outputs'
        int outRight;
    };
    const Crossing crossings[] = {
        {"left output on the right input", 1, 3},
        {"right output on the left input", 2, 0},
        {"outputs on the opposite inputs", 1, 0},
        {"outputs on their own inputs", 0, 1},
    };
    constexpr uint32_t told = 64, block = 1000; // pieces of 64
    for (const Crossing& c : crossings) {
        SCOPED_TRACE(c.name);
        Instance p(rate, told, 4096, true, SweepHost::vornaPhaser);
        std::vector<float> buffers[4] = {Signals::noise(block, 5), Signals::noise(block, 6),
                                         std::vector<float>(block), std::vector<float>(block)};
        const std::vector<float> left = buffers[0], right = buffers[1];
        p.connectOwn(Port::inLeft, buffers[0].data());
        p.connectOwn(Port::inRight, buffers[1].data());
        p.connectOwn(Port::outLeft, buffers[c.outLeft].data());
        p.connectOwn(Port::outRight, buffers[c.outRight].data());
        p.phaserControl(PhaserPorts::enable) = 0.0f;
        p.activate();
        p.run(block);
        EXPECT_EQ(buffers[c.outLeft], left);
        EXPECT_EQ(buffers[c.outRight], right);
    }
}

// The options interface is the phaser's: it answers get as the phaser does,
// reports what the phaser reports, and a new rate reaches the phaser, while a
// rate that is no rate leaves the sound alone.
TEST(VornaPhaserHost, OptionsInterfaceIsItsPhasers)
{
    const auto* const options =
        static_cast<const LV2_Options_Interface*>(vorna()->extension_data(LV2_OPTIONS__interface));
    ASSERT_NE(options, nullptr);
    for (const char* other : {LV2_OPTIONS__options, "", LV2_OPTIONS__interface "x"})
        EXPECT_EQ(vorna()->extension_data(other), nullptr) << other;
    EXPECT_EQ(vorna()->extension_data(nullptr), nullptr);

    constexpr uint32_t block = 256;
    const auto render = [&](const std::function<void(Instance&, TestHost::UridMap&)>& change) {
        Instance p(rate, block, 4096, true, SweepHost::vornaPhaser);
        TestHost::UridMap& map = p.uridMap();
        p.activate();
        std::vector<float> out;
        for (int i = 0; i < 40; ++i) {
            if (i == 10 && change)
                change(p, map);
            p.run(block);
            out.insert(out.end(), p.output(), p.output() + block);
        }
        return out;
    };
    const std::vector<float> untouched = render(nullptr);

    render([&](Instance& p, TestHost::UridMap& map) {
        LV2_Options_Option query[2] = {
            {LV2_OPTIONS_INSTANCE, 0, map.urid(LV2_PARAMETERS__sampleRate), 0, 0, nullptr},
            {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr}};
        EXPECT_EQ(options->get(p.handle(), query), uint32_t(LV2_OPTIONS_ERR_UNKNOWN));
        EXPECT_EQ(query[0].size, 0u);
        EXPECT_EQ(query[0].value, nullptr);
        Options change(map);
        change.add(LV2_BUF_SIZE__nominalBlockLength, LV2_ATOM__Int, 128)
            .add(LV2_PARAMETERS__sampleRate, LV2_ATOM__Double, 44100.0);
        Capture err(2);
        EXPECT_EQ(options->set(p.handle(), change.data()), uint32_t(LV2_OPTIONS_SUCCESS));
        EXPECT_EQ(err.text(), "Host changed sampleRate but with wrong value type\n");
    });

    const float inf = std::numeric_limits<float>::infinity();
    for (const float newRate : {std::nanf(""), 0.0f, -48000.0f, inf, 96000.0f}) {
        SCOPED_TRACE(newRate);
        const std::vector<float> got = render([&](Instance& p, TestHost::UridMap& map) {
            Options change(map);
            change.add(LV2_PARAMETERS__sampleRate, LV2_ATOM__Float, newRate);
            Capture err(2); // "sampleRate > 0.0" where it applies
            EXPECT_EQ(options->set(p.handle(), change.data()), uint32_t(LV2_OPTIONS_SUCCESS));
        });
        if (newRate == 96000.0f)
            EXPECT_NE(got, untouched) << "the new rate did not reach the phaser";
        else
            EXPECT_EQ(got, untouched);
    }
}

} // namespace
