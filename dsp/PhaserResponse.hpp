// SPDX-FileCopyrightText: 2026 Oren Valdis
// SPDX-License-Identifier: ISC

// Placeholder until the engine's own response lands: the declaration the
// pictures are drawn against, with a rough four-stage allpass behind it.
#pragma once

struct PhaserSettings
{
    float bypass = 0.0f; // above 0.5: bypassed (the response is then flat, 0 dB)
    float color = 1.0f;
    float feedbackDepth = 75.0f;      // %
    float feedbackHpfCutoff = 500.0f; // Hz
    float mix = 50.0f;                // %
    float stereoPhase = 0.0f;         // degrees
};

class PhaserResponse
{
public:
    PhaserResponse(const PhaserSettings& settings, double position, double sampleRate);
    double gainDb(int channel, double hz) const;
    double allpassHz(int channel) const;

private:
    PhaserSettings fSettings;
    double fSampleRate;
    double fHz[2];
};
