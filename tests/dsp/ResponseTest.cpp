// SPDX-FileCopyrightText: 2026 Oren Valdis
// SPDX-License-Identifier: ISC

// The pictures' response against the engine itself: a steady tone through the
// engine with its sweep held still comes out with the gain the response gives,
// for each channel, over the settings that shape it.
#include "dsp/PhaserResponse.hpp"
#include "dsp/VornaPhaserDsp.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr float rate = 48000.0f;
// Tones of whole cycles in this many samples (multiples of 10 Hz) are measured.
constexpr int window = 4800;

// The engine's gain for a tone of `hz` on both inputs, once 2 s have settled
// its smoothers and its loop: the tone's amplitude in the output over a window
// of whole cycles.
void measure(const PhaserSettings& s, float position, double hz, double gain[2])
{
    VornaPhaserDsp dsp;
    dsp.init(rate);
    const float values[] = {s.bypass, s.color,      s.feedbackDepth, s.feedbackHpfCutoff,
                            s.mix,    s.stereoPhase};
    for (uint32_t i = 0; i < 6; ++i)
        dsp.setParameter(i, values[i]);
    const int settle = 2 * int(rate), total = settle + window;
    std::vector<float> in(total), sweep(total, position), left(total), right(total);
    for (int n = 0; n < total; ++n)
        in[n] = float(0.25 * std::sin(2.0 * pi * hz * n / rate));
    for (int at = 0; at < total; at += 512) {
        const int len = std::min(512, total - at);
        dsp.process(&in[at], &in[at], &sweep[at], &left[at], &right[at], len);
    }
    const std::vector<float>* outs[2] = {&left, &right};
    for (int ch = 0; ch < 2; ++ch) {
        double a = 0.0, b = 0.0;
        for (int n = settle; n < total; ++n) {
            const double phase = 2.0 * pi * hz * n / rate;
            a += (*outs[ch])[n] * std::sin(phase);
            b += (*outs[ch])[n] * std::cos(phase);
        }
        gain[ch] = std::hypot(a, b) * 2.0 / window / 0.25;
    }
}

TEST(Response, IsTheEnginesGainForSteadyTones)
{
    struct Row
    {
        const char* what;
        PhaserSettings settings;
        float position;
    };
    const Row rows[] = {
        {"defaults, sweep at its bottom", {}, 0.0f},
        {"defaults, sweep rising", {}, 0.2f},
        {"defaults, sweep at its top", {}, 0.5f},
        {"Color off", {0.0f, 0.0f, 75.0f, 500.0f, 50.0f, 0.0f}, 0.3f},
        {"no feedback, all wet", {0.0f, 1.0f, 0.0f, 500.0f, 100.0f, 0.0f}, 0.35f},
        {"most feedback, low bass cut", {0.0f, 1.0f, 99.0f, 10.0f, 50.0f, 0.0f}, 0.1f},
        {"high bass cut, dry", {0.0f, 1.0f, 60.0f, 5000.0f, 20.0f, 0.0f}, 0.7f},
        {"stereo phase 90", {0.0f, 1.0f, 75.0f, 500.0f, 50.0f, 90.0f}, 0.15f},
        {"stereo phase -180", {0.0f, 1.0f, 85.0f, 800.0f, 70.0f, -180.0f}, 0.9f},
        {"bypassed", {1.0f, 1.0f, 75.0f, 500.0f, 50.0f, 0.0f}, 0.25f},
    };
    const double tones[] = {30, 70, 150, 320, 700, 1230, 2500, 5000, 9000, 15000, 20000};
    for (const Row& row : rows) {
        const PhaserResponse response(row.settings, row.position, rate);
        for (double hz : tones) {
            SCOPED_TRACE(testing::Message() << row.what << ", " << hz << " Hz");
            double measured[2];
            measure(row.settings, row.position, hz, measured);
            for (int ch = 0; ch < 2; ++ch) {
                const double expected = std::pow(10.0, response.gainDb(ch, hz) / 20.0);
                EXPECT_NEAR(measured[ch], expected, 0.002 + 0.002 * expected) << "channel " << ch;
            }
        }
    }
}

TEST(Response, PutsTheNotchesWhereTheSweepTakesThem)
{
    // The allpass centre follows the sweep from 80 Hz to 2.2 kHz with Color on
    // (300 Hz to 6 kHz off), as the engine's notes give them.
    const PhaserSettings on, off{0.0f, 0.0f, 75.0f, 500.0f, 50.0f, 0.0f};
    EXPECT_NEAR(PhaserResponse(on, 0.5, rate).allpassHz(0), 80.0, 0.5);
    EXPECT_NEAR(PhaserResponse(on, 0.0, rate).allpassHz(0), 2200.0, 10.0);
    EXPECT_NEAR(PhaserResponse(off, 0.5, rate).allpassHz(0), 300.0, 2.0);
    EXPECT_NEAR(PhaserResponse(off, 0.0, rate).allpassHz(0), 6000.0, 30.0);
    // The right channel half a cycle on at 180 degrees.
    const PhaserSettings wide{0.0f, 1.0f, 75.0f, 500.0f, 50.0f, 180.0f};
    EXPECT_DOUBLE_EQ(PhaserResponse(wide, 0.5, rate).allpassHz(1),
                     PhaserResponse(on, 0.0, rate).allpassHz(0));
}

TEST(Response, TakesAnyValue)
{
    const float nan = std::nanf(""), inf = INFINITY;
    const PhaserSettings wild{nan, inf, -inf, nan, 1e30f, -1e30f};
    for (double position : {0.0, -0.25, 7.5, double(nan), double(inf)}) {
        for (double rateValue : {0.0, -1.0, 1.0, 44100.0, 1e9, double(nan)}) {
            const PhaserResponse response(wild, position, rateValue);
            for (double hz : {-5.0, 0.0, 1000.0, 1e12, double(nan)}) {
                const double db = response.gainDb(0, hz);
                EXPECT_TRUE(std::isfinite(db) && db >= -120.0 && db <= 60.0)
                    << position << " " << rateValue << " " << hz << ": " << db;
            }
            EXPECT_TRUE(std::isfinite(response.allpassHz(1)));
        }
    }
}

} // namespace
