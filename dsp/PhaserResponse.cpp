// SPDX-FileCopyrightText: 2026 Oren Valdis
// SPDX-License-Identifier: ISC

#include "dsp/PhaserResponse.hpp"

#include <cmath>
#include <complex>

PhaserResponse::PhaserResponse(const PhaserSettings& settings, double position, double sampleRate)
    : fSettings(settings), fSampleRate(sampleRate)
{
    for (int c = 0; c < 2; ++c) {
        double p = position + (c == 1 ? settings.stereoPhase / 360.0 : 0.0);
        p -= std::floor(p);
        const double tri = p < 0.5 ? 2.0 * p : 2.0 - 2.0 * p;
        fHz[c] = 100.0 * std::pow(2.0, tri * 6.0);
    }
}

double PhaserResponse::gainDb(int channel, double hz) const
{
    if (fSettings.bypass > 0.5f)
        return 0.0;
    const double w = 2.0 * M_PI * hz / fSampleRate;
    const double t = std::tan(M_PI * fHz[channel != 0] / fSampleRate);
    const double a = (t - 1.0) / (t + 1.0);
    const std::complex<double> z = std::polar(1.0, -w);
    std::complex<double> ap = (a + z) / (1.0 + a * z);
    ap = ap * ap * ap * ap;
    const double m = fSettings.mix / 100.0;
    const double fb = fSettings.feedbackDepth / 100.0 * 0.7;
    const std::complex<double> h = (1.0 - m) + m * ap / (1.0 - fb * ap);
    const double g = std::abs(h);
    return g > 1e-6 ? 20.0 * std::log10(g) : -120.0;
}

double PhaserResponse::allpassHz(int channel) const
{
    return fHz[channel != 0];
}
