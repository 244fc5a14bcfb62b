// SPDX-FileCopyrightText: 2026 Oren Valdis
// SPDX-License-Identifier: ISC

// What the phaser does to a steady tone while its sweep stands still: the
// transfer function of the engine's equations, for pictures of the current
// settings. No host types, no allocation; any thread.
#pragma once

// The ext phaser's controls, in their units; values out of range are taken as
// the engine's range ends, and NaN as the default.
struct PhaserSettings
{
    float bypass = 0.0f; // above 0.5: the input passes, and the response is flat
    float color = 1.0f;
    float feedbackDepth = 75.0f;      // %
    float feedbackHpfCutoff = 500.0f; // Hz
    float mix = 50.0f;                // %
    float stereoPhase = 0.0f;         // degrees
};

class PhaserResponse
{
public:
    // The engine's response with every control settled at `settings` and the
    // left channel's sweep held at `position` (wrapped into 0..1 as the engine
    // wraps it; NaN and infinities read as 0), at `sampleRate` (as init takes it).
    PhaserResponse(const PhaserSettings& settings, double position, double sampleRate);

    // Gain of channel 0 (left) or 1 (right) for a tone of `hz`, in dB, within
    // -120 to +60 dB. Frequencies at or above half the rate give the gain there.
    double gainDb(int channel, double hz) const;

    // Where the allpass stages turn the phase by half of their travel: the
    // frequency f of their coefficient 2 pi f / rate - 1.
    double allpassHz(int channel) const;

    double sampleRate() const { return fRate; }

private:
    double fRate;
    bool fBypassed;
    double fDry, fWet;
    double fDcPole, fDcGain;
    double fFeedbackPole, fFeedbackGain; // depth * 0.5 (1 + p)
    double fCoefficient[2];
};
