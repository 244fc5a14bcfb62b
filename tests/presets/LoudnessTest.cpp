// SPDX-FileCopyrightText: 2026 Oren Valdis
// SPDX-License-Identifier: ISC

// The factory presets' loudness, as a musician switching between them hears
// it: every preset of every plugin that makes sound, through the built bundles
// as lilv finds them, on seeded pink noise with its sweep rolling at 120 BPM,
// its loudness weighed as ITU-R BS.1770 weighs it (K-weighting, the channels'
// mean squares summed) against the input's. A plain RMS would not do: the
// weighting lifts the top octaves by 4 dB, where the resonant presets ring.
// The ext phaser's presets are heard with the sweep of each of Vorna phaser's
// presets that has the same tone.
#include "tests/presets/PresetValues.hpp"
#include "tests/support/LilvSuite.hpp"
#include "tests/support/Signals.hpp"
#include "tests/support/SweepHost.hpp"
#include "tests/support/TestHost.hpp"

#include "lv2/atom/forge.h"
#include "lv2/buf-size/buf-size.h"
#include "lv2/core/lv2.h"
#include "lv2/presets/presets.h"

#include <gtest/gtest.h>

#include <lilv/lilv.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr char phaserUri[] = "http://vorna-audio.org/lv2/vorna-phaser-stereo-ext";
constexpr char sweepUri[] = "http://vorna-audio.org/lv2/vorna-sweep";
constexpr char vornaPhaserUri[] = "http://vorna-audio.org/lv2/vorna-phaser";
constexpr char presetPrefix[] = "http://vorna-audio.org/lv2/presets/";

// Loudest a preset may be against its input on pink noise.
constexpr double pinkLimitLu = 6.0;

// A biquad in direct form I, coefficients normalised to a0 = 1.
struct Biquad
{
    double b0, b1, b2, a1, a2;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    double operator()(double x)
    {
        const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1, x1 = x, y2 = y1, y1 = y;
        return y;
    }
};

// BS.1770's two K-weighting stages at any rate, from the analogue prototypes
// whose 48 kHz bilinear transforms the standard tabulates: the head's high
// shelf (+4 dB from about 1.68 kHz) and the RLB high-pass (about 38 Hz).
std::array<Biquad, 2> kWeighting(double rate)
{
    const double shelfF = 1681.974450955533, shelfGainDb = 3.999843853973347;
    const double shelfQ = 0.7071752369554196;
    double k = std::tan(M_PI * shelfF / rate);
    const double vh = std::pow(10.0, shelfGainDb / 20.0);
    const double vb = std::pow(vh, 0.4996667741545416);
    double a0 = 1.0 + k / shelfQ + k * k;
    const Biquad shelf{(vh + vb * k / shelfQ + k * k) / a0, 2.0 * (k * k - vh) / a0,
                       (vh - vb * k / shelfQ + k * k) / a0, 2.0 * (k * k - 1.0) / a0,
                       (1.0 - k / shelfQ + k * k) / a0};
    const double highPassF = 38.13547087602444, highPassQ = 0.5003270373238773;
    k = std::tan(M_PI * highPassF / rate);
    a0 = 1.0 + k / highPassQ + k * k;
    const Biquad highPass{1.0, -2.0, 1.0, 2.0 * (k * k - 1.0) / a0,
                          (1.0 - k / highPassQ + k * k) / a0};
    return {shelf, highPass};
}

// BS.1770's loudness of a stereo signal from frame `from` on, ungated (the
// fixture is steady): -0.691 + 10 log10 of the K-weighted channels' mean
// squares summed.
double loudness(const std::array<std::vector<float>, 2>& signal, size_t from, double rate)
{
    double sum = 0.0;
    for (const std::vector<float>& channel : signal) {
        std::array<Biquad, 2> k = kWeighting(rate);
        double squares = 0.0;
        for (size_t i = 0; i < channel.size(); ++i) {
            const double z = k[1](k[0](channel[i]));
            if (i >= from)
                squares += z * z;
        }
        sum += squares / double(channel.size() - from);
    }
    return -0.691 + 10.0 * std::log10(sum);
}

// Pink noise from seeded white noise through Paul Kellet's refined filter
// (within 0.05 dB of -3 dB an octave above 10 Hz at 44.1 kHz and up).
std::vector<float> pink(size_t n, uint32_t seed, float gain)
{
    const std::vector<float> white = Signals::noise(n, seed, 1.0f);
    std::vector<float> out(n);
    double b0 = 0, b1 = 0, b2 = 0, b3 = 0, b4 = 0, b5 = 0, b6 = 0;
    for (size_t i = 0; i < n; ++i) {
        const double w = white[i];
        b0 = 0.99886 * b0 + w * 0.0555179;
        b1 = 0.99332 * b1 + w * 0.0750759;
        b2 = 0.96900 * b2 + w * 0.1538520;
        b3 = 0.86650 * b3 + w * 0.3104856;
        b4 = 0.55000 * b4 + w * 0.5329522;
        b5 = -0.7616 * b5 - w * 0.0168980;
        out[i] = float(gain * (b0 + b1 + b2 + b3 + b4 + b5 + b6 + w * 0.5362));
        b6 = w * 0.115926;
    }
    return out;
}

TEST(KWeighting, IsTheStandardsFilterAt48kHzAndKeepsItsShapeAtOtherRates)
{
    // ITU-R BS.1770-4, tables 1 and 2.
    const std::array<Biquad, 2> k = kWeighting(48000.0);
    const double published[2][5] = {
        {1.53512485958697, -2.69169618940638, 1.19839281085285, -1.69065929318241,
         0.73248077421585},
        {1.0, -2.0, 1.0, -1.99004745483398, 0.99007225036621},
    };
    for (int s = 0; s < 2; ++s) {
        const double got[5] = {k[s].b0, k[s].b1, k[s].b2, k[s].a1, k[s].a2};
        for (int c = 0; c < 5; ++c)
            EXPECT_NEAR(got[c], published[s][c], 1e-8) << "stage " << s << ", coefficient " << c;
    }
    // The response at 44.1 kHz: flat near 1 kHz' reference, +4 dB at the top,
    // the bass cut.
    const auto gainDb = [](double f, double rate) {
        const std::array<Biquad, 2> w = kWeighting(rate);
        double gain = 1.0;
        for (const Biquad& b : w) {
            const double o = 2.0 * M_PI * f / rate;
            const double nr = b.b0 + b.b1 * std::cos(o) + b.b2 * std::cos(2 * o);
            const double ni = -b.b1 * std::sin(o) - b.b2 * std::sin(2 * o);
            const double dr = 1.0 + b.a1 * std::cos(o) + b.a2 * std::cos(2 * o);
            const double di = -b.a1 * std::sin(o) - b.a2 * std::sin(2 * o);
            gain *= std::hypot(nr, ni) / std::hypot(dr, di);
        }
        return 20.0 * std::log10(gain);
    };
    // (The bilinear transform's warping moves it by a few hundredths of a dB.)
    for (double rate : {44100.0, 96000.0}) {
        SCOPED_TRACE(rate);
        EXPECT_NEAR(gainDb(10000.0, rate), gainDb(10000.0, 48000.0), 0.1);
        EXPECT_NEAR(gainDb(500.0, rate), gainDb(500.0, 48000.0), 0.05);
        EXPECT_NEAR(gainDb(38.0, rate), gainDb(38.0, 48000.0), 0.05);
    }
    EXPECT_NEAR(gainDb(10000.0, 48000.0), 4.0, 0.1);
    EXPECT_LT(gainDb(20.0, 48000.0), -5.0);
}

constexpr double rate = 48000.0;
constexpr uint32_t block = 512;
// A whole number of cycles of every preset's sweep at 120 BPM (8 s is one of
// the slowest, 16 beats), after a second for the glides to settle.
constexpr size_t settle = 48000;
constexpr size_t total = settle + 8 * 48000;

// A plugin made from the built bundle with lilv, its control inputs at their
// defaults until set by symbol.
class Plugin
{
public:
    Plugin(LilvWorld* world, const char* uri, TestHost::UridMap& map)
        : fWorld(world), fOptions(map), fSequence(4096 / 8)
    {
        LilvNode* const node = lilv_new_uri(world, uri);
        fPlugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world), node);
        lilv_node_free(node);
        if (fPlugin == nullptr)
            return;
        const uint32_t n = lilv_plugin_get_num_ports(fPlugin);
        fControls.resize(n);
        lilv_plugin_get_port_ranges_float(fPlugin, nullptr, nullptr, fControls.data());
        fOptions.add(LV2_BUF_SIZE__nominalBlockLength, LV2_ATOM__Int, int32_t(block))
            .add(LV2_BUF_SIZE__maxBlockLength, LV2_ATOM__Int, int32_t(block))
            .add(LV2_BUF_SIZE__sequenceSize, LV2_ATOM__Int, int32_t(fSequence.size() * 8));
        const auto features = TestHost::features({map.feature(), fOptions.feature()});
        fInstance = lilv_plugin_instantiate(fPlugin, rate, features.data());
        if (fInstance == nullptr)
            return;
        for (uint32_t i = 0; i < n; ++i) {
            const LilvPort* const port = lilv_plugin_get_port_by_index(fPlugin, i);
            if (lilv_port_is_a(fPlugin, port, node_(LV2_CORE__ControlPort)))
                lilv_instance_connect_port(fInstance, i, &fControls[i]);
            else if (lilv_port_is_a(fPlugin, port, node_(LV2_ATOM__AtomPort)))
                lilv_instance_connect_port(fInstance, i, fSequence.data());
        }
    }
    ~Plugin()
    {
        if (fInstance != nullptr)
            lilv_instance_free(fInstance);
        for (LilvNode* n : fNodes)
            lilv_node_free(n);
    }
    Plugin(const Plugin&) = delete;
    Plugin& operator=(const Plugin&) = delete;

    bool made() const { return fInstance != nullptr; }
    // Sets a control input; false if the plugin has none of that symbol.
    bool set(const std::string& symbol, float value)
    {
        LilvNode* const s = lilv_new_string(fWorld, symbol.c_str());
        const LilvPort* const port = lilv_plugin_get_port_by_symbol(fPlugin, s);
        lilv_node_free(s);
        if (port == nullptr)
            return false;
        fControls[lilv_port_get_index(fPlugin, port)] = value;
        return true;
    }
    // Connects the plugin's audio ports in their order: the inputs to `in`,
    // the outputs to `out`; returns how many there were of each.
    std::pair<size_t, size_t> connectAudio(const std::vector<float*>& in,
                                           const std::vector<float*>& out)
    {
        size_t i = 0, o = 0;
        for (uint32_t p = 0; p < lilv_plugin_get_num_ports(fPlugin); ++p) {
            const LilvPort* const port = lilv_plugin_get_port_by_index(fPlugin, p);
            if (!lilv_port_is_a(fPlugin, port, node_(LV2_CORE__AudioPort)))
                continue;
            const bool input = lilv_port_is_a(fPlugin, port, node_(LV2_CORE__InputPort));
            size_t& k = input ? i : o;
            const std::vector<float*>& to = input ? in : out;
            if (k < to.size())
                lilv_instance_connect_port(fInstance, p, to[k]);
            ++k;
        }
        return {i, o};
    }
    uint64_t* sequence() { return fSequence.data(); }
    size_t sequenceBytes() const { return fSequence.size() * 8; }
    void activate() { lilv_instance_activate(fInstance); }
    void run(uint32_t n) { lilv_instance_run(fInstance, n); }

private:
    const LilvNode* node_(const char* uri)
    {
        return fNodes.emplace_back(lilv_new_uri(fWorld, uri));
    }

    LilvWorld* fWorld;
    const LilvPlugin* fPlugin = nullptr;
    LilvInstance* fInstance = nullptr;
    TestHost::Options fOptions;
    std::vector<uint64_t> fSequence;
    std::vector<float> fControls;
    std::vector<LilvNode*> fNodes;
};

struct Values
{
    std::string label;
    std::vector<PresetValues::PortValue> ports;
};

class PresetLoudness : public LilvSuite<PresetLoudness>
{
protected:
    // Each of the plugin's presets by URI, in URI order.
    std::map<std::string, Values> presetsOf(const char* plugin)
    {
        std::map<std::string, Values> result;
        LilvNodes* const related = lilv_plugin_get_related(find(plugin), uri(LV2_PRESETS__Preset));
        LILV_FOREACH(nodes, it, related)
        {
            const LilvNode* const preset = lilv_nodes_get(related, it);
            const PresetValues::Preset read = PresetValues::read(world, fMap, preset);
            result[lilv_node_as_uri(preset)] = {read.label, read.ports};
        }
        lilv_nodes_free(related);
        return result;
    }

    // The output's loudness against the input's, in LU: `phaser` set to
    // `phaserValues` and swept by `sweepValues`, in Vorna phaser itself when
    // `phaser` is it, or by Vorna sweep feeding the ext phaser.
    double renderLu(const char* phaser, const std::vector<PresetValues::PortValue>& phaserValues,
                    const std::vector<PresetValues::PortValue>& sweepValues)
    {
        const bool own = std::string(phaser) == vornaPhaserUri;
        Plugin p(world, phaser, fMap);
        Plugin sweep(world, sweepUri, fMap);
        EXPECT_TRUE(p.made() && sweep.made()) << phaser;
        if (!p.made() || !sweep.made())
            return NAN;
        for (const PresetValues::PortValue& v : phaserValues)
            EXPECT_TRUE(p.set(v.symbol, float(v.value))) << v.symbol;
        for (const PresetValues::PortValue& v : sweepValues)
            EXPECT_TRUE((own ? p : sweep).set(v.symbol, float(v.value))) << v.symbol;

        const std::array<std::vector<float>, 2> in = {pink(total, 31, 0.05f),
                                                      pink(total, 32, 0.05f)};
        std::array<std::vector<float>, 2> out = {std::vector<float>(total),
                                                 std::vector<float>(total)};
        std::vector<float> inBlock[2] = {std::vector<float>(block), std::vector<float>(block)};
        std::vector<float> outBlock[2] = {std::vector<float>(block), std::vector<float>(block)};
        std::vector<float> sweepOut(block);
        // Stereo in and out, and the ext phaser's third input the sweep's output;
        // Vorna phaser's position output among its controls.
        EXPECT_EQ(p.connectAudio({inBlock[0].data(), inBlock[1].data(), sweepOut.data()},
                                 {outBlock[0].data(), outBlock[1].data()}),
                  std::make_pair(size_t(own ? 2 : 3), size_t(2)));
        EXPECT_EQ(sweep.connectAudio({}, {sweepOut.data()}), std::make_pair(size_t(0), size_t(1)));
        p.activate();
        sweep.activate();

        Plugin& timed = own ? p : sweep;
        LV2_Atom_Forge forge;
        lv2_atom_forge_init(&forge, static_cast<LV2_URID_Map*>(fMap.feature()->data));
        LV2_Atom_Forge_Frame frame, object;
        for (size_t done = 0; done < total; done += block) {
            const uint32_t n = uint32_t(std::min<size_t>(block, total - done));
            lv2_atom_forge_set_buffer(&forge, reinterpret_cast<uint8_t*>(timed.sequence()),
                                      timed.sequenceBytes());
            lv2_atom_forge_sequence_head(&forge, &frame, 0);
            SweepHost::forgePosition(forge, object, fMap, 0,
                                     SweepHost::rolling(double(done), rate));
            for (int c = 0; c < 2; ++c)
                std::copy_n(in[c].begin() + done, n, inBlock[c].begin());
            if (!own)
                sweep.run(n);
            p.run(n);
            for (int c = 0; c < 2; ++c)
                std::copy_n(outBlock[c].begin(), n, out[c].begin() + done);
        }
        return loudness(out, settle, rate) - loudness(in, settle, rate);
    }

    TestHost::UridMap fMap;
};

// The sweep's values of a whole preset of Vorna phaser.
std::vector<PresetValues::PortValue> sweepPart(const std::vector<PresetValues::PortValue>& all)
{
    static const std::vector<std::string> sweepSymbols = {"shape", "sync",   "beats", "rate",
                                                          "phase", "centre", "depth"};
    std::vector<PresetValues::PortValue> result;
    for (const PresetValues::PortValue& v : all)
        if (std::find(sweepSymbols.begin(), sweepSymbols.end(), v.symbol) != sweepSymbols.end())
            result.push_back(v);
    return result;
}

// Whether `all` holds every value of `part`.
bool holds(const std::vector<PresetValues::PortValue>& all,
           const std::vector<PresetValues::PortValue>& part)
{
    return std::all_of(part.begin(), part.end(), [&](const PresetValues::PortValue& p) {
        return std::any_of(all.begin(), all.end(), [&](const PresetValues::PortValue& a) {
            return a.symbol == p.symbol && a.value == p.value;
        });
    });
}

TEST_F(PresetLoudness, EveryPresetIsWithinSixLuOfItsInputOnPinkNoise)
{
    const std::map<std::string, Values> whole = presetsOf(vornaPhaserUri);
    const std::map<std::string, Values> ext = presetsOf(phaserUri);
    ASSERT_FALSE(whole.empty());
    ASSERT_FALSE(ext.empty());
    const size_t prefix = std::string(presetPrefix).size();
    for (const auto& [presetUri, values] : ext) {
        SCOPED_TRACE(presetUri);
        // With the sweep of each of Vorna phaser's presets that has its tone.
        size_t heard = 0;
        for (const auto& [wholeUri, wholeValues] : whole) {
            if (!holds(wholeValues.ports, values.ports))
                continue;
            const double lu = renderLu(phaserUri, values.ports, sweepPart(wholeValues.ports));
            std::printf("%-28s %-18s with %-32s %+5.1f LU\n", presetUri.substr(prefix).c_str(),
                        values.label.c_str(), wholeUri.substr(prefix).c_str(), lu);
            EXPECT_LE(lu, pinkLimitLu) << values.label << " with " << wholeUri;
            ++heard;
        }
        EXPECT_GT(heard, 0u) << "no preset of Vorna phaser has this tone, to pair it with";
    }
    for (const auto& [presetUri, values] : whole) {
        SCOPED_TRACE(presetUri);
        const double lu = renderLu(vornaPhaserUri, values.ports, {});
        std::printf("%-28s %-18s %+5.1f LU\n", presetUri.substr(prefix).c_str(),
                    values.label.c_str(), lu);
        EXPECT_LE(lu, pinkLimitLu) << values.label;
    }
}

} // namespace
