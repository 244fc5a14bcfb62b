// SPDX-FileCopyrightText: 2026 Oren Valdis
// SPDX-License-Identifier: ISC

// Vorna sweep through its built module, driven as a host drives it: the
// transport as time:Position objects at their frames, against the vorna-sweep
// tool's files and against the position worked out here from the beats.

#include "tests/sweep/SweepTool.hpp"

#include "sweep/Shape.hpp"
#include "tests/support/FloatingPointControl.hpp"
#include "tests/support/HostTraps.hpp"
#include "tests/support/PhaserPorts.hpp"
#include "tests/support/PhaserReference.hpp"
#include "tests/support/RtGuard.hpp"
#include "tests/support/SweepHost.hpp"
#include "tests/support/TestHost.hpp"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

using SweepHost::Event;
using SweepHost::Instance;
using SweepHost::Position;
namespace Port = SweepHost;

constexpr double rate = 48000.0;

// The plugins with Vorna sweep's atom input and controls, for the tables of
// what a hostile host may send: Vorna sweep, and Vorna phaser where the build has it.
const std::vector<SweepHost::Plugin>& sweepingPlugins()
{
    static const std::vector<SweepHost::Plugin> plugins = {
        SweepHost::audioPlugin,
#if defined(VORNA_PHASER_MODULE_PATH)
        SweepHost::vornaPhaser,
#endif
    };
    return plugins;
}

const char* nameOf(SweepHost::Plugin plugin)
{
    return plugin == SweepHost::vornaPhaser ? "Vorna phaser"
           : plugin == SweepHost::cvPlugin  ? "Vorna sweep CV"
                                            : "Vorna sweep";
}

// Distance between two sweep positions on the cycle: 0 and 1 are the same place
// on the phaser's input, so a ramp that wraps one sample apart is no error.
double cycleDistance(double a, double b)
{
    const double d = std::fabs(a - b);
    return std::min(d, 1.0 - d);
}

// The largest cycle distance between two signals, and where it is.
struct Difference
{
    double most = 0.0;
    size_t at = 0;
};
Difference compare(const std::vector<float>& a, const std::vector<float>& b)
{
    Difference d;
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
        const double e = cycleDistance(a[i], b[i]);
        if (e > d.most)
            d = {e, i};
    }
    return d;
}

// A rising ramp at `cycles`.
float ramp(double cycles)
{
    return float(cycles - std::floor(cycles));
}

// The expected output from the song's beat at each frame.
std::vector<float> fromBeats(uint64_t frames, double beatsPerCycle, double phaseCycles,
                             const std::function<double(uint64_t)>& beatAt)
{
    std::vector<float> out(frames);
    for (uint64_t i = 0; i < frames; ++i)
        out[i] = ramp(beatAt(i) / beatsPerCycle + phaseCycles);
    return out;
}

// What hosts send while the transport rolls from the song's start at 120 BPM.
enum class Feed
{
    Nothing,        // no time information at all
    OnceAtStart,    // one position when the transport starts (Ardour, jalv)
    EveryBlock,     // a full position every block (Carla and others)
    BarsEveryBlock, // bar and float bar beat only, every block: no time:beat
    FrameOnly,      // the song frame and tempo only, every block
    ModHost,        // mod-host: a full position every block, time:beat the whole beat in the bar
};

std::vector<Event> feed(Feed kind, uint64_t frames, uint32_t block)
{
    std::vector<Event> events;
    if (kind == Feed::Nothing)
        return events;
    for (uint64_t at = 0; at < frames; at += block) {
        Position p = kind == Feed::ModHost ? SweepHost::modHost(double(at), rate)
                                           : SweepHost::rolling(double(at), rate);
        if (kind == Feed::BarsEveryBlock)
            p.beat.reset();
        if (kind == Feed::FrameOnly)
            p = Position{p.frame, p.speed, {}, {}, {}, {}, p.bpm, {}, {}};
        events.push_back({at, p});
        if (kind == Feed::OnceAtStart)
            break;
    }
    return events;
}

TEST(SweepPlugin, RampLockedToBarsMatchesVornaSweepAt120Bpm)
{
    const uint64_t frames = 10 * 48000;
    struct Case
    {
        Feed feed;
        float beats;
        uint32_t block;
        const char* what;
    };
    const Case cases[] = {
        {Feed::Nothing, 4.0f, 512, "no time information"},
        {Feed::OnceAtStart, 4.0f, 512, "one position at the start"},
        {Feed::EveryBlock, 4.0f, 333, "a position every block"},
        {Feed::BarsEveryBlock, 1.0f, 256, "bars and bar beats every block"},
        {Feed::FrameOnly, 8.0f, 1024, "song frames every block"},
        {Feed::EveryBlock, 0.25f, 64, "a quarter beat per cycle"},
        {Feed::EveryBlock, 64.0f, 4096, "64 beats per cycle"},
        {Feed::ModHost, 4.0f, 128, "mod-host, a bar per cycle"},
        {Feed::ModHost, 8.0f, 256, "mod-host, two bars per cycle"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<float> tool =
            toolOutput("--tempo 120 --beats " + std::to_string(c.beats), frames);
        ASSERT_EQ(tool.size(), frames);
        std::vector<float> outputs[2];
        for (const SweepHost::Plugin plugin : {SweepHost::audioPlugin, SweepHost::cvPlugin}) {
            Instance sweep(rate, 4096, 4096, true, plugin);
            sweep.control(Port::beats) = c.beats;
            sweep.activate();
            outputs[plugin] = sweep.render(frames, c.block, feed(c.feed, frames, c.block));
        }
        const Difference d = compare(outputs[SweepHost::audioPlugin], tool);
        EXPECT_LE(d.most, 1e-6) << "at frame " << d.at;
        EXPECT_EQ(outputs[SweepHost::cvPlugin], outputs[SweepHost::audioPlugin])
            << "Vorna sweep CV differs from Vorna sweep";
        // A glide, not a staircase of held beats, and as far through the cycle
        // as the song has gone (20 beats in 10 s), up to the top of the range.
        const std::vector<float>& ours = outputs[SweepHost::audioPlugin];
        double step = 0.0, highest = 0.0;
        for (size_t i = 1; i < ours.size(); ++i) {
            step = std::max(step, cycleDistance(ours[i], ours[i - 1]));
            highest = std::max(highest, double(ours[i]));
        }
        EXPECT_LE(step, 1e-3);
        EXPECT_GE(highest, std::min(0.999, 20.0 / c.beats - 1e-3));
    }
}

TEST(SweepPlugin, EveryShapeAndPhaseOffsetMatchesVornaSweep)
{
    const uint64_t frames = 3 * 48000 + 17;
    const char* const shapes[] = {"ramp-up", "ramp-down", "triangle", "sine"};
    struct Case
    {
        float degrees;
        const char* cycles;
    };
    const Case phases[] = {{0.0f, "0"}, {90.0f, "0.25"}, {202.5f, "0.5625"}, {360.0f, "1"}};
    for (int shape = 0; shape < 4; ++shape) {
        for (const Case& phase : phases) {
            for (const bool free : {false, true}) {
                SCOPED_TRACE(std::string(shapes[shape]) + ", phase " + phase.cycles +
                             (free ? ", free at 1.5 Hz" : ", tempo 120 BPM, 3 beats"));
                Instance sweep(rate, 1024);
                sweep.control(Port::shape) = float(shape);
                sweep.control(Port::phase) = phase.degrees;
                sweep.control(Port::sync) = free ? SweepHost::freeRun : SweepHost::tempoSync;
                sweep.control(Port::beats) = 3.0f;
                sweep.control(Port::rate) = 1.5f;
                sweep.activate();
                const std::vector<float> ours = sweep.render(
                    frames, 1024,
                    free ? std::vector<Event>{} : feed(Feed::EveryBlock, frames, 1024));
                const std::string args = std::string("--shape ") + shapes[shape] + " --phase " +
                                         phase.cycles +
                                         (free ? " --rate 1.5" : " --tempo 120 --beats 3");
                const std::vector<float> tool = toolOutput(args, frames);
                ASSERT_EQ(tool.size(), frames);
                const Difference d = compare(ours, tool);
                EXPECT_LE(d.most, 1e-6) << "at frame " << d.at;
            }
        }
    }
}

// The position output holds the block's last output sample, bit for bit, in
// both sweeps, whatever the block length, the shape, the travel and the mode;
// with the output left unconnected it holds the sample the output would have
// had, and a block of no frames leaves it.
TEST(SweepPlugin, PositionOutputIsTheBlocksLastSample)
{
    struct Case
    {
        const char* what;
        float shape, sync, centre, depth;
        uint32_t block;
    };
    const Case cases[] = {
        {"ramp up in tempo, blocks of 64", 0.0f, SweepHost::tempoSync, 50.0f, 100.0f, 64},
        {"triangle within 30..70 %, blocks of 1", 2.0f, SweepHost::tempoSync, 50.0f, 40.0f, 1},
        {"sine free at 0.5 Hz, blocks of 1000", 3.0f, SweepHost::freeRun, 70.0f, 50.0f, 1000},
        {"ramp down free, blocks of 4096", 1.0f, SweepHost::freeRun, 50.0f, 100.0f, 4096},
    };
    const auto bits = [](float f) {
        uint32_t b;
        std::memcpy(&b, &f, sizeof b);
        return b;
    };
    for (const SweepHost::Plugin plugin : {SweepHost::audioPlugin, SweepHost::cvPlugin}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(nameOf(plugin)) + ", " + c.what);
            Instance sweep(rate, 4096, 4096, true, plugin);
            Instance unconnected(rate, 4096, 4096, true, plugin);
            for (Instance* i : {&sweep, &unconnected}) {
                i->control(Port::shape) = c.shape;
                i->control(Port::sync) = c.sync;
                i->control(Port::centre) = c.centre;
                i->control(Port::depth) = c.depth;
                i->activate();
            }
            unconnected.connect(Port::out, nullptr);
            ASSERT_EQ(sweep.position(), -1.0f) << "written before any block";
            for (int b = 0; b < 40; ++b) {
                const uint32_t n = b % 7 == 3 ? 1 : c.block; // a short block now and then
                sweep.run(n);
                unconnected.run(n);
                ASSERT_EQ(bits(sweep.position()), bits(sweep.output()[n - 1]))
                    << "block " << b << ": " << sweep.position() << ", the output's "
                    << sweep.output()[n - 1];
                EXPECT_EQ(unconnected.position(), sweep.position()) << "block " << b;
            }
            const float held = sweep.position();
            sweep.run(0);
            EXPECT_EQ(sweep.position(), held);
        }
    }
}

// At their defaults, or left unconnected as a host that knows only the ports
// of 4.0 leaves them, Centre and Depth leave the sweep as it was before they
// existed: each frame is bit for bit the shape at its position.
TEST(SweepPlugin, DefaultCentreAndDepthLeaveEveryShapeBitForBit)
{
    const uint32_t frames = 48000;
    for (const bool connected : {true, false}) {
        for (int shape = 0; shape < VornaSweep::shapeCount; ++shape) {
            SCOPED_TRACE(std::to_string(shape) + (connected ? "" : ", unconnected"));
            Instance sweep(rate, 1024);
            if (!connected) {
                sweep.connect(Port::centre, nullptr);
                sweep.connect(Port::depth, nullptr);
            }
            sweep.control(Port::shape) = float(shape);
            sweep.control(Port::sync) = SweepHost::freeRun;
            sweep.control(Port::rate) = 1.5f;
            sweep.control(Port::phase) = 90.0f;
            sweep.activate();
            std::vector<float> expected(frames);
            VornaSweep::renderShape(VornaSweep::Shape(shape), 0.25, 0.0, 1.5 / rate, 0,
                                    expected.data(), frames);
            const std::vector<float> ours = sweep.render(frames, 1000);
            EXPECT_EQ(std::memcmp(ours.data(), expected.data(), frames * sizeof(float)), 0);
        }
    }
}

// The phaser's reading of a sweep position, from the reference model of its
// equations once its sweep range has settled: the allpass frequency at which it
// puts the notches, and where that lies in its range, in notes from 0 at the
// bottom to 1 at the top.
class PhaserReading
{
public:
    explicit PhaserReading(bool colorOn)
    {
        fPhaser.color = colorOn ? 1.0f : 0.0f;
        fPhaser.init(float(rate));
        // Three seconds bring the range's smoothers (0.1 s) to their targets.
        std::vector<float> silence(4800, 0.0f), out(4800);
        for (int i = 0; i < 30; ++i)
            fPhaser.process(silence.data(), silence.data(), silence.data(), out.data(), out.data(),
                            4800);
    }
    double hz(float position) const
    {
        // The engine takes 1 as 0, the same place in the cycle; the model reads
        // positions below 1 only.
        const double inCycle = position - std::floor(position);
        return (fPhaser.coefficient(inCycle) + 1.0) * rate / 6.283185307179586;
    }
    double fraction(float position) const
    {
        return (69.0 + 12.0 * std::log2(hz(position) / 440.0) - fPhaser.noteLow) /
               (fPhaser.noteHigh - fPhaser.noteLow);
    }
    double hzAtFraction(double fraction) const
    {
        const double note = fPhaser.noteLow + (fPhaser.noteHigh - fPhaser.noteLow) * fraction;
        return 440.0 * std::exp2((note - 69.0) / 12.0);
    }

private:
    PhaserReference::PhaserOf<double> fPhaser;
};

// Centre and Depth set where in the phaser's range the notches travel. Read
// through the phaser's own mapping, with either Color, the notch frequency
// stays within the travel asked for and reaches both of its ends, and it moves
// through the travel as it moves through the whole range with the defaults:
// the same rhythm and curve, frame by frame. The position itself moves without
// a jump, since the phaser's right channel reads it moved on by the stereo
// phase; and vorna-sweep's options give the same samples.
TEST(SweepPlugin, CentreAndDepthKeepTheNotchesWithinTheirTravel)
{
    struct Case
    {
        float centre, depth;
        int shape; // 0 Ramp up, 1 Ramp down, 2 Triangle, 3 Sine
        bool tempo;
        double low, high; // the travel, fractions of the range
    };
    const Case cases[] = {
        {50, 100, 0, false, 0.0, 1.0}, // the defaults: the whole range
        {50, 50, 0, false, 0.25, 0.75},  {30, 40, 2, false, 0.1, 0.5},
        {80, 40, 3, true, 0.6, 1.0},     {25, 30, 1, false, 0.1, 0.4},
        {90, 60, 1, true, 0.6, 1.0},   // cut at the top
        {10, 50, 3, false, 0.0, 0.35}, // cut at the bottom
        {50, 99, 0, true, 0.005, 0.995}, {100, 20, 2, false, 0.9, 1.0},
        {65, 0, 3, false, 0.65, 0.65}, // parked
        {0, 0, 0, false, 0.0, 0.0},      {100, 0, 1, false, 1.0, 1.0},
    };
    const char* const shapes[] = {"ramp-up", "ramp-down", "triangle", "sine"};
    const uint64_t frames = 2 * 48000 + 321; // two cycles and a bit, at 1 Hz
    const PhaserReading readings[] = {PhaserReading(true), PhaserReading(false)};
    // 0.1 cent within the travel, 1 cent from each end: 1/5700 of the range with Color on.
    const double within = std::exp2(0.1 / 1200.0), reach = std::exp2(1.0 / 1200.0);
    for (const Case& c : cases) {
        const std::string args = std::string("--shape ") + shapes[c.shape] +
                                 (c.tempo ? " --tempo 120 --beats 2" : " --rate 1") + " --centre " +
                                 std::to_string(c.centre) + " --depth " + std::to_string(c.depth);
        SCOPED_TRACE(args);
        const auto render = [&](float centre, float depth) {
            Instance sweep(rate, 1024);
            sweep.control(Port::shape) = float(c.shape);
            sweep.control(Port::sync) = c.tempo ? SweepHost::tempoSync : SweepHost::freeRun;
            sweep.control(Port::beats) = 2.0f;
            sweep.control(Port::rate) = 1.0f;
            sweep.control(Port::centre) = centre;
            sweep.control(Port::depth) = depth;
            sweep.activate();
            return sweep.render(
                frames, 333, c.tempo ? feed(Feed::EveryBlock, frames, 333) : std::vector<Event>{});
        };
        const std::vector<float> ours = render(c.centre, c.depth), whole = render(50.0f, 100.0f);

        for (const PhaserReading& phaser : readings) {
            const double lowHz = phaser.hzAtFraction(c.low), highHz = phaser.hzAtFraction(c.high);
            double lowest = INFINITY, highest = 0.0, strayed = 0.0;
            size_t at = 0;
            for (size_t i = 0; i < ours.size(); ++i) {
                const double hz = phaser.hz(ours[i]);
                lowest = std::min(lowest, hz);
                highest = std::max(highest, hz);
                const double wanted = c.low + (c.high - c.low) * phaser.fraction(whole[i]);
                if (std::fabs(phaser.fraction(ours[i]) - wanted) > strayed)
                    strayed = std::fabs(phaser.fraction(ours[i]) - wanted), at = i;
            }
            EXPECT_GE(lowest, lowHz / within) << "asked " << lowHz << " to " << highHz << " Hz";
            EXPECT_LE(highest, highHz * within) << "asked " << lowHz << " to " << highHz << " Hz";
            EXPECT_LE(lowest, lowHz * reach) << "asked " << lowHz << " to " << highHz << " Hz";
            EXPECT_GE(highest, highHz / reach) << "asked " << lowHz << " to " << highHz << " Hz";
            EXPECT_LE(strayed, 1e-5) << "at frame " << at;
        }
        double step = 0.0;
        for (size_t i = 1; i < ours.size(); ++i)
            step = std::max(step, cycleDistance(ours[i], ours[i - 1]));
        EXPECT_LE(step, 1e-3);

        const std::vector<float> tool = toolOutput(args, frames);
        ASSERT_EQ(tool.size(), frames);
        const Difference d = compare(ours, tool);
        EXPECT_LE(d.most, 1e-6) << "from vorna-sweep at frame " << d.at;
    }
}

TEST(SweepPlugin, TempoChangeAndLocateApplyFromTheirFrameInTheBlock)
{
    // Blocks of 1024: both events fall in the middle of the second block.
    const uint64_t frames = 4096;
    const uint64_t change = 1500;
    const double beatAtChange = double(change) / rate * 2.0; // 120 BPM
    struct Case
    {
        const char* what;
        Position position;
        std::function<double(uint64_t)> beatAt;
    };
    Position tempo;
    tempo.bar = 0, tempo.barBeat = float(beatAtChange), tempo.bpm = 90.0f, tempo.speed = 1.0f;
    Position locate;
    locate.beat = 37.5, locate.bpm = 120.0f, locate.speed = 1.0f;
    const Case cases[] = {
        {"tempo change to 90 BPM", tempo,
         [&](uint64_t i) {
             return i < change ? double(i) / rate * 2.0
                               : double(float(beatAtChange)) + double(i - change) / rate * 1.5;
         }},
        {"locate to beat 37.5", locate,
         [&](uint64_t i) {
             return i < change ? double(i) / rate * 2.0 : 37.5 + double(i - change) / rate * 2.0;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Instance sweep(rate, 1024);
        sweep.activate();
        const std::vector<float> ours =
            sweep.render(frames, 1024, {{0, SweepHost::rolling(0, rate)}, {change, c.position}});
        const Difference d = compare(ours, fromBeats(frames, 4.0, 0.0, c.beatAt));
        EXPECT_LE(d.most, 1e-6) << "at frame " << d.at;
    }
}

TEST(SweepPlugin, APositionThatIsNoPlaceInTheSongDoesNotMoveIt)
{
    // Rolling at 120 BPM from the start; at frame 6000 (mid-block) an object whose
    // bar or bar beat is no place in a song, then at 8192 a locate to beat 50.
    // The object's sound fields still count: jalv's speed 0 holds the sweep.
    const uint64_t frames = 12288, odd = 6000, locate = 8192;
    const double held = double(odd) / 24000.0;
    struct Case
    {
        const char* what;
        Position position;
        double speed;
    };
    Position jalv; // the Starting cycle after a locate while rolling, as jalv 1.6.6 sends it
    jalv.frame = 480000, jalv.speed = 0.0f, jalv.bar = std::numeric_limits<int32_t>::min(),
    jalv.barBeat = -2.1486e9f, jalv.beatsPerBar = 4.0f, jalv.bpm = 120.0f;
    Position pastTheBar = SweepHost::rolling(480000.0, rate);
    pastTheBar.beat.reset(), pastTheBar.barBeat = 4.5f;
    Position beforeTheBar = pastTheBar;
    beforeTheBar.barBeat = -0.25f;
    Position negativeBar = pastTheBar;
    negativeBar.bar = -3, negativeBar.barBeat = 1.0f;
    const Case cases[] = {
        {"jalv's starting cycle", jalv, 0.0},
        {"bar beat past the bar", pastTheBar, 1.0},
        {"negative bar beat", beforeTheBar, 1.0},
        {"negative bar", negativeBar, 1.0},
    };
    Position there;
    there.beat = 50.0, there.bpm = 120.0f, there.speed = 1.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Instance sweep(rate, 1024);
        sweep.activate();
        const std::vector<float> ours = sweep.render(
            frames, 1024, {{0, SweepHost::rolling(0, rate)}, {odd, c.position}, {locate, there}});
        const Difference d = compare(ours, fromBeats(frames, 4.0, 0.0, [&](uint64_t i) {
                                         if (i < odd)
                                             return double(i) / 24000.0;
                                         if (i < locate)
                                             return held + c.speed * double(i - odd) / 24000.0;
                                         return 50.0 + double(i - locate) / 24000.0;
                                     }));
        EXPECT_LE(d.most, 1e-6) << "at frame " << d.at;
    }
}

TEST(SweepPlugin, RampsFollowTheBarLinesThroughAMeterChange)
{
    // Bar, bar beat, meter and tempo at the first frame of every block, as
    // Ardour sends them (never time:beat), as mod-host does (with a time:beat
    // that is the whole beat in the bar), and as a host does whose time:beat
    // counts on through the change. 4/4 for bars 0 to 7, then 3/4; with 3 beats
    // per cycle every ramp after the change starts on a bar line.
    enum class Beat
    {
        none,
        wholeBeatInBar,
        countingOn,
    };
    const struct
    {
        Beat beat;
        const char* what;
    } hosts[] = {
        {Beat::none, "as Ardour sends it"},
        {Beat::wholeBeatInBar, "as mod-host sends it"},
        {Beat::countingOn, "with a time:beat that counts on through the change"},
    };
    const uint32_t block = 256;
    const uint64_t frames = 48 * 24000; // to beat 48
    const double changeBeat = 32.0;
    for (const auto& host : hosts) {
        SCOPED_TRACE(host.what);
        std::vector<Event> events;
        for (uint64_t at = 0; at < frames; at += block) {
            const double beat = double(at) / 24000.0;
            const double perBar = beat < changeBeat ? 4.0 : 3.0;
            const double bar = beat < changeBeat ? std::floor(beat / 4.0)
                                                 : 8.0 + std::floor((beat - changeBeat) / 3.0);
            const double barStart = beat < changeBeat ? bar * 4.0 : changeBeat + (bar - 8.0) * 3.0;
            Position p;
            p.frame = int64_t(at), p.speed = 1.0f, p.bar = int64_t(bar);
            p.barBeat = float(beat - barStart), p.beatsPerBar = float(perBar), p.bpm = 120.0f;
            if (host.beat == Beat::wholeBeatInBar)
                p.beat = std::floor(*p.barBeat);
            else if (host.beat == Beat::countingOn)
                p.beat = beat;
            events.push_back({at, p});
        }
        Instance sweep(rate, block);
        sweep.control(Port::beats) = 3.0f;
        sweep.activate();
        const std::vector<float> ours = sweep.render(frames, block, events);
        const Difference d =
            compare(ours, fromBeats(frames, 3.0, 0.0, [&](uint64_t i) {
                        const double beat = double(i) / 24000.0;
                        // In 3/4, a cycle is a bar: the beat within it.
                        return beat < changeBeat ? beat : std::fmod(beat - changeBeat, 3.0);
                    }));
        EXPECT_LE(d.most, 1e-6) << "at frame " << d.at;
    }
}

TEST(SweepPlugin, EventsStampedOutsideTheBlockOrOutOfOrderLandInsideIt)
{
    // A host's stamps are clamped into the block and never run backwards: before
    // the block applies at its first frame, past it after its last, and one
    // earlier than the event before it at that event's frame.
    const auto at = [](double beat) {
        Position p;
        p.beat = beat;
        return p;
    };
    Instance sweep(rate, 256);
    sweep.activate();
    sweep.addPosition(-50, at(10.0));
    sweep.addPosition(200, at(5.0));
    sweep.addPosition(100, at(7.0));
    sweep.addPosition(1000, at(20.0));
    sweep.run(256);
    const std::vector<float> first(sweep.output(), sweep.output() + 256);
    sweep.run(4);
    const auto expect = [](double beat) { return ramp(beat / 4.0); };
    EXPECT_NEAR(first[0], expect(10.0), 1e-6);
    EXPECT_NEAR(first[199], expect(10.0 + 199 / 24000.0), 1e-6);
    EXPECT_NEAR(first[200], expect(7.0), 1e-6); // 5.0 came first, at the same frame
    EXPECT_NEAR(first[255], expect(7.0 + 55 / 24000.0), 1e-6);
    EXPECT_NEAR(sweep.output()[0], expect(20.0), 1e-6);
}

TEST(SweepPlugin, LoopJumpsBackToTheLoopStartEveryPass)
{
    // A loop over bars 2 and 3 (beats 8 to 16, 4 s at 120 BPM), played three
    // times; the host sends the loop start at the frame where it jumps, in the
    // middle of a block of 448.
    const uint64_t loop = 4 * 48000;
    const uint64_t frames = 3 * loop;
    std::vector<Event> events;
    for (uint64_t at = 0; at < frames; at += loop) {
        events.push_back({at, SweepHost::rolling(8.0 * 24000.0, rate)});
    }
    Instance sweep(rate, 448);
    sweep.control(Port::beats) = 3.0f; // no whole cycles per loop: the jump shows
    sweep.activate();
    const std::vector<float> ours = sweep.render(frames, 448, events);
    const Difference d = compare(ours, fromBeats(frames, 3.0, 0.0, [&](uint64_t i) {
                                     return 8.0 + double(i % loop) / 24000.0;
                                 }));
    EXPECT_LE(d.most, 1e-6) << "at frame " << d.at;
}

TEST(SweepPlugin, StoppedTransportHoldsAndSpeedScalesTheSweep)
{
    const uint64_t frames = 20000;
    const uint64_t stop = 5000, relocate = 9000, restart = 14000;
    // Rolls from beat 3, stops, is moved while stopped, then rolls at double speed.
    Position start;
    start.beat = 3.0, start.bpm = 120.0f, start.speed = 1.0f;
    Position stopped;
    stopped.beat = 3.0 + double(stop) / 24000.0, stopped.speed = 0.0f;
    Position moved = stopped;
    moved.beat = 21.25;
    Position faster = moved;
    faster.speed = 2.0f;
    const auto beatAt = [&](uint64_t i) {
        if (i < stop)
            return 3.0 + double(i) / 24000.0;
        if (i < relocate)
            return *stopped.beat;
        if (i < restart)
            return 21.25;
        return 21.25 + 2.0 * double(i - restart) / 24000.0;
    };
    for (const uint32_t block : {1u, 256u, 4096u}) {
        SCOPED_TRACE("blocks of " + std::to_string(block));
        Instance sweep(rate, 4096);
        sweep.activate();
        const std::vector<float> ours = sweep.render(
            frames, block, {{0, start}, {stop, stopped}, {relocate, moved}, {restart, faster}});
        const Difference d = compare(ours, fromBeats(frames, 4.0, 0.0, beatAt));
        EXPECT_LE(d.most, 1e-6) << "at frame " << d.at;
        // Held means exactly the same sample.
        for (uint64_t i = stop; i < relocate; ++i)
            ASSERT_EQ(ours[i], ours[stop]) << i;
        for (uint64_t i = relocate; i < restart; ++i)
            ASSERT_EQ(ours[i], ours[relocate]) << i;
    }
}

TEST(SweepPlugin, FreeRunIsTheSameForEveryBlockSize)
{
    const uint64_t frames = 5 * 48000 + 333;
    const std::vector<float> tool = toolOutput("--rate 0.37", frames);
    ASSERT_EQ(tool.size(), frames);
    std::vector<float> first;
    for (const uint32_t block : {1u, 2u, 3u, 64u, 1000u, 4095u, 4096u}) {
        SCOPED_TRACE("blocks of " + std::to_string(block));
        Instance sweep(rate, 4096);
        sweep.control(Port::sync) = SweepHost::freeRun;
        sweep.control(Port::rate) = 0.37f;
        sweep.activate();
        // The transport means nothing in free mode.
        const std::vector<float> ours = sweep.render(
            frames, block, {{100, SweepHost::rolling(1e6, rate)}, {frames / 2, Position{}}});
        if (first.empty())
            first = ours;
        EXPECT_EQ(ours, first);
        // vorna-sweep is given the rate in double, the plugin 0.37 as a float.
        std::vector<float> expected(frames);
        for (uint64_t i = 0; i < frames; ++i)
            expected[i] = ramp(double(i) * double(0.37f) / rate);
        EXPECT_LE(compare(ours, expected).most, 1e-6);
    }
    // At a rate that is the same in float and double, the tool's samples exactly.
    Instance sweep(rate, 4096);
    sweep.control(Port::sync) = SweepHost::freeRun;
    sweep.control(Port::rate) = 0.375f;
    sweep.activate();
    EXPECT_EQ(sweep.render(frames, 777), toolOutput("--rate 0.375", frames));
}

TEST(SweepPlugin, FreeRateChangeKeepsThePhase)
{
    Instance sweep(rate, 512);
    sweep.control(Port::sync) = SweepHost::freeRun;
    sweep.control(Port::rate) = 2.0f;
    sweep.activate();
    std::vector<float> out = sweep.render(48000 + 100, 512);
    // Two outputs a float rounding apart differ by up to one step of 2^-23.
    const double rounding = 1.2e-7;
    float last = out.back(), lastHz = 2.0f;
    for (const float hz : {20.0f, 0.01f, 7.5f}) {
        sweep.control(Port::rate) = hz;
        out = sweep.render(4096, 512);
        // The block's first frame is where the old rate had got to; the new rate
        // moves on from there.
        EXPECT_NEAR(cycleDistance(out[0], last), lastHz / rate, rounding) << hz << " Hz";
        for (size_t i = 1; i < out.size(); ++i)
            ASSERT_NEAR(cycleDistance(out[i], out[i - 1]), hz / rate, rounding)
                << hz << " Hz, " << i;
        last = out.back();
        lastHz = hz;
    }
}

TEST(SweepPlugin, AnHourOnTheSweepIsStillWhereTheFrameCountSaysItIs)
{
    // An hour at 8 kHz in blocks of 4096, in both modes, from one position at the
    // start: the last block sits where the frame number puts it, with no error
    // gathered on the way (a float phase would be cycles off by now).
    constexpr double slowRate = 8000.0;
    constexpr uint64_t frames = 3600 * 8000;
    constexpr uint32_t block = 4096;
    struct Case
    {
        float sync;
        double cyclesPerFrame;
    };
    const Case cases[] = {
        {SweepHost::tempoSync, 140.0 / 60.0 / 3.0 / slowRate},
        {SweepHost::freeRun, double(7.3f) / slowRate},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sync == SweepHost::freeRun ? "free at 7.3 Hz" : "140 BPM, 3 beats");
        Instance sweep(slowRate, block);
        sweep.control(Port::sync) = c.sync;
        sweep.control(Port::beats) = 3.0f;
        sweep.control(Port::rate) = 7.3f;
        sweep.activate();
        sweep.addPosition(0, SweepHost::rolling(0.0, slowRate, 140.0));
        uint64_t done = 0;
        for (; done + block < frames; done += block)
            sweep.run(block);
        const uint32_t last = uint32_t(frames - done);
        sweep.run(last);
        double most = 0.0;
        for (uint32_t i = 0; i < last; ++i)
            most = std::max(
                most, cycleDistance(sweep.output()[i], ramp(double(done + i) * c.cyclesPerFrame)));
        EXPECT_LE(most, 1e-6);
    }
}

TEST(SweepPlugin, ActivationStartsAgainAt120BpmWithoutTimeInformation)
{
    Instance sweep(rate, 256);
    sweep.activate();
    const std::vector<float> first = sweep.render(20000, 256);
    // A host that locates and then deactivates: activation forgets it.
    sweep.render(256, 256, {{0, SweepHost::rolling(123456.0, rate, 97.0)}});
    sweep.deactivate();
    sweep.activate();
    EXPECT_EQ(sweep.render(20000, 256), first);
}

TEST(SweepPlugin, ControlsOutsideTheirRangesAreClamped)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        uint32_t port;
        float value;
        uint32_t samePort; // the control value it behaves like
        float sameValue;
    };
    const Case cases[] = {
        {Port::beats, 0.0f, Port::beats, 0.25f},    {Port::beats, -3.0f, Port::beats, 0.25f},
        {Port::beats, 1e9f, Port::beats, 64.0f},    {Port::beats, nan, Port::beats, 4.0f},
        {Port::shape, 9.0f, Port::shape, 3.0f},     {Port::shape, -2.0f, Port::shape, 0.0f},
        {Port::shape, nan, Port::shape, 0.0f},      {Port::shape, 1.4f, Port::shape, 1.0f},
        {Port::phase, 450.0f, Port::phase, 90.0f},  {Port::phase, inf, Port::phase, 0.0f},
        {Port::phase, -90.0f, Port::phase, 270.0f}, {Port::centre, 150.0f, Port::centre, 100.0f},
        {Port::centre, -inf, Port::centre, 0.0f},   {Port::centre, nan, Port::centre, 50.0f},
        {Port::depth, -3.0f, Port::depth, 0.0f},    {Port::depth, 1e9f, Port::depth, 100.0f},
        {Port::depth, nan, Port::depth, 100.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("port " + std::to_string(c.port) + " at " + std::to_string(c.value));
        Instance odd(rate, 512), same(rate, 512);
        odd.control(c.port) = c.value;
        same.control(c.port) = c.sameValue;
        odd.activate();
        same.activate();
        const std::vector<float> a = odd.render(30000, 512);
        EXPECT_LE(compare(a, same.render(30000, 512)).most, 1e-6);
    }
    // The free rate too; and an out-of-range sync value is one of the two modes.
    for (const float hz : {0.0f, -1.0f, 1e9f, nan}) {
        Instance odd(rate, 512);
        odd.control(Port::sync) = 7.0f;
        odd.control(Port::rate) = hz;
        odd.activate();
        for (const float v : odd.render(30000, 512))
            ASSERT_TRUE(v >= 0.0f && v <= 1.0f) << hz;
    }
}

TEST(SweepPlugin, NeedsOnlyAWorkingMapAmongCarelessFeatures)
{
    TestHost::UridMap map;
    LV2_URID_Map withoutFunction{nullptr, nullptr};
    const LV2_Feature noUri{nullptr, nullptr}, noUriWithData{nullptr, &withoutFunction};
    const LV2_Feature brokenMap{LV2_URID__map, &withoutFunction};
    const LV2_Feature mapWithoutData{LV2_URID__map, nullptr};
    const LV2_Feature realTime{LV2_CORE__hardRTCapable, nullptr};
    struct Case
    {
        const char* what;
        std::vector<const LV2_Feature*> features;
        bool instantiates;
    };
    const Case cases[] = {
        {"the map", {map.feature()}, true},
        {"the map among features without a URI", {&noUri, map.feature(), &noUriWithData}, true},
        {"features without a URI only", {&noUri, &noUriWithData}, false},
        {"no features", {}, false},
        {"a map without its function", {&realTime, &brokenMap}, false},
        {"a map feature without its map", {&mapWithoutData}, false},
    };
    const LV2_Descriptor* const d = SweepHost::descriptor();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<const LV2_Feature*> list = c.features;
        list.push_back(nullptr);
        const LV2_Handle handle = d->instantiate(d, rate, "", list.data());
        EXPECT_EQ(handle != nullptr, c.instantiates);
        if (handle != nullptr) {
            float out[64];
            d->connect_port(handle, Port::out, out);
            d->activate(handle);
            d->run(handle, 64);
            EXPECT_EQ(out[0], 0.0f);
            d->cleanup(handle);
        }
    }
    EXPECT_EQ(d->instantiate(d, rate, "", nullptr), nullptr);
}

TEST(SweepPlugin, RunAllocatesLocksAndPrintsNothing)
{
    for (const SweepHost::Plugin plugin : sweepingPlugins()) {
        SCOPED_TRACE(nameOf(plugin));
        Instance sweep(rate, 4096, 4096, true, plugin);
        sweep.activate();
        RtGuard::Counts counts;
        std::string printed;
        {
            TestHost::Capture capture(2);
            for (int mode = 0; mode < 8; ++mode) {
                sweep.control(Port::shape) = float(mode % 4);
                sweep.control(Port::sync) = float(mode / 4);
                sweep.control(Port::rate) = 0.5f + float(mode);
                sweep.control(Port::depth) = mode % 2 == 0 ? 100.0f : 40.0f;
                // Positions are written before the guarded call, as a host prepares them.
                sweep.addPosition(0, SweepHost::rolling(1000.0 * mode, rate));
                Position stop;
                stop.speed = 0.0f;
                sweep.addPosition(100, stop);
                sweep.addPosition(3000, SweepHost::rolling(77.0, rate, 140.0, 3.0));
                RtGuard::guarded(counts, [&] { sweep.plugin()->run(sweep.handle(), 4096); });
                sweep.run(0);
            }
            sweep.connect(Port::timeIn, nullptr); // an optional connection
            RtGuard::guarded(counts, [&] { sweep.plugin()->run(sweep.handle(), 64); });
            printed = capture.text();
        }
        EXPECT_EQ(counts.allocations, 0);
        EXPECT_EQ(counts.releases, 0);
        EXPECT_EQ(counts.locks, 0);
        EXPECT_EQ(printed, "");
        if (plugin != SweepHost::audioPlugin)
            continue;

        // The guard sees the module's own allocations, or the zeros above prove nothing.
        if (RtGuard::seesAllocations()) {
            const LV2_Feature map{LV2_URID__map, sweep.mapFeature()};
            const LV2_Feature* const features[] = {&map, nullptr};
            RtGuard::Counts made;
            RtGuard::guarded(made, [&] {
                const LV2_Descriptor* const d = SweepHost::descriptor();
                d->cleanup(d->instantiate(d, rate, "", features));
            });
            EXPECT_GT(made.allocations, 0);
            EXPECT_GT(made.releases, 0);
        }
    }
}

// A host that unmasks floating-point exceptions survives every control value and
// every finite position it can send, in both modes; each case runs in a child.
TEST(SweepPlugin, NoValueItIsSentTrapsAHostThatUnmasksExceptions)
{
    if (!HostTraps::delivered())
        GTEST_SKIP() << "this processor (or its emulator) delivers no trapped exceptions";
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const float fmax = std::numeric_limits<float>::max();
    const float denorm = std::numeric_limits<float>::denorm_min();
    // The block with the hostile value, and one after it.
    for (const SweepHost::Plugin plugin : sweepingPlugins()) {
        SCOPED_TRACE(nameOf(plugin));
        auto play = [plugin](float mode, const std::function<void(Instance&)>& hostile) {
            Instance sweep(rate, 512, 4096, true, plugin);
            sweep.control(Port::sync) = mode;
            sweep.activate();
            sweep.run(512);
            const HostTraps::Unmasked traps;
            hostile(sweep);
            sweep.run(512);
            sweep.run(512);
        };
        for (const float mode : {SweepHost::tempoSync, SweepHost::freeRun}) {
            for (const uint32_t port : {Port::shape, Port::sync, Port::beats, Port::rate,
                                        Port::phase, Port::centre, Port::depth}) {
                for (const float value : {nan, -nan, inf, -inf, fmax, -fmax, denorm, -denorm}) {
                    char what[64];
                    std::snprintf(what, sizeof what, "mode %g, port %u = %g", double(mode), port,
                                  double(value));
                    SCOPED_TRACE(what);
                    EXPECT_EXIT(
                        {
                            play(mode, [&](Instance& s) { s.control(port) = value; });
                            std::_Exit(0);
                        },
                        ::testing::ExitedWithCode(0), "");
                }
            }
            // Vorna phaser's own controls, which its phaser reads.
            for (uint32_t port = PhaserPorts::enable;
                 plugin == SweepHost::vornaPhaser && port <= PhaserPorts::phase; ++port) {
                for (const float value : {nan, inf, -inf, fmax, -fmax, denorm}) {
                    char what[64];
                    std::snprintf(what, sizeof what, "mode %g, phaser port %u = %g", double(mode),
                                  port, double(value));
                    SCOPED_TRACE(what);
                    EXPECT_EXIT(
                        {
                            play(mode, [&](Instance& s) { s.phaserControl(port) = value; });
                            std::_Exit(0);
                        },
                        ::testing::ExitedWithCode(0), "");
                }
            }
        }
        // Positions that pass every check on their values.
        struct Odd
        {
            const char* what;
            Position position;
        };
        std::vector<Odd> positions(6);
        positions[0].what = "a hair after the start, held";
        positions[0].position.beat = 1e-300, positions[0].position.speed = 0.0f;
        positions[1].what = "the smallest tempo";
        positions[1].position.bpm = denorm;
        positions[2].what = "the smallest speed";
        positions[2].position.speed = denorm;
        positions[3].what = "the largest beat, tempo and speed";
        positions[3].position.beat = 4503599627370496.0, positions[3].position.bpm = 1e5f;
        positions[3].position.speed = 1000.0f;
        positions[4].what = "the largest bar, bar beat and bar length";
        positions[4].position.bar = std::numeric_limits<int64_t>::max();
        positions[4].position.barBeat = fmax, positions[4].position.beatsPerBar = fmax;
        positions[5].what = "the last song frame";
        positions[5].position.frame = std::numeric_limits<int64_t>::max();
        for (const Odd& odd : positions) {
            SCOPED_TRACE(odd.what);
            EXPECT_EXIT(
                {
                    play(SweepHost::tempoSync,
                         [&](Instance& s) { s.addPosition(0, odd.position); });
                    std::_Exit(0);
                },
                ::testing::ExitedWithCode(0), "");
        }
        // Sample rates no host should give, refused or taken without a trap; Vorna
        // phaser's phaser wants the options feature, given with no options.
        TestHost::UridMap map;
        const LV2_Options_Option none[] = {{LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr}};
        const LV2_Feature options{LV2_OPTIONS__options, const_cast<LV2_Options_Option*>(none)};
        const LV2_Feature* const features[] = {
            map.feature(), plugin == SweepHost::vornaPhaser ? &options : nullptr, nullptr};
        const LV2_Descriptor* const d = SweepHost::descriptor(plugin);
        const double dnan = std::numeric_limits<double>::quiet_NaN();
        const double dinf = std::numeric_limits<double>::infinity();
        for (const double hostileRate : {dnan, -dnan, dinf, -dinf, 0.0, -1.0, 1e-300, 1e300,
                                         std::numeric_limits<double>::denorm_min()}) {
            SCOPED_TRACE("sample rate " + std::to_string(hostileRate));
            EXPECT_EXIT(
                {
                    const HostTraps::Unmasked traps;
                    const LV2_Handle handle = d->instantiate(d, hostileRate, "", features);
                    if (handle != nullptr) {
                        d->activate(handle);
                        d->run(handle, 64);
                        d->cleanup(handle);
                    }
                    std::_Exit(0);
                },
                ::testing::ExitedWithCode(0), "");
        }
    }
}

// A host that rounds down, up or toward zero gets the sweep that rounding to
// nearest gives, in every shape and both modes, and its own mode back from
// every call.
TEST(SweepPlugin, HostRoundingModeChangesNoSample)
{
    if (!FpControl::known)
        GTEST_SKIP() << "no known floating-point control register on this processor";
    if (!FpControl::inForce())
        GTEST_SKIP() << "valgrind does not emulate floating-point modes";
    // Worked out in round to nearest: a song at 137 BPM in 3/4 from its second
    // bar, then a locate.
    const std::vector<Event> events = {
        {0, SweepHost::rolling(3.0 * rate * 60.0 / 137.0, rate, 137.0, 3.0)},
        {20000, SweepHost::rolling(1234567.0, rate, 137.0, 3.0)}};
    struct Life
    {
        std::vector<float> out;
        uint64_t host = 0;
        std::vector<uint64_t> afterCalls;
    };
    // Between the calls the host does no arithmetic of its own.
    for (const SweepHost::Plugin plugin : sweepingPlugins()) {
        SCOPED_TRACE(nameOf(plugin));
        const auto liveUnder = [&](uint64_t state, float shape, float mode) {
            Life life;
            life.afterCalls.reserve(4);
            const uint64_t saved = FpControl::read();
            FpControl::write(state);
            life.host = FpControl::mode();
            {
                Instance sweep(rate, 512, 4096, true, plugin);
                life.afterCalls.push_back(FpControl::mode());
                sweep.control(Port::shape) = shape;
                sweep.control(Port::sync) = mode;
                sweep.control(Port::beats) = 3.0f;
                sweep.control(Port::rate) = 3.7f;
                sweep.control(Port::phase) = 33.0f;
                sweep.activate();
                life.afterCalls.push_back(FpControl::mode());
                life.out = sweep.render(48000, 512, events);
                life.afterCalls.push_back(FpControl::mode());
            }
            life.afterCalls.push_back(FpControl::mode());
            FpControl::write(saved);
            return life;
        };
        const uint64_t base = FpControl::read();
        for (const float mode : {SweepHost::tempoSync, SweepHost::freeRun}) {
            for (const float shape : {0.0f, 1.0f, 2.0f, 3.0f}) {
                const Life nearest = liveUnder(FpControl::withRounding(base, 0), shape, mode);
                for (const FpControl::Rounding& rounding : FpControl::directedRoundings) {
                    char what[96];
                    std::snprintf(what, sizeof what, "%s, shape %g, rounding %s",
                                  mode == SweepHost::tempoSync ? "tempo sync" : "free run",
                                  double(shape), rounding.name);
                    SCOPED_TRACE(what);
                    const Life directed =
                        liveUnder(FpControl::withRounding(base, rounding.bits), shape, mode);
                    ASSERT_EQ(directed.host & FpControl::roundingField, rounding.bits);
                    for (uint64_t after : directed.afterCalls)
                        EXPECT_EQ(after, directed.host) << std::hex << after;
                    ASSERT_EQ(directed.out.size(), nearest.out.size());
                    EXPECT_EQ(std::memcmp(directed.out.data(), nearest.out.data(),
                                          nearest.out.size() * sizeof(float)),
                              0);
                }
            }
        }
    }
}

// A sequence written byte by byte, for atoms no forge would make.
class RawSequence
{
public:
    explicit RawSequence(Instance& host) : fHost(host) {}

    RawSequence& event(int64_t frame, uint32_t type, uint32_t size)
    {
        u64(uint64_t(frame));
        u32(size);
        u32(type);
        return *this;
    }
    RawSequence& objectHeader(uint32_t otype) { return u32(0).u32(otype); }
    RawSequence& property(const char* key, uint32_t type, uint32_t size)
    {
        return u32(fHost.urid(key)).u32(0).u32(size).u32(type);
    }
    RawSequence& u32(uint32_t v) { return bytes(&v, 4); }
    RawSequence& u64(uint64_t v) { return bytes(&v, 8); }
    RawSequence& f64(double v) { return bytes(&v, 8); }
    RawSequence& pad()
    {
        while (fBody.size() % 8 != 0)
            fBody.push_back(0);
        return *this;
    }

    // Writes the sequence header (its declared size given, or the real one) and
    // the body into the host's buffer of `capacity` bytes. With its real size it
    // goes at the buffer's very end (the port is connected there), so reading
    // one byte past the sequence is reading past the buffer.
    void store(uint32_t capacity, uint32_t type, int64_t declared = -1, uint32_t unit = 0)
    {
        pad();
        uint8_t* const buffer = fHost.sequenceBuffer();
        std::memset(buffer, 0, capacity);
        const uint32_t size = declared < 0 ? uint32_t(fBody.size() + 8) : uint32_t(declared);
        const size_t offset = declared < 0 ? capacity - 16 - fBody.size() : 0;
        const uint32_t header[4] = {size, type, unit, 0};
        std::memcpy(buffer + offset, header, 16);
        std::memcpy(buffer + offset + 16, fBody.data(),
                    std::min<size_t>(fBody.size(), capacity - 16));
        fHost.connect(Port::timeIn, buffer + offset);
    }

private:
    RawSequence& bytes(const void* data, size_t n)
    {
        const auto* const p = static_cast<const uint8_t*>(data);
        fBody.insert(fBody.end(), p, p + n);
        return *this;
    }

    Instance& fHost;
    std::vector<uint8_t> fBody;
};

TEST(SweepPlugin, MalformedAtomsAreIgnoredAndNeverReadPastTheirEnd)
{
    // Each case holds a locate to beat 10 that must not be taken (the output
    // stays the plain 120 BPM run from 0), except where a valid event comes
    // before the fault. Each sequence ends where the host's buffer ends (or,
    // claiming more, fills a buffer of the told size), so a read beyond it
    // shows under AddressSanitizer and valgrind.
    constexpr uint32_t capacity = 256;
    struct Case
    {
        const char* what;
        bool taken; // the locate is valid and reaches the plugin
        bool tellCapacity;
        std::function<void(Instance&, RawSequence&)> write;
    };
    const auto beatProperty = [](RawSequence& s, uint32_t type, uint32_t size) {
        s.property(LV2_TIME__beat, type, size);
    };
    const auto locate = [](Instance& h, RawSequence& s) {
        s.event(0, h.urid(LV2_ATOM__Object), 8 + 16 + 8)
            .objectHeader(h.urid(LV2_TIME__Position))
            .property(LV2_TIME__beat, h.urid(LV2_ATOM__Double), 8)
            .f64(10.0);
    };
    const auto seq = [](Instance& h) { return h.urid(LV2_ATOM__Sequence); };
    const Case cases[] = {
        {"a valid locate (the control case)", true, true,
         [&](Instance& h, RawSequence& s) {
             locate(h, s);
             s.store(capacity, seq(h));
         }},
        {"the same as an atom:Blank (older hosts)", true, true,
         [&](Instance& h, RawSequence& s) {
             s.event(0, h.urid(LV2_ATOM__Blank), 32)
                 .objectHeader(h.urid(LV2_TIME__Position))
                 .property(LV2_TIME__beat, h.urid(LV2_ATOM__Double), 8)
                 .f64(10.0);
             s.store(capacity, seq(h));
         }},
        {"sequence declared larger than the buffer", true, true,
         [&](Instance& h, RawSequence& s) {
             locate(h, s);
             // Past the locate, an event whose header is cut by the buffer's end.
             s.store(capacity, seq(h), 0x7ffffff0);
             uint8_t* const b = h.sequenceBuffer();
             const uint32_t bigEvent[4] = {0, 0, 0xffffff00u, h.urid(LV2_ATOM__Object)};
             std::memcpy(b + 16 + 48, bigEvent, 16);
         }},
        {"event larger than the sequence", false, true,
         [&](Instance& h, RawSequence& s) {
             s.event(0, h.urid(LV2_ATOM__Object), 4000)
                 .objectHeader(h.urid(LV2_TIME__Position))
                 .property(LV2_TIME__beat, h.urid(LV2_ATOM__Double), 8)
                 .f64(10.0);
             s.store(capacity, seq(h));
         }},
        {"event header cut off", false, false,
         [&](Instance& h, RawSequence& s) {
             s.u64(0).u32(32);
             s.store(capacity, seq(h), 8 + 12);
         }},
        {"object shorter than its own header", false, true,
         [&](Instance& h, RawSequence& s) {
             s.event(0, h.urid(LV2_ATOM__Object), 4).u32(h.urid(LV2_TIME__Position)).pad();
             s.store(capacity, seq(h));
         }},
        {"property value running past the object", false, true,
         [&](Instance& h, RawSequence& s) {
             s.event(0, h.urid(LV2_ATOM__Object), 8 + 16 + 8)
                 .objectHeader(h.urid(LV2_TIME__Position))
                 .property(LV2_TIME__beat, h.urid(LV2_ATOM__Double), 64)
                 .f64(10.0);
             s.store(capacity, seq(h));
         }},
        {"beat as a string", false, true,
         [&](Instance& h, RawSequence& s) {
             s.event(0, h.urid(LV2_ATOM__Object), 8 + 16 + 8)
                 .objectHeader(h.urid(LV2_TIME__Position));
             beatProperty(s, h.urid(LV2_ATOM__String), 8);
             s.u64(0x302e3031); // "10.0"
             s.store(capacity, seq(h));
         }},
        {"double of the wrong size", false, true,
         [&](Instance& h, RawSequence& s) {
             s.event(0, h.urid(LV2_ATOM__Object), 8 + 16 + 8)
                 .objectHeader(h.urid(LV2_TIME__Position));
             beatProperty(s, h.urid(LV2_ATOM__Double), 4);
             s.f64(10.0);
             s.store(capacity, seq(h));
         }},
        {"NaN beat", false, true,
         [&](Instance& h, RawSequence& s) {
             s.event(0, h.urid(LV2_ATOM__Object), 8 + 16 + 8)
                 .objectHeader(h.urid(LV2_TIME__Position));
             beatProperty(s, h.urid(LV2_ATOM__Double), 8);
             s.f64(std::numeric_limits<double>::quiet_NaN());
             s.store(capacity, seq(h));
         }},
        {"beat beyond any song", false, true,
         [&](Instance& h, RawSequence& s) {
             s.event(0, h.urid(LV2_ATOM__Object), 8 + 16 + 8)
                 .objectHeader(h.urid(LV2_TIME__Position));
             beatProperty(s, h.urid(LV2_ATOM__Double), 8);
             s.f64(1e300);
             s.store(capacity, seq(h));
         }},
        {"tempo and speed beyond any song", false, true,
         [&](Instance& h, RawSequence& s) {
             s.event(0, h.urid(LV2_ATOM__Object), 8 + 2 * (16 + 8))
                 .objectHeader(h.urid(LV2_TIME__Position))
                 .property(LV2_TIME__beatsPerMinute, h.urid(LV2_ATOM__Double), 8)
                 .f64(1e300)
                 .property(LV2_TIME__speed, h.urid(LV2_ATOM__Double), 8)
                 .f64(-1e300);
             s.store(capacity, seq(h));
         }},
        {"an object of another type", false, true,
         [&](Instance& h, RawSequence& s) {
             s.event(0, h.urid(LV2_ATOM__Object), 8 + 16 + 8)
                 .objectHeader(h.urid("http://example.org/NotAPosition"))
                 .property(LV2_TIME__beat, h.urid(LV2_ATOM__Double), 8)
                 .f64(10.0);
             s.store(capacity, seq(h));
         }},
        {"an atom of unknown type", false, true,
         [&](Instance& h, RawSequence& s) {
             s.event(0, h.urid("http://example.org/Unknown"), 8 + 16 + 8)
                 .objectHeader(h.urid(LV2_TIME__Position))
                 .property(LV2_TIME__beat, h.urid(LV2_ATOM__Double), 8)
                 .f64(10.0);
             s.store(capacity, seq(h));
         }},
        {"not a sequence", false, true,
         [&](Instance& h, RawSequence& s) {
             locate(h, s);
             s.store(capacity, h.urid(LV2_ATOM__Tuple));
         }},
        {"beat time stamps", false, true,
         [&](Instance& h, RawSequence& s) {
             locate(h, s);
             s.store(capacity, seq(h), -1, h.urid(LV2_ATOM__beatTime));
         }},
        {"frame time stamps", true, true,
         [&](Instance& h, RawSequence& s) {
             locate(h, s);
             s.store(capacity, seq(h), -1, h.urid(LV2_ATOM__frameTime));
         }},
        // Ardour 7.3 never writes the unit: it is whatever its buffer held.
        {"a unit the host left unset", true, true,
         [&](Instance& h, RawSequence& s) {
             locate(h, s);
             s.store(capacity, seq(h), -1, 0x696f6e20u);
         }},
        // jalv hands over its sequence 4 bytes off the 8-byte alignment LV2 asks
        // for; UndefinedBehaviorSanitizer stops on a header read in place there.
        {"a sequence 4 bytes off its alignment", true, true,
         [&](Instance& h, RawSequence& s) {
             locate(h, s);
             s.store(capacity - 4, seq(h));
         }},
        {"a sequence at an odd address", true, true,
         [&](Instance& h, RawSequence& s) {
             locate(h, s);
             s.store(capacity - 1, seq(h));
         }},
    };
    Position validLocate;
    validLocate.beat = 10.0;
    for (const SweepHost::Plugin plugin : sweepingPlugins()) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(nameOf(plugin)) + ", " + c.what);
            Instance plain(rate, 512, capacity, true, plugin);
            plain.activate();
            const std::vector<float> expected = plain.render(
                512, 512, c.taken ? std::vector<Event>{{0, validLocate}} : std::vector<Event>{});
            Instance sweep(rate, 512, capacity, c.tellCapacity, plugin);
            sweep.activate();
            RawSequence raw(sweep);
            c.write(sweep, raw);
            sweep.run(512);
            EXPECT_EQ(std::vector<float>(sweep.output(), sweep.output() + 512), expected);
            EXPECT_EQ(sweep.position(), plain.position());
        }
    }
}

} // namespace
