// SPDX-FileCopyrightText: 2026 Oren Valdis
// SPDX-License-Identifier: ISC

#include "dsp/PhaserResponse.hpp"

#include "dsp/VornaPhaserDspInternal.hpp"

#include <cmath>
#include <complex>

namespace {

constexpr double pi = 3.14159265358979323846;

double settled(float value, const VornaPhaserDsp::ParameterRange& range)
{
    if (std::isnan(value))
        return range.def;
    return value < range.min ? range.min : value > range.max ? range.max : value;
}

double rangeValue(float value, uint32_t index)
{
    return settled(value, *VornaPhaserDsp::parameterRange(index));
}

// The engine's shape table, read as its kernels read it: linear steps between
// entries, the last one leading back to the first.
double shapeAt(double position)
{
    const double x = position * 128.0;
    const int i = static_cast<int>(x) & 127;
    const double value = VornaPhaserDsp::sweepTable[i];
    const double next = VornaPhaserDsp::sweepTable[(i + 1) % 128];
    return value + (x - std::floor(x)) * (next - value);
}

double wrapped(double position)
{
    if (!std::isfinite(position))
        return 0.0;
    const double w = position - std::floor(position);
    return w >= 0.0 && w < 1.0 ? w : 0.0;
}

} // namespace

PhaserResponse::PhaserResponse(const PhaserSettings& s, double position, double sampleRate)
{
    VornaPhaserDspDetail::fillSweepTableOnce();
    // As init: fractions go, and the rate stays within 1..192000.
    const double truncated = std::isnan(sampleRate) ? 0.0 : std::trunc(sampleRate);
    fRate = truncated >= 1.0 ? (truncated <= 192000.0 ? truncated : 192000.0) : 1.0;

    const bool colorOn = std::trunc(rangeValue(s.color, 1)) != 0.0;
    const double depth = rangeValue(s.feedbackDepth, 2) * 0.01 * (colorOn ? 1.0 : 0.1);
    const double cutoff = rangeValue(s.feedbackHpfCutoff, 3);
    const double mix = rangeValue(s.mix, 4);
    const double stereo = rangeValue(s.stereoPhase, 5);
    fBypassed = s.bypass > 0.5f;

    fDry = std::cos(mix * pi / 200.0);
    fWet = std::sin(mix * pi / 200.0);
    fDcPole = std::exp(-2.0 * pi * 33.0 / fRate);
    fDcGain = 0.5 * (1.0 + fDcPole);
    fFeedbackPole = std::exp(-2.0 * pi * cutoff / fRate);
    fFeedbackGain = depth * 0.5 * (1.0 + fFeedbackPole);

    // The notes of the sweep's ends, with Color on and off (as the engine's targets).
    const double noteLow = colorOn ? 39.486820 : 62.369507;
    const double noteHigh = colorOn ? 96.863136 : 114.232643;
    const double left = wrapped(position);
    const double right = wrapped(left + 1.0 + stereo / 360.0);
    const double positions[2] = {left, right};
    for (int ch = 0; ch < 2; ++ch) {
        const double note = noteLow + (noteHigh - noteLow) * shapeAt(positions[ch]);
        const double c = 2.0 * pi * 440.0 * std::exp2((note - 69.0) / 12.0) / fRate - 1.0;
        fCoefficient[ch] = c < VornaPhaserDspDetail::coefficientLimit
                               ? c
                               : double(VornaPhaserDspDetail::coefficientLimit);
    }
}

double PhaserResponse::gainDb(int channel, double hz) const
{
    if (fBypassed)
        return 0.0;
    const double c = fCoefficient[channel == 1 ? 1 : 0];
    const double f = std::isnan(hz) || hz < 0.0 ? 0.0 : hz < fRate * 0.5 ? hz : fRate * 0.5;
    using Complex = std::complex<double>;
    const Complex zInv = std::polar(1.0, -2.0 * pi * f / fRate); // z^-1
    const Complex one(1.0, 0.0);
    // The input's high-pass, the four allpass sections and the feedback's
    // high-pass, one sample late, as the kernels' recursion has them.
    const Complex input = fDcGain * (one - zInv) / (one - fDcPole * zInv);
    const Complex allpass = (c + zInv) / (one + c * zInv);
    const Complex chain = allpass * allpass * allpass * allpass;
    const Complex feedback = fFeedbackGain * zInv * (one - zInv) / (one - fFeedbackPole * zInv);
    const Complex wet = input * chain / (one - feedback * chain);
    const double gain = std::abs(fDry + fWet * wet);
    // A loop that the settings make unstable has no steady gain: it shows as
    // the top of the range.
    const double db = 20.0 * std::log10(gain);
    return std::isnan(db) ? 60.0 : db < -120.0 ? -120.0 : db > 60.0 ? 60.0 : db;
}

double PhaserResponse::allpassHz(int channel) const
{
    return (fCoefficient[channel == 1 ? 1 : 0] + 1.0) * fRate / (2.0 * pi);
}
