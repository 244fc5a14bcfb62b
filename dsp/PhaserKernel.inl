// SPDX-FileCopyrightText: 2026 Oren Valdis
// SPDX-License-Identifier: ISC

// The phaser kernel, written once over a small vector type `Simd` and the
// two-lane register `Pair` that the including file takes from dsp/simd/ for its
// instruction set. It is included inside an anonymous namespace and uses only
// built-ins and intrinsics, so nothing with outside linkage is emitted from a
// file compiled for a wider instruction set.
//
// The stream is worked through in runs of 32 samples, each in two parts:
//  1. Vector part: the smoothers (closed forms from init), feedback pole, sweep
//     positions, allpass coefficients and output gains for every sample.
//  2. Recursion part: the filters, both channels side by side in the two lanes
//     of one register (`Pair`), so that one instruction serves both, and the
//     outputs.
// The recursion is bound by the latency of its loop-carried chain and leaves
// most of the processor idle, so the vector part of the next run is done in
// slices between its steps: the two overlap instead of taking turns.
// Runs begin at init, clear or a parameter change, not at each call: a call may
// begin or end inside a run, and every sample is computed the same way
// whatever the calls, so the output does not depend on how they split it.
// Sample for sample this is the engine's equations; only the rounding differs.

// The stages and the recursion are inlined into one function whole, so that
// the recursion's state stays in registers between its steps. Sanitized builds
// leave inlining to the compiler: instrumented, so large a function takes
// clang minutes to compile.
#if defined(__SANITIZE_ADDRESS__)
#define VORNA_STAGE inline
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VORNA_STAGE inline
#endif
#endif
#ifndef VORNA_STAGE
#define VORNA_STAGE [[gnu::always_inline]] inline
#endif

using VornaPhaserDspDetail::CallValues;
using VornaPhaserDspDetail::ChannelState;
using VornaPhaserDspDetail::coefficientLimit;
using VornaPhaserDspDetail::runLength;
using VornaPhaserDspDetail::SettledRun;
using VornaPhaserDspDetail::wetLimit;

using F = Simd::F;
using I = Simd::I;
using M = Simd::M;
constexpr int width = Simd::width;
// Samples of the next run's vector part done between two slices of recursion.
constexpr int sliceLength = 8;
static_assert(sliceLength % width == 0 && runLength % sliceLength == 0,
              "slices hold whole vectors and runs whole slices");

// 2^x within about one ulp relative for x in [-127, 127]; NaN stays NaN.
inline F exp2Within(F x)
{
    const I n = Simd::roundToInt(x);
    const F f = Simd::sub(x, Simd::toFloat(n)); // in [-0.5, 0.5]
    // Minimax polynomial of degree 6 for 2^f (1.9e-9 relative, 0.7 ulp evaluated).
    F p = Simd::madd(Simd::set(1.5345812e-04f), f, Simd::set(1.3399931e-03f));
    p = Simd::madd(p, f, Simd::set(9.6184891e-03f));
    p = Simd::madd(p, f, Simd::set(5.5503286e-02f));
    p = Simd::madd(p, f, Simd::set(2.4022646e-01f));
    p = Simd::madd(p, f, Simd::set(6.9314718e-01f));
    p = Simd::madd(p, f, Simd::set(1.0f));
    // 2^n from its exponent bits; n = -127 gives 0.
    return Simd::mul(p, Simd::powerOfTwo(n));
}

// The same for any x: beyond +-127 as at +-127. min and max pass NaN.
inline F exp2Approx(F x)
{
    return exp2Within(Simd::min(Simd::set(127.0f), Simd::max(Simd::set(-127.0f), x)));
}

// A position brought into [0, 1): in-range values pass unchanged, others wrap
// as cycle positions, NaN and infinities give 0.
inline F wrapCycle(F v)
{
    const F zero = Simd::set(0.0f), one = Simd::set(1.0f);
    const M inRange = Simd::andMask(Simd::greaterEqual(v, zero), Simd::less(v, one));
    if (Simd::allSet(inRange)) // the usual case
        return v;
    F w = Simd::sub(v, Simd::floor(v));
    // NaN and infinities fail both tests; a tiny negative value rounds up to 1 and means 0.
    w = Simd::select(Simd::andMask(Simd::greaterEqual(w, zero), Simd::less(w, one)), w, zero);
    return Simd::select(inRange, v, w);
}

// z - trunc(z): 0 for whole numbers, NaN for NaN and infinities.
inline F fraction(F z)
{
    return Simd::sub(z, Simd::truncate(z));
}

struct Smoothed
{
    float stereoOffset, cutoff, noteLow, noteHigh, depthA, depthB, activeGain, dryGain, wetGain;
};

// Per-sample values of one run. Arrays of [k][2] hold left and right side by
// side, ready to load into a Pair; the rest pass values between the stages.
struct alignas(32) RunValues
{
    // Read by the recursion.
    float scaledInput[runLength][2]; // dcGain * in
    float coefficient[runLength][2]; // c
    float coefficientSquared[runLength][2];
    float feedbackGain[runLength];       // depthB * 0.5 (1 + p)
    float feedbackMemoryGain[runLength]; // depthB * 0.5 (1 + p) * (p - 1)
    float pole[runLength];               // p

    // Read by the output stage.
    float wet[runLength][2];  // the chain's output, from the recursion
    float dry[2][runLength];  // in * (1 - activeGain + activeGain * dryGain)
    float wetGain[runLength]; // activeGain * wetGain

    // Between the stages.
    float depthB[runLength];
    float poleExponent[runLength]; // log2 p
    float noteBase[runLength];     // noteLow - 69
    float noteSpan[runLength];     // noteHigh - noteLow
    float stereoOffset[runLength];
    float inputGain[runLength];        // 1 - activeGain + activeGain * dryGain
    float tablePosition[2][runLength]; // position * 128
    int32_t tableIndex[2][runLength];
    float single[2][runLength]; // c of each channel
};

// Where the vector part of a run reads, and the smoothers at its start.
struct RunSource
{
    const float* left;
    const float* right;
    const float* sweep;
    Smoothed start;
};

// Where the vector part of one slice reads: the slice's first sample of each input.
struct SliceInput
{
    const float* left;
    const float* right;
    const float* sweep;
};

inline SliceInput sliceOf(const RunSource& src, int at)
{
    return {src.left + at, src.right + at, src.sweep + at};
}

// The vector part comes in stages over slices of samples [at, at + sliceLength),
// each short enough that the processor overlaps it with the recursion steps
// placed between them.

// Smoothers (closed forms y(k) = power(k) y(0) + sum(k) input), gains, inputs.
VORNA_STAGE void smootherStage(const mydsp& d, const CallValues& v, const Smoothed& s,
                               const SliceInput& in, int at, RunValues& out)
{
    const F one = Simd::set(1.0f);
    for (int j = at; j < at + sliceLength; j += width) {
        // Sample j holds the smoothers after j + 1 steps.
        const F power = Simd::load(&d.smoothPower[j + 1]);
        const F sum = Simd::load(&d.smoothSum[j + 1]);
        auto smooth = [&](float start, float input) {
            return Simd::madd(power, Simd::set(start), Simd::mul(sum, Simd::set(input)));
        };
        Simd::store(&out.stereoOffset[j], smooth(s.stereoOffset, v.stereoIn));
        Simd::store(&out.noteBase[j],
                    Simd::madd(power, Simd::set(s.noteLow),
                               Simd::madd(sum, Simd::set(v.noteLowIn), Simd::set(-69.0f))));
        Simd::store(&out.noteSpan[j], smooth(s.noteHigh - s.noteLow, v.noteHighIn - v.noteLowIn));
        Simd::store(&out.poleExponent[j], smooth(s.cutoff * v.poleScale, v.cutoffIn * v.poleScale));
        // depthB(k) = power(k) depthB(0) + gainB (ramp(k) depthA(0) + depthSum(k) inputA)
        Simd::store(&out.depthB[j],
                    Simd::madd(power, Simd::set(s.depthB),
                               Simd::madd(Simd::load(&d.depthRamp[j + 1]),
                                          Simd::set(v.depthBGain * s.depthA),
                                          Simd::mul(Simd::load(&d.depthSum[j + 1]),
                                                    Simd::set(v.depthBGain * v.depthAIn)))));
        const F activeGain = smooth(s.activeGain, v.activeIn);
        Simd::store(&out.wetGain[j], Simd::mul(activeGain, smooth(s.wetGain, v.wetIn)));
        const F inputGain =
            Simd::madd(activeGain, smooth(s.dryGain, v.dryIn), Simd::sub(one, activeGain));
        Simd::store(&out.inputGain[j], inputGain);
        const F inLeft = Simd::load(in.left + (j - at)), inRight = Simd::load(in.right + (j - at));
        const F dcGain = Simd::set(d.dcGain);
        Simd::storeInterleaved(&out.scaledInput[j][0], Simd::mul(dcGain, inLeft),
                               Simd::mul(dcGain, inRight));
        Simd::store(&out.dry[0][j], Simd::mul(inputGain, inLeft));
        Simd::store(&out.dry[1][j], Simd::mul(inputGain, inRight));
    }
}

// What the smoother stage leaves for a settled run: the inputs with its gains.
VORNA_STAGE void settledInputStage(const mydsp& d, const SliceInput& in, int at, RunValues& out)
{
    const SettledRun& settled = d.settledRun;
    for (int j = at; j < at + sliceLength; j += width) {
        const F inLeft = Simd::load(in.left + (j - at)), inRight = Simd::load(in.right + (j - at));
        const F dcGain = Simd::set(d.dcGain);
        Simd::storeInterleaved(&out.scaledInput[j][0], Simd::mul(dcGain, inLeft),
                               Simd::mul(dcGain, inRight));
        const F inputGain = Simd::load(&settled.inputGain[j]);
        Simd::store(&out.dry[0][j], Simd::mul(inputGain, inLeft));
        Simd::store(&out.dry[1][j], Simd::mul(inputGain, inRight));
        Simd::store(&out.wetGain[j], Simd::load(&settled.wetGain[j]));
    }
}

// Sweep positions of both channels and their places in the table.
VORNA_STAGE void positionStage(const SliceInput& in, const float* stereoOffset, int at,
                               RunValues& out)
{
    for (int j = at; j < at + sliceLength; j += width) {
        const F left = wrapCycle(Simd::load(in.sweep + (j - at)));
        const F right = wrapCycle(fraction(Simd::add(left, Simd::load(stereoOffset + j))));
        const F x[2] = {Simd::mul(left, Simd::set(128.0f)), Simd::mul(right, Simd::set(128.0f))};
        for (int ch = 0; ch < 2; ++ch) {
            Simd::store(&out.tablePosition[ch][j], x[ch]);
            Simd::storeInt(&out.tableIndex[ch][j], Simd::truncToInt(x[ch]));
        }
    }
}

// Sweep shape by linear interpolation in the table, note, and the coefficient
// of one channel.
VORNA_STAGE void coefficientStage(const mydsp& d, const float* noteBase, const float* noteSpan,
                                  int ch, int at, RunValues& out)
{
    const F one = Simd::set(1.0f);
    for (int j = at; j < at + sliceLength; j += width) {
        const F x = Simd::load(&out.tablePosition[ch][j]);
        F value, step;
        Simd::lookupPairs(VornaPhaserDspDetail::sweepPairs, &out.tableIndex[ch][j], value, step);
        const F t = Simd::toFloat(Simd::loadInt(&out.tableIndex[ch][j]));
        const F shape = Simd::madd(Simd::sub(x, t), step, value);
        const F note = Simd::madd(Simd::load(noteSpan + j), shape, Simd::load(noteBase + j));
        // The note smoothers only ever blend their targets (at most 115) with
        // 0, and shape stays in [0, 1], so note / 12 stays within [-12, 14]:
        // the clamp of exp2Approx would never act.
        const F e = exp2Within(Simd::mul(note, Simd::set(0.083333336f)));
        // Keeps every section's pole inside the unit circle; NaN passes unchanged.
        Simd::store(&out.single[ch][j],
                    Simd::min(Simd::set(coefficientLimit),
                              Simd::sub(Simd::mul(Simd::set(d.pitchScale), e), one)));
    }
}

// Coefficients side by side, feedback pole and gains.
// The feedback pole and gains alone, which follow from the smoothers.
VORNA_STAGE void poleGains(int at, RunValues& out)
{
    const F one = Simd::set(1.0f), half = Simd::set(0.5f);
    for (int j = at; j < at + sliceLength; j += width) {
        const F p = exp2Approx(Simd::load(&out.poleExponent[j]));
        const F feedbackGain =
            Simd::mul(Simd::load(&out.depthB[j]), Simd::mul(half, Simd::add(one, p)));
        Simd::store(&out.pole[j], p);
        Simd::store(&out.feedbackGain[j], feedbackGain);
        Simd::store(&out.feedbackMemoryGain[j], Simd::mul(feedbackGain, Simd::sub(p, one)));
    }
}

VORNA_STAGE void poleStage(int at, RunValues& out)
{
    for (int j = at; j < at + sliceLength; j += width) {
        const F cLeft = Simd::load(&out.single[0][j]), cRight = Simd::load(&out.single[1][j]);
        Simd::storeInterleaved(&out.coefficient[j][0], cLeft, cRight);
        Simd::storeInterleaved(&out.coefficientSquared[j][0], Simd::mul(cLeft, cLeft),
                               Simd::mul(cRight, cRight));
    }
    poleGains(at, out);
}

// What the pole stage leaves for a settled run: the coefficients side by side.
VORNA_STAGE void settledPoleStage(const mydsp& d, int at, RunValues& out)
{
    const SettledRun& settled = d.settledRun;
    for (int j = at; j < at + sliceLength; j += width) {
        const F cLeft = Simd::load(&out.single[0][j]), cRight = Simd::load(&out.single[1][j]);
        Simd::storeInterleaved(&out.coefficient[j][0], cLeft, cRight);
        Simd::storeInterleaved(&out.coefficientSquared[j][0], Simd::mul(cLeft, cLeft),
                               Simd::mul(cRight, cRight));
        Simd::store(&out.pole[j], Simd::load(&settled.pole[j]));
        Simd::store(&out.feedbackGain[j], Simd::load(&settled.feedbackGain[j]));
        Simd::store(&out.feedbackMemoryGain[j], Simd::load(&settled.feedbackMemoryGain[j]));
    }
}

// wet limited to +-wetLimit; min and max return their second operand when
// either is NaN, so NaN passes through unchanged.
inline F limitWet(F wet)
{
    return Simd::min(Simd::set(wetLimit), Simd::max(Simd::set(-wetLimit), wet));
}

// Samples [from, to) of a run, and where their outputs go: left and right
// point at the places of sample `from`.
struct Span
{
    int from, to;
    float* left;
    float* right;
};

// Whether slice [at, at + sliceLength) holds any sample of [from, to).
inline bool sliceInSpan(int at, int from, int to)
{
    return at < to && at + sliceLength > from;
}

// out = in (1 - activeGain) + activeGain (wetGain wet + dryGain in) for the
// samples of the span that fall in slice [at, at + sliceLength) of a finished
// run; `whole` when the span is the whole run.
template <bool whole = false>
inline void outputStage(const RunValues& run, int at, const Span& span)
{
    for (int j = at; j < at + sliceLength; j += width) {
        if (!whole && (j + width <= span.from || j >= span.to))
            continue;
        F wetLeft, wetRight;
        Simd::loadDeinterleaved(&run.wet[j][0], wetLeft, wetRight);
        wetLeft = limitWet(wetLeft);
        wetRight = limitWet(wetRight);
        const F wetGain = Simd::load(&run.wetGain[j]);
        const F left = Simd::madd(wetGain, wetLeft, Simd::load(&run.dry[0][j]));
        const F right = Simd::madd(wetGain, wetRight, Simd::load(&run.dry[1][j]));
        if (whole) {
            Simd::store(&span.left[j], left);
            Simd::store(&span.right[j], right);
        } else if (j >= span.from && j + width <= span.to) {
            Simd::store(&span.left[j - span.from], left);
            Simd::store(&span.right[j - span.from], right);
        } else {
            alignas(32) float l[width], r[width];
            Simd::store(l, left);
            Simd::store(r, right);
            for (int i = 0; i < width; ++i) {
                if (j + i >= span.from && j + i < span.to) {
                    span.left[j + i - span.from] = l[i];
                    span.right[j + i - span.from] = r[i];
                }
            }
        }
    }
}

// The smoothers after n steps of a run, from the same closed forms.
inline Smoothed advance(const mydsp& d, const CallValues& v, const Smoothed& s, int n)
{
    const float power = d.smoothPower[n], sum = d.smoothSum[n];
    auto smooth = [&](float start, float input) { return power * start + sum * input; };
    Smoothed e;
    e.stereoOffset = smooth(s.stereoOffset, v.stereoIn);
    e.cutoff = smooth(s.cutoff, v.cutoffIn);
    e.noteLow = smooth(s.noteLow, v.noteLowIn);
    e.noteHigh = smooth(s.noteHigh, v.noteHighIn);
    e.activeGain = smooth(s.activeGain, v.activeIn);
    e.dryGain = smooth(s.dryGain, v.dryIn);
    e.wetGain = smooth(s.wetGain, v.wetIn);
    e.depthA = smooth(s.depthA, v.depthAIn);
    e.depthB =
        power * s.depthB + v.depthBGain * (d.depthRamp[n] * s.depthA + d.depthSum[n] * v.depthAIn);
    return e;
}

// Whether a run from these smoothers would find its values in d.settledRun.
inline bool settledRunFits(const mydsp& d, const CallValues& v, const Smoothed& start)
{
    static_assert(sizeof(Smoothed) == sizeof d.settledStart && sizeof(CallValues) % 4 == 0,
                  "compared bit for bit, without padding");
    return d.settledValid && d.reuseSettledRuns &&
           __builtin_memcmp(&start, d.settledStart, sizeof start) == 0 &&
           __builtin_memcmp(&v, &d.settledValues, sizeof v) == 0;
}

// Keeps the values of a computed run whose smoothers started at their fixed
// point, so that every following run finds them.
inline void keepSettledRun(mydsp& d, const CallValues& v, const Smoothed& start,
                           const RunValues& run)
{
    SettledRun& settled = d.settledRun;
    for (int j = 0; j < runLength; j += width) {
        Simd::store(&settled.stereoOffset[j], Simd::load(&run.stereoOffset[j]));
        Simd::store(&settled.noteBase[j], Simd::load(&run.noteBase[j]));
        Simd::store(&settled.noteSpan[j], Simd::load(&run.noteSpan[j]));
        Simd::store(&settled.inputGain[j], Simd::load(&run.inputGain[j]));
        Simd::store(&settled.wetGain[j], Simd::load(&run.wetGain[j]));
        Simd::store(&settled.pole[j], Simd::load(&run.pole[j]));
        Simd::store(&settled.feedbackGain[j], Simd::load(&run.feedbackGain[j]));
        Simd::store(&settled.feedbackMemoryGain[j], Simd::load(&run.feedbackMemoryGain[j]));
    }
    __builtin_memcpy(d.settledStart, &start, sizeof start);
    d.settledValues = v;
    d.settledValid = true;
}

// Where a whole run brings the smoothers back to where it started, they are
// at their fixed point, and the run's values hold for every run after it.
inline void keepIfSettled(mydsp& d, const CallValues& v, bool settled, int from,
                          const Smoothed& start, const Smoothed& next, const RunValues& run)
{
    if (!settled && from == 0 && d.reuseSettledRuns &&
        __builtin_memcmp(&next, &start, sizeof next) == 0)
        keepSettledRun(d, v, start, run);
}

// The stages of a run, each over all its slices before the next begins, so
// that every stage finds its inputs long done; slices without a sample of
// [from, to) are left out. `steps(n)` is called between them to run the next n
// recursion steps of the current run: runLength in all. The buffer still holds
// the run before the current one, whose outputs, for `finished` if it has a
// place, are written slice by slice before it is refilled. A settled run takes
// the smoothers' values, and the pole's, from d.settledRun. `whole` when this
// run and the finished one, if any, are whole runs: the usual case, which
// needs no checks.
template <bool settled, bool whole, typename Steps>
VORNA_STAGE void prepareStages(const mydsp& d, const CallValues& v, const RunSource& src, int from,
                               int to, RunValues& out, const Span& finished, Steps&& steps)
{
    auto sliceInSpan = [from, to](int at) { return whole || ::sliceInSpan(at, from, to); };
    constexpr int share = runLength / (4 * (runLength / sliceLength));
    static_assert(share == 2, "the steps between the stages add up to a run");
    const float* const stereoOffset = settled ? d.settledRun.stereoOffset : out.stereoOffset;
    const float* const noteBase = settled ? d.settledRun.noteBase : out.noteBase;
    const float* const noteSpan = settled ? d.settledRun.noteSpan : out.noteSpan;
    for (int at = 0; at < runLength; at += sliceLength) {
        if (finished.left != nullptr)
            outputStage<whole>(out, at, finished);
        if (!sliceInSpan(at)) {
        } else if (settled) {
            settledInputStage(d, sliceOf(src, at), at, out);
        } else {
            smootherStage(d, v, src.start, sliceOf(src, at), at, out);
        }
        steps(share);
    }
    for (int at = 0; at < runLength; at += sliceLength) {
        if (sliceInSpan(at))
            positionStage(sliceOf(src, at), stereoOffset, at, out);
        steps(share);
    }
    for (int at = 0; at < runLength; at += sliceLength) {
        const bool inSpan = sliceInSpan(at);
        if (inSpan)
            coefficientStage(d, noteBase, noteSpan, 0, at, out);
        steps(share / 2);
        if (inSpan)
            coefficientStage(d, noteBase, noteSpan, 1, at, out);
        steps(share / 2);
    }
    for (int at = 0; at < runLength; at += sliceLength) {
        if (!sliceInSpan(at)) {
        } else if (settled) {
            settledPoleStage(d, at, out);
        } else {
            poleStage(at, out);
        }
        steps(share);
    }
}

// True when the run took its values from d.settledRun.
template <bool whole = false, typename Steps>
VORNA_STAGE bool prepareRun(const mydsp& d, const CallValues& v, const RunSource& src, int from,
                            int to, RunValues& out, const Span& finished, Steps&& steps)
{
    const bool settled = settledRunFits(d, v, src.start);
    if (settled)
        prepareStages<true, whole>(d, v, src, from, to, out, finished, steps);
    else
        prepareStages<false, whole>(d, v, src, from, to, out, finished, steps);
    return settled;
}

// The stages of one slice [at, at + sliceLength) in order, for a call that
// lies within one run, where there is no next run to overlap the recursion
// with: `steps(n)` is called between them to run the next n recursion steps of
// the slice before, sliceLength in all, so that the two overlap.
template <bool settled, typename Steps>
VORNA_STAGE void prepareSlice(const mydsp& d, const CallValues& v, const Smoothed& start,
                              const SliceInput& in, int at, RunValues& out, Steps&& steps)
{
    const float* const stereoOffset = settled ? d.settledRun.stereoOffset : out.stereoOffset;
    const float* const noteBase = settled ? d.settledRun.noteBase : out.noteBase;
    const float* const noteSpan = settled ? d.settledRun.noteSpan : out.noteSpan;
    if (settled)
        settledInputStage(d, in, at, out);
    else
        smootherStage(d, v, start, in, at, out);
    steps(2);
    positionStage(in, stereoOffset, at, out);
    steps(2);
    coefficientStage(d, noteBase, noteSpan, 0, at, out);
    steps(1);
    coefficientStage(d, noteBase, noteSpan, 1, at, out);
    steps(1);
    if (settled)
        settledPoleStage(d, at, out);
    else
        poleStage(at, out);
    steps(2);
}
static_assert(sliceLength == 8, "the steps between the stages add up to a slice");

// Both channels' filters, left in lane 0 and right in lane 1.
struct PairState
{
    Pair::P inputMemory, feedbackMemory, stage0, stage1, stage2, stage3, stage4;
};

// Samples [from, to) of a run through the filters.
VORNA_STAGE void recursionSteps(PairState& s, RunValues& run, int from, int to, Pair::P dcPole)
{
    using P = Pair::P;
    P inputMemory = s.inputMemory, feedbackMemory = s.feedbackMemory;
    P stage0 = s.stage0, stage1 = s.stage1, stage2 = s.stage2, stage3 = s.stage3;
    P stage4 = s.stage4;
    for (int k = from; k < to; ++k) {
        const P c = Pair::load(run.coefficient[k]);
        const P c2 = Pair::load(run.coefficientSquared[k]);

        // 33 Hz input high-pass, kept in units of dcGain y: that makes its
        // output one subtraction, hp = dcGain y + dcGainNeg inputMemory.
        const P y = Pair::madd(dcPole, inputMemory, Pair::load(run.scaledInput[k]));
        const P hp = Pair::sub(y, inputMemory);
        inputMemory = y;

        // Feedback high-pass and first section, arranged so that the previous
        // output reaches node0 through one multiply-add: node0 = hp + depthB * fb
        // - c * stage0, with fb = 0.5 (1 + p) (stage4 + (p - 1) feedbackMemory).
        const P rest = Pair::nmadd(
            c, stage0, Pair::madd(Pair::set(run.feedbackMemoryGain[k]), feedbackMemory, hp));
        feedbackMemory = Pair::madd(Pair::set(run.pole[k]), feedbackMemory, stage4);
        const P node0 = Pair::madd(Pair::set(run.feedbackGain[k]), stage4, rest);

        // node(i) = c (node(i-1) - stage(i)) + stage(i-1). Taking two sections at
        // a time (c^2) leaves three multiply-adds from one output to the next.
        const P t1 = Pair::nmadd(c, stage1, stage0);
        const P t2 = Pair::nmadd(c, stage2, stage1);
        const P t3 = Pair::nmadd(c, stage3, stage2);
        const P node1 = Pair::madd(c, node0, t1);
        const P node2 = Pair::madd(c2, node0, Pair::madd(c, t1, t2));
        const P node3 = Pair::madd(c, node2, t3);
        const P wet = Pair::madd(c2, node2, Pair::madd(c, t3, stage3));
        stage0 = node0;
        stage1 = node1;
        stage2 = node2;
        stage3 = node3;
        stage4 = wet;
        Pair::store(run.wet[k], wet);
    }
    s = PairState{inputMemory, feedbackMemory, stage0, stage1, stage2, stage3, stage4};
}

// Whether every smoother holds a finite value.
inline bool finite(const Smoothed& s)
{
    uint32_t bits[sizeof s / sizeof(float)];
    __builtin_memcpy(bits, &s, sizeof bits);
    uint32_t bad = 0;
    for (uint32_t b : bits)
        bad |= static_cast<uint32_t>((b & 0x7f800000u) == 0x7f800000u);
    return bad == 0;
}

// At the end of every run, so that a runaway is caught within 32 samples of
// crossing runawayBoundBits: a loop memory above it, or any value of the
// state that is not finite, clears the whole state, the smoothers at the next
// run's start (`next`) among it; `computed` when the run's smoothers were. One bad sample from
// upstream must not mute the effect for good. True when it cleared.
inline bool guardRunEnd(PairState& s, Smoothed& next, bool computed, mydsp& d)
{
    constexpr uint32_t bound = VornaPhaserDspDetail::runawayBoundBits;
    constexpr uint32_t largestFinite = 0x7f7fffffu;
    const int runaway = Pair::lanesAbove(s.feedbackMemory, bound) |
                        Pair::lanesAbove(s.stage0, bound) | Pair::lanesAbove(s.stage1, bound) |
                        Pair::lanesAbove(s.stage2, bound) | Pair::lanesAbove(s.stage3, bound) |
                        Pair::lanesAbove(s.stage4, bound);
    const int nonFinite = Pair::lanesAbove(s.inputMemory, largestFinite);
    // A settled run's smoothers end where they began, which the end of an
    // earlier run checked.
    if (__builtin_expect((runaway | nonFinite) == 0, 1) && (!computed || finite(next)))
        return false;
    if (runaway != 0)
        ++d.runawayResets;
    const Pair::P zero = Pair::set(0.0f);
    s = PairState{zero, zero, zero, zero, zero, zero, zero};
    next = Smoothed{};
    return true;
}

// Points a run's source at the caller's buffers for a whole run, or else at
// copies padded with 0 that hold the caller's samples at run samples
// [from, to), so that the vector part never reads past the caller's buffers.
inline void sourceRun(RunSource& src, float (&padded)[3][runLength], const float* inLeft,
                      const float* inRight, const float* sweep, int32_t start, int from, int to)
{
    src.left = inLeft + start;
    src.right = inRight + start;
    src.sweep = sweep + start;
    if (from == 0 && to == runLength)
        return;
    const float* sources[3] = {src.left, src.right, src.sweep};
    for (int i = 0; i < 3; ++i) {
        for (int k = 0; k < runLength; k += width)
            Simd::store(&padded[i][k], Simd::set(0.0f));
        for (int k = from; k < to; ++k)
            padded[i][k] = sources[i][k - from];
    }
    src.left = padded[0];
    src.right = padded[1];
    src.sweep = padded[2];
}

// The smoothers and the filters' state back into the engine at the end of a call.
inline void storeState(mydsp& d, const Smoothed& end, const PairState& state)
{
    d.stereoOffset = end.stereoOffset;
    d.cutoff = end.cutoff;
    d.noteLow = end.noteLow;
    d.noteHigh = end.noteHigh;
    d.depthA = end.depthA;
    d.depthB = end.depthB;
    d.activeGain = end.activeGain;
    d.dryGain = end.dryGain;
    d.wetGain = end.wetGain;
    // The input high-pass runs on dcGain times its memory; dcGain is at least 0.5.
    const float toMemory = d.dcGain != 0.0f ? 1.0f / d.dcGain : 0.0f;
    ChannelState* channels[2] = {&d.channel[0], &d.channel[1]};
    for (int ch = 0; ch < 2; ++ch) {
        ChannelState& c = *channels[ch];
        c.scaledInputMemory = Pair::lane(state.inputMemory, ch);
        c.inputMemory = toMemory * c.scaledInputMemory;
        c.feedbackMemory = Pair::lane(state.feedbackMemory, ch);
        c.stage0 = Pair::lane(state.stage0, ch);
        c.stage1 = Pair::lane(state.stage1, ch);
        c.stage2 = Pair::lane(state.stage2, ch);
        c.stage3 = Pair::lane(state.stage3, ch);
        c.stage4 = Pair::lane(state.stage4, ch);
    }
}

// For a call that begins a run and ends inside it, where no whole run passes
// through one call (blocks under 32 frames) and keepIfSettled never finds one:
// the same test at the run's start, and the run's values that depend on its
// smoothers alone, from the same stages, for the runs after it and the rest
// of this one.
inline void keepIfSettledAhead(mydsp& d, const CallValues& v, const Smoothed& start)
{
    if (!d.reuseSettledRuns || settledRunFits(d, v, start))
        return;
    const Smoothed next = advance(d, v, start, runLength);
    if (__builtin_memcmp(&next, &start, sizeof next) != 0)
        return;
    alignas(32) static constexpr float silence[runLength] = {};
    const RunSource src{silence, silence, silence, start};
    RunValues run;
    for (int at = 0; at < runLength; at += sliceLength) {
        smootherStage(d, v, start, sliceOf(src, at), at, run);
        poleGains(at, run);
    }
    keepSettledRun(d, v, start, run);
}

// The inputs of slice `at` of a call that holds run samples [from, to), its
// sample 0 at run sample `from`: the caller's buffers where the slice lies
// within them, else copies padded with 0, so that the vector part never reads
// past the caller's buffers.
inline SliceInput sliceInput(const float* inLeft, const float* inRight, const float* sweep,
                             int from, int to, int at, float (&padded)[3][sliceLength])
{
    if (at >= from && at + sliceLength <= to)
        return {inLeft + (at - from), inRight + (at - from), sweep + (at - from)};
    const int first = from > at ? from - at : 0;
    const int last = to < at + sliceLength ? to - at : sliceLength;
    const float* const sources[3] = {inLeft, inRight, sweep};
    for (int i = 0; i < 3; ++i) {
        for (int k = 0; k < sliceLength; k += width)
            Simd::store(&padded[i][k], Simd::set(0.0f));
        for (int k = first; k < last; ++k)
            padded[i][k] = sources[i][at + k - from];
    }
    return {padded[0], padded[1], padded[2]};
}

// A call that lies within one run, as its samples [from, to): no next run is
// there to overlap the recursion with, so each slice's stages overlap the
// recursion of the slice before, and only the first slice's stages and the
// last slice's recursion are left to take turns.
template <bool settled>
VORNA_STAGE void callInOneRun(const mydsp& d, const CallValues& v, const Smoothed& start,
                              const float* inLeft, const float* inRight, const float* sweep,
                              float* outLeft, float* outRight, int from, int to, RunValues& run,
                              PairState& state, Pair::P dcPole)
{
    alignas(32) float padded[3][sliceLength];
    const int first = from - from % sliceLength;
    const int last = (to - 1) - (to - 1) % sliceLength;
    const Span span{from, to, outLeft, outRight};
    prepareSlice<settled>(d, v, start, sliceInput(inLeft, inRight, sweep, from, to, first, padded),
                          first, run, [](int) {});
    if (from == 0 && to == runLength) {
        // The whole run, the usual case at 32 frames a call: no checks, and
        // each slice's outputs written a slice later, when its recursion is long done.
        for (int at = 0; at < runLength - sliceLength; at += sliceLength) {
            const int next = at + sliceLength;
            int done = at;
            prepareSlice<settled>(d, v, start,
                                  SliceInput{inLeft + next, inRight + next, sweep + next}, next,
                                  run, [&](int steps) {
                                      recursionSteps(state, run, done, done + steps, dcPole);
                                      done += steps;
                                  });
            if (at > 0)
                outputStage<true>(run, at - sliceLength, span);
        }
        recursionSteps(state, run, runLength - sliceLength, runLength, dcPole);
        outputStage<true>(run, runLength - 2 * sliceLength, span);
        outputStage<true>(run, runLength - sliceLength, span);
        return;
    }
    for (int at = first; at < last; at += sliceLength) {
        const int next = at + sliceLength;
        int done = at > from ? at : from;
        prepareSlice<settled>(d, v, start,
                              sliceInput(inLeft, inRight, sweep, from, to, next, padded), next, run,
                              [&](int steps) {
                                  const int until = done + steps < next ? done + steps : next;
                                  if (until > done)
                                      recursionSteps(state, run, done, until, dcPole);
                                  done = until;
                              });
        outputStage(run, at, span);
    }
    recursionSteps(state, run, last > from ? last : from, to, dcPole);
    outputStage(run, last, span);
}

void processKernel(mydsp& d, const CallValues& v, const float* inLeft, const float* inRight,
                   const float* sweep, float* outLeft, float* outRight, int32_t count)
{
    const ChannelState& l = d.channel[0];
    const ChannelState& r = d.channel[1];
    PairState state{Pair::make(l.scaledInputMemory, r.scaledInputMemory),
                    Pair::make(l.feedbackMemory, r.feedbackMemory),
                    Pair::make(l.stage0, r.stage0),
                    Pair::make(l.stage1, r.stage1),
                    Pair::make(l.stage2, r.stage2),
                    Pair::make(l.stage3, r.stage3),
                    Pair::make(l.stage4, r.stage4)};

    const Pair::P dcPole = Pair::set(d.dcPole);
    alignas(32) float padded[3][runLength];
    RunValues runs[2];
    RunSource sources[2];
    // The call goes on with the run the last one left unfinished, if any.
    int from = d.runOffset > 0 && d.runOffset < runLength ? static_cast<int>(d.runOffset) : 0;
    static_assert(sizeof(Smoothed) == sizeof d.runStart, "the smoothers in signal state order");
    if (from == 0)
        sources[0].start = Smoothed{d.stereoOffset, d.cutoff,     d.noteLow, d.noteHigh, d.depthA,
                                    d.depthB,       d.activeGain, d.dryGain, d.wetGain};
    else
        __builtin_memcpy(&sources[0].start, d.runStart, sizeof sources[0].start);
    int to = count < runLength - from ? from + static_cast<int>(count) : runLength;
    Smoothed end;
    if (count <= runLength - from) {
        if (from == 0 && to < runLength)
            keepIfSettledAhead(d, v, sources[0].start);
        const bool settled = settledRunFits(d, v, sources[0].start);
        if (settled)
            callInOneRun<true>(d, v, sources[0].start, inLeft, inRight, sweep, outLeft, outRight,
                               from, to, runs[0], state, dcPole);
        else
            callInOneRun<false>(d, v, sources[0].start, inLeft, inRight, sweep, outLeft, outRight,
                                from, to, runs[0], state, dcPole);
        if (to == runLength) {
            end = advance(d, v, sources[0].start, runLength);
            keepIfSettled(d, v, settled, from, sources[0].start, end, runs[0]);
            guardRunEnd(state, end, !settled, d);
            d.runOffset = 0;
        } else {
            d.runOffset = to;
            __builtin_memcpy(d.runStart, &sources[0].start, sizeof d.runStart);
            end = advance(d, v, sources[0].start, to);
        }
        storeState(d, end, state);
        return;
    }
    // The call's sample at run sample `from`.
    int32_t start = 0;
    sourceRun(sources[0], padded, inLeft, inRight, sweep, start, from, to);
    bool settled = prepareRun(d, v, sources[0], from, to, runs[0], Span{}, [](int) {});
    // The run before the current one, whose outputs are still to be written.
    Span finished{};

    for (int index = 0;; index ^= 1) {
        RunValues& current = runs[index];
        RunValues& other = runs[index ^ 1];
        const RunSource& src = sources[index];
        RunSource& nextSource = sources[index ^ 1];
        const int32_t after = start + (to - from);
        const Span here{from, to, outLeft + start, outRight + start};
        if (after >= count) {
            for (int at = 0; finished.left != nullptr && at < runLength; at += sliceLength)
                outputStage(other, at, finished);
            recursionSteps(state, current, from, to, dcPole);
            for (int at = 0; at < runLength; at += sliceLength)
                outputStage(current, at, here);
            if (to == runLength) {
                end = advance(d, v, src.start, runLength);
                keepIfSettled(d, v, settled, from, src.start, end, current);
                guardRunEnd(state, end, !settled, d);
                d.runOffset = 0;
            } else {
                d.runOffset = to;
                __builtin_memcpy(d.runStart, &src.start, sizeof d.runStart);
                end = advance(d, v, src.start, to);
            }
            break;
        }
        // The call goes on, so this run ends here and the next begins at its start.
        nextSource.start = advance(d, v, src.start, runLength);
        keepIfSettled(d, v, settled, from, src.start, nextSource.start, current);
        const int nextTo = count - after < runLength ? static_cast<int>(count - after) : runLength;
        sourceRun(nextSource, padded, inLeft, inRight, sweep, after, 0, nextTo);
        int done = from;
        bool nextSettled;
        if (from == 0 && nextTo == runLength &&
            (finished.left == nullptr || (finished.from == 0 && finished.to == runLength))) {
            nextSettled =
                prepareRun<true>(d, v, nextSource, 0, nextTo, other, finished, [&](int steps) {
                    recursionSteps(state, current, done, done + steps, dcPole);
                    done += steps;
                });
        } else {
            nextSettled = prepareRun(d, v, nextSource, 0, nextTo, other, finished, [&](int steps) {
                const int until = done + steps < to ? done + steps : to;
                if (until > done)
                    recursionSteps(state, current, done, until, dcPole);
                done = until;
            });
        }
        if (done < to)
            recursionSteps(state, current, done, to, dcPole);
        if (guardRunEnd(state, nextSource.start, !settled, d)) {
            // The next run starts from the cleared state after all.
            nextSettled = prepareRun(d, v, nextSource, 0, nextTo, other, Span{}, [](int) {});
        }
        finished = here;
        from = 0;
        to = nextTo;
        start = after;
        settled = nextSettled;
    }

    storeState(d, end, state);
}

#undef VORNA_STAGE
