// Sample-by-sample form of the phaser, included inside an anonymous namespace by
// a kernel source file. Uses compiler built-ins only, so that nothing with
// outside linkage is emitted from a file compiled for a wider instruction set.

using VornaPhaserDspDetail::CallValues;
using VornaPhaserDspDetail::ChannelState;
using VornaPhaserDspDetail::coefficientLimit;
using VornaPhaserDspDetail::runLength;
using VornaPhaserDspDetail::wrapPosition;

// Allpass coefficient for a sweep position in [0, 1).
inline float coefficientAt(const mydsp& d, float position, float noteLow, float noteHigh)
{
    const float* table = VornaPhaserDsp::sweepTable;
    const float x = position * 128.0f;
    const int i0 = static_cast<int>(x);
    const float t = __builtin_truncf(x);
    const int i1 = (i0 + 1) & 127;
    const float shape = table[i0] * (t + 1.0f - x) + (x - t) * table[i1];
    const float note = (noteLow - 69.0f) + (noteHigh - noteLow) * shape;
    const float c = d.pitchScale * __builtin_exp2f(note * 0.083333336f) - 1.0f;
    // Keeps each section's pole inside the unit circle; NaN passes unchanged.
    return c < coefficientLimit ? c : (c >= coefficientLimit ? coefficientLimit : c);
}

inline float channelSample(const mydsp& d, ChannelState& s, float in, float c, float p,
                           float depthB, float activeGain, float dryGain, float wetGain)
{
    const float y = in + d.dcPole * s.inputMemory;
    const float hp = d.dcGain * y + d.dcGainNeg * s.inputMemory;
    s.inputMemory = y;

    const float v = s.stage4 + p * s.feedbackMemory;
    const float fb = 0.5f * (1.0f + p) * v - 0.5f * (1.0f + p) * s.feedbackMemory;
    s.feedbackMemory = v;

    const float u = hp + depthB * fb;
    const float node0 = u - c * s.stage0;
    const float node1 = c * (node0 - s.stage1) + s.stage0;
    const float node2 = c * (node1 - s.stage2) + s.stage1;
    const float node3 = c * (node2 - s.stage3) + s.stage2;
    const float wet = c * node3 + s.stage3;
    s.stage0 = node0;
    s.stage1 = node1;
    s.stage2 = node2;
    s.stage3 = node3;
    s.stage4 = wet;

    return in * (1.0f - activeGain) + activeGain * (wetGain * wet + dryGain * in);
}

void processScalar(mydsp& d, const CallValues& v, const float* inLeft, const float* inRight,
                   const float* sweep, float* outLeft, float* outRight, int32_t count)
{
    const float pole = d.smoothPole;
    const float stereoIn = d.smoothGain * v.stereoTarget;
    const float cutoffIn = d.smoothGain * v.cutoffTargetHz;
    const float noteLowIn = d.smoothGain * v.noteLowTarget;
    const float noteHighIn = d.smoothGain * v.noteHighTarget;
    const float depthAIn = d.depthGain * v.feedbackDepth;
    const float depthBGain = d.smoothGain * v.feedbackScale;
    const float activeIn = d.smoothGain * v.activeTarget;
    const float dryIn = d.smoothGain * v.dryTarget;
    const float wetIn = d.smoothGain * v.wetTarget;

    for (int32_t k = 0; k < count; ++k) {
        d.stereoOffset = pole * d.stereoOffset + stereoIn;
        d.cutoff = pole * d.cutoff + cutoffIn;
        d.noteLow = pole * d.noteLow + noteLowIn;
        d.noteHigh = pole * d.noteHigh + noteHighIn;
        d.depthA = pole * d.depthA + depthAIn;
        d.depthB = pole * d.depthB + depthBGain * d.depthA;
        d.activeGain = pole * d.activeGain + activeIn;
        d.dryGain = pole * d.dryGain + dryIn;
        d.wetGain = pole * d.wetGain + wetIn;

        const float p = __builtin_expf(-d.cutoff * v.poleFactor);

        const float left = wrapPosition(sweep[k]);
        const float z = left + d.stereoOffset;
        const float right = wrapPosition(z - __builtin_truncf(z));

        const float cLeft = coefficientAt(d, left, d.noteLow, d.noteHigh);
        const float cRight = coefficientAt(d, right, d.noteLow, d.noteHigh);

        const float inL = inLeft[k];
        const float inR = inRight[k];
        outLeft[k] = channelSample(d, d.channel[0], inL, cLeft, p, d.depthB, d.activeGain,
                                   d.dryGain, d.wetGain);
        outRight[k] = channelSample(d, d.channel[1], inR, cRight, p, d.depthB, d.activeGain,
                                    d.dryGain, d.wetGain);
    }
}
