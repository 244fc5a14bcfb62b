// SPDX-FileCopyrightText: 2026 Oren Valdis
// SPDX-License-Identifier: ISC

// The engine's inside: the DSP object's fields, the values fixed per process
// call and the two processing kernels. Only dsp/ and the engine's own tests and
// benchmarks include this; the plugin sees VornaPhaserDsp.hpp alone.
#pragma once

#include "dsp/VornaPhaserDsp.hpp"

#include <cstdint>

namespace VornaPhaserDspDetail {

// Runs are this long so that the per-sample values of a run fit in small stack arrays.
constexpr int runLength = 32;

// Largest float below 1: the allpass coefficient is kept under it, so that every
// section keeps its pole inside the unit circle whatever the rate.
constexpr float coefficientLimit = 0.99999994f;

// A sweep that moves fast enough pumps energy into the feedback loop until it
// overflows; with every control in range the equations alone do not stop it.
// Two bounds that stable use never reaches keep it in check:
// - The chain's output is limited to +-2^12 where it reaches the output mix.
//   In stable use it stays below about 40 times the input's peak, so the limit
//   leaves more than 40 dB, and a runaway is heard at about +70 dBFS at most.
// - The loop's memories run far higher than its output (up to about 2000 times
//   the input's peak at 48 kHz, 4600 times at 192 kHz). At the end of each
//   run, a memory above 2^20, long before any value could overflow, clears the
//   whole signal state, as a value that is not finite does: the smoothers
//   too, since an out-of-range depth held there would keep the loop running
//   away after the control is back in range.
constexpr float wetLimit = 4096.0f;
// Bits of 2^20.
constexpr uint32_t runawayBoundBits = 0x49800000u;

// Memories of one channel; each holds its recursion's output of the previous sample.
struct ChannelState
{
    float inputMemory;
    float feedbackMemory;
    float stage0, stage1, stage2, stage3, stage4;
    // dcGain * inputMemory, the form the kernels run the input high-pass in.
    // Kept from call to call: recomputing it from inputMemory would round
    // differently at every call boundary.
    float scaledInputMemory;
};

// What the kernels take from the parameters and the rate, computed at the start
// of a call only when a parameter changed since the last one. The smoothers'
// inputs are smoothGain (or depthGain) times their targets.
struct CallValues
{
    float stereoIn;   // smoothGain * (1 + stereo phase / 360)
    float cutoffIn;   // smoothGain * feedback bass cut
    float noteLowIn;  // smoothGain * low note target
    float noteHighIn; // smoothGain * high note target
    float depthAIn;   // depthGain * feedback depth
    float depthBGain; // smoothGain * feedback scale, times depthA
    float activeIn;   // smoothGain * active target
    float dryIn;      // smoothGain * cos(mix pi / 200)
    float wetIn;      // smoothGain * sin(mix pi / 200)
    float poleScale;  // -2 pi / rate * log2(e): p = 2^(cutoff * poleScale)
};

// The per-sample values of a run that depend on the smoothers alone. The
// smoothers never quite reach their targets: each stops a few hundred ulp short,
// where a run's closed form maps its start onto itself (after 1 to 2 s). From
// then on every run repeats these values bit for bit, so they are kept from the
// first such run instead of being computed again.
struct SettledRun
{
    float stereoOffset[runLength];
    float noteBase[runLength]; // noteLow - 69
    float noteSpan[runLength]; // noteHigh - noteLow
    float inputGain[runLength];
    float wetGain[runLength];
    float pole[runLength];
    float feedbackGain[runLength];
    float feedbackMemoryGain[runLength];
};

} // namespace VornaPhaserDspDetail

class mydsp;

namespace VornaPhaserDspDetail {
using Kernel = void (*)(mydsp& dsp, const CallValues& values, const float* inLeft,
                        const float* inRight, const float* sweep, float* outLeft, float* outRight,
                        int32_t count);
} // namespace VornaPhaserDspDetail

// The DSP object. Field names follow the engine's equations.
class mydsp : public VornaPhaserDsp::BasicDsp
{
public:
    // Sample rate as given to init, truncated; kept for reference only.
    int32_t fSampleRate = 0;

    // Sample-rate constants.
    float rate = 1.0f;
    float smoothPole = 0.0f;
    float smoothGain = 0.0f;
    float dcPole = 0.0f;
    float depthGain = 0.0f;
    float invRate = 0.0f;
    float dcGain = 0.0f;
    float dcGainNeg = 0.0f;
    float pitchScale = 0.0f;

    // Closed forms of the smoothers over k = 0..32 samples of a run, filled by init:
    // y(k) = smoothPower[k] * y(0) + smoothSum[k] * input, and for the cascaded
    // depthB: depthB(k) = smoothPower[k] * depthB(0)
    //                     + gainB * (depthRamp[k] * depthA(0) + depthSum[k] * inputA).
    float smoothPower[VornaPhaserDspDetail::runLength + 1] = {};
    float smoothSum[VornaPhaserDspDetail::runLength + 1] = {};
    float depthRamp[VornaPhaserDspDetail::runLength + 1] = {};
    float depthSum[VornaPhaserDspDetail::runLength + 1] = {};

    // Active parameters (indices 0 to 5) and the passive bypass meter (index 6).
    float bypass = 0.0f;
    float color = 1.0f;
    float feedbackDepth = 75.0f;
    float feedbackHpfCutoff = 500.0f;
    float mix = 50.0f;
    float stereoPhase = 0.0f;
    // 0 until the first process call, as a cleared engine would report.
    float bypassMeter = 0.0f;

    // Signal state shared by both channels.
    float stereoOffset = 0.0f;
    float cutoff = 0.0f;
    float noteLow = 0.0f;
    float noteHigh = 0.0f;
    float depthA = 0.0f;
    float depthB = 0.0f;
    float activeGain = 0.0f;
    float dryGain = 0.0f;
    float wetGain = 0.0f;
    VornaPhaserDspDetail::ChannelState channel[2] = {};

    // The stream is worked through in runs of runLength samples that begin at
    // init, clear or a parameter change, not at each call, so that the output
    // does not depend on how the host splits its cycles. runOffset samples of
    // the current run are done; runStart holds the smoothers at its start (in
    // the order of the signal state above), valid while runOffset is not 0.
    int32_t runOffset = 0;
    float runStart[9] = {};

    // The call values and the parameters they were computed from, compared bit
    // for bit at each call; init makes them stale, as they depend on the rate.
    VornaPhaserDspDetail::CallValues callValues = {};
    float callParameters[VornaPhaserDsp::NumActives] = {};
    bool callValuesValid = false;

    // A settled run's values and what they follow from: the smoothers at the
    // run's start (in the order of the signal state above) and the call values.
    // Init makes them stale, as they depend on the rate and the kernel.
    VornaPhaserDspDetail::SettledRun settledRun;
    float settledStart[9] = {};
    VornaPhaserDspDetail::CallValues settledValues = {};
    bool settledValid = false;
    // Tests turn this off to compare settled runs with computed ones.
    bool reuseSettledRuns = true;

    // How often a channel's loop was found running away and cleared; for tests.
    uint32_t runawayResets = 0;

    // Chosen by init from what the processor offers.
    VornaPhaserDspDetail::Kernel kernel = nullptr;

    // Any class; no allocation.
    void clearState() noexcept;
};

namespace VornaPhaserDspDetail {

// Every kernel computes the equations sample for sample; they differ only in
// the instructions they may use. Which of them a build has depends on the
// target processor (dsp/CMakeLists.txt): the portable one always, baseline and
// fma on x86-64, neon on 64-bit and 32-bit Arm. Audio class; no allocation.
void processPortable(mydsp& dsp, const CallValues& values, const float* inLeft,
                     const float* inRight, const float* sweep, float* outLeft, float* outRight,
                     int32_t count);
void processBaseline(mydsp& dsp, const CallValues& values, const float* inLeft,
                     const float* inRight, const float* sweep, float* outLeft, float* outRight,
                     int32_t count);
void processFma(mydsp& dsp, const CallValues& values, const float* inLeft, const float* inRight,
                const float* sweep, float* outLeft, float* outRight, int32_t count);
void processNeon(mydsp& dsp, const CallValues& values, const float* inLeft, const float* inRight,
                 const float* sweep, float* outLeft, float* outRight, int32_t count);

// sweepTable[i] and the step to sweepTable[(i + 1) mod 128] side by side, filled
// with it, so that an interpolation is one lookup and one multiply-add.
extern float sweepPairs[128][2];

// Fills sweepTable and sweepPairs the first time it is called in the process;
// later calls, and calls racing with it, return once they are filled. Any
// class but audio (the first call computes them); no allocation.
void fillSweepTableOnce() noexcept;

// Which kernel later init calls choose. Automatic is the product's only setting:
// the widest kernel that this build has and this processor runs. The others let
// tests and benchmarks measure each kernel; one that cannot run here gives the
// automatic choice. Any class; no allocation.
enum class KernelChoice
{
    automatic,
    portable,
    baseline,
    fma,
    neon
};
void setKernelChoice(KernelChoice choice) noexcept;

// Whether this build has the kernel and this processor (and its operating
// system) can run it. Any class; no allocation.
bool kernelAvailable(KernelChoice choice) noexcept;

// The kernel that init stores for the current choice. Any class; no allocation.
Kernel chooseKernel() noexcept;

// The choice that names a kernel, automatic for none. Any class; no allocation.
KernelChoice kernelChoiceOf(Kernel kernel) noexcept;

// e^x correctly rounded to float, for the poles init() derives from the rate
// (-208 < x < 0). In place of libm's expf, whose current version is glibc 2.27's,
// newer than binary bundles for older systems may ask for; it also differs from
// it where expf itself is a unit off. Any class; no allocation.
float poleExp(float x) noexcept;

// The DSP object behind an engine, for inspection by tests.
mydsp& dspOf(VornaPhaserDsp& engine) noexcept;
const mydsp& dspOf(const VornaPhaserDsp& engine) noexcept;

// Brings a sweep value into [0, 1): in-range values pass unchanged, others wrap
// as cycle positions, NaN and infinities become 0.
static inline float wrapPosition(float position) noexcept
{
    if (position >= 0.0f && position < 1.0f)
        return position;
    if (!__builtin_isfinite(position))
        return 0.0f;
    float wrapped = position - __builtin_floorf(position);
    // A tiny negative value wraps to just below 1, which rounds to 1.
    return wrapped < 1.0f ? wrapped : 0.0f;
}

} // namespace VornaPhaserDspDetail
