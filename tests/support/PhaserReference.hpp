// SPDX-FileCopyrightText: 2026 Oren Valdis
// SPDX-License-Identifier: ISC

// A plain sample-by-sample phaser written straight from its equations, with
// nothing shared with the engine: the yardstick for every kernel.
#pragma once

#include "tests/support/PhaserPorts.hpp"

#include <cmath>
#include <cstdint>

namespace PhaserReference {

// Real is float for the engine's own precision; double shows how far single
// precision itself strays from the exact result.
template <typename Real> struct Channel
{
    // Each holds the previous sample's recursive value of a one-pole high-pass: the input's DC
    // blocker and the bass cut in the feedback path.
    Real inputMemory = 0, feedbackMemory = 0;
    // The first four are the all-pass chain's previous node values; stage4 is the last wet sample,
    // which feeds the loop.
    Real stage0 = 0, stage1 = 0, stage2 = 0, stage3 = 0, stage4 = 0;
};

// Call init before process: until then the table and the filter gains are zero. State lives in
// members, so splitting a run into blocks does not change the output while the parameters stay the
// same.
template <typename Real> struct PhaserOf
{
    // Parameters, as the engine stores them.
    float bypass = PhaserPorts::parameters[0].def, color = PhaserPorts::parameters[1].def,
          feedbackDepth = PhaserPorts::parameters[2].def,
          feedbackHpfCutoff = PhaserPorts::parameters[3].def, mix = PhaserPorts::parameters[4].def,
          stereoPhase = PhaserPorts::parameters[5].def;
    float bypassMeter = 0;

    Real rate = 1, smoothPole = 0, smoothGain = 0, dcPole = 0, depthGain = 0, invRate = 0,
         dcGain = 0, dcGainNeg = 0, pitchScale = 0;
    Real table[128] = {};

    Real stereoOffset = 0, cutoff = 0, noteLow = 0, noteHigh = 0, depthA = 0, depthB = 0,
         activeGain = 0, dryGain = 0, wetGain = 0;
    Channel<Real> channel[2];

    void init(float sampleRate)
    {
        for (int i = 0; i < 128; ++i) {
            Real x = i * Real(0.0078125);
            Real f = x - std::trunc(x);
            Real m = f < Real(0.5) ? f : std::trunc(x) + 1 - x;
            // With m rising 0 to 0.5 and falling back, the table goes from 1 at index 0 to about 0
            // at index 64 and up again.
            table[i] = std::fma(-std::sin(m * Real(2.693442f)), Real(1.0256411f), Real(1));
        }
        // A NaN rate becomes 1, and others are clamped to 1..192000, so the divisions below never
        // see zero.
        float r = std::trunc(sampleRate);
        rate = std::fmin(192000.0f, std::fmax(1.0f, std::isnan(r) ? 1.0f : r));
        smoothPole = std::exp(Real(-10) / rate);
        smoothGain = 1 - smoothPole;
        dcPole = std::exp(Real(-207.34511f) / rate);
        depthGain = Real(0.01f) * smoothGain;
        invRate = 1 / rate;
        dcGain = Real(0.5) * (1 + dcPole);
        dcGainNeg = -dcGain;
        pitchScale = Real(2764.6016f) / rate;
        clear();
    }

    // Parameters and bypassMeter survive. As the gains restart from zero, the output begins as the
    // dry input and fades to its targets.
    void clear()
    {
        stereoOffset = cutoff = noteLow = noteHigh = depthA = depthB = 0;
        activeGain = dryGain = wetGain = 0;
        channel[0] = channel[1] = Channel<Real>{};
    }

    // Position must lie in [0, 1): at 1 the index would be 128, one past the table.
    Real coefficient(Real position) const
    {
        Real x = position * 128;
        int i0 = static_cast<int>(x);
        Real t = std::trunc(x);
        // The last entry blends into the first: position 0.99609375 gives x = 127.5, the mean of
        // table[127] and table[0].
        int i1 = (i0 + 1) % 128;
        Real shape = table[i0] * (t + 1 - x) + (x - t) * table[i1];
        Real note = (noteLow - 69) + (noteHigh - noteLow) * shape;
        return pitchScale * std::exp2(note * Real(0.083333336f)) - 1;
    }

    void process(const float* inLeft, const float* inRight, const float* sweep, float* outLeft,
                 float* outRight, int32_t count)
    {
        if (count <= 0)
            return;
        bool colorOn = static_cast<int>(color) != 0;
        // Degrees become turns; the added 1 keeps the sum positive for negative phases. At -90 the
        // offset is 0.75, so sweep 0.5 gives 1.25, wrapped to 0.25.
        Real stereoTarget = 1 + stereoPhase * Real(0.0027777778f);
        Real lowTarget = colorOn ? Real(39.486820f) : Real(62.369507f);
        Real highTarget = colorOn ? Real(96.863136f) : Real(114.232643f);
        Real scale = colorOn ? Real(1) : Real(0.1f);
        Real activeTarget = bypass > 0.5f ? 0 : 1;
        // Equal-power mix: 50 gives about 0.707 for both gains.
        Real dryTarget = std::cos(mix * Real(0.015707964f));
        Real wetTarget = std::sin(mix * Real(0.015707964f));
        Real poleFactor = invRate * Real(6.2831855f);

        for (int32_t k = 0; k < count; ++k) {
            stereoOffset = smoothPole * stereoOffset + smoothGain * stereoTarget;
            cutoff = smoothPole * cutoff + smoothGain * feedbackHpfCutoff;
            noteLow = smoothPole * noteLow + smoothGain * lowTarget;
            noteHigh = smoothPole * noteHigh + smoothGain * highTarget;
            depthA = smoothPole * depthA + depthGain * feedbackDepth;
            // Uses the depthA just updated, so feedback depth passes two smoothers in series.
            depthB = smoothPole * depthB + smoothGain * scale * depthA;
            activeGain = smoothPole * activeGain + smoothGain * activeTarget;
            dryGain = smoothPole * dryGain + smoothGain * dryTarget;
            wetGain = smoothPole * wetGain + smoothGain * wetTarget;

            Real p = std::exp(-cutoff * poleFactor);
            Real z = sweep[k] + stereoOffset;
            Real c[2] = {coefficient(sweep[k]), coefficient(z - std::trunc(z))};
            const float* in[2] = {inLeft, inRight};
            float* out[2] = {outLeft, outRight};
            for (int ch = 0; ch < 2; ++ch) {
                Channel<Real>& s = channel[ch];
                Real x = in[ch][k];
                Real y = x + dcPole * s.inputMemory;
                Real hp = dcGain * y + dcGainNeg * s.inputMemory;
                s.inputMemory = y;
                // Feedback comes from the previous sample's wet output; this delay lets the loop
                // be computed directly.
                Real v = s.stage4 + p * s.feedbackMemory;
                Real fb = Real(0.5) * (1 + p) * v - Real(0.5) * (1 + p) * s.feedbackMemory;
                s.feedbackMemory = v;
                Real u = hp + depthB * fb;
                // Four first-order all-pass sections in series, each node serving as one section's
                // output and the next one's state. With c = 0 the chain is a plain four-sample
                // delay.
                Real node0 = u - c[ch] * s.stage0;
                Real node1 = c[ch] * (node0 - s.stage1) + s.stage0;
                Real node2 = c[ch] * (node1 - s.stage2) + s.stage1;
                Real node3 = c[ch] * (node2 - s.stage3) + s.stage2;
                Real wet = c[ch] * node3 + s.stage3;
                // Stored only now, because the node equations above need the previous sample's
                // values.
                s.stage0 = node0;
                s.stage1 = node1;
                s.stage2 = node2;
                s.stage3 = node3;
                s.stage4 = wet;
                // Bypass crossfades to the untouched input while the filters keep running.
                out[ch][k] = static_cast<float>(x * (1 - activeGain) +
                                                activeGain * (wetGain * wet + dryGain * x));
            }
        }
        // Nears 1 with the effect active and 0 when bypassed.
        bypassMeter = static_cast<float>(activeGain);
    }
};

using Phaser = PhaserOf<float>;

} // namespace PhaserReference
