// The phaser kernel, written once over a small vector type `Simd` that the
// including file defines for its instruction set. It is included inside an
// anonymous namespace and uses only built-ins and intrinsics, so nothing with
// outside linkage is emitted from a file compiled for a wider instruction set.
//
// Each run of up to 32 samples is done in two passes:
//  1. Vector pass: the smoothers (closed forms from init), feedback pole,
//     sweep positions, allpass coefficients and output gains for every sample.
//  2. Recursion pass: the filters, both channels side by side in the two lanes
//     of one register (`Pair`), so that one instruction serves both; then a
//     vector step for the outputs.
// Sample for sample this is the engine's equations; only the rounding differs.

using VornaPhaserDspDetail::CallValues;
using VornaPhaserDspDetail::ChannelState;
using VornaPhaserDspDetail::coefficientLimit;
using VornaPhaserDspDetail::runLength;

using F = Simd::F;
using I = Simd::I;
constexpr int width = Simd::width;
static_assert(runLength % width == 0, "runs hold whole vectors");

// 2^x with a few ulps of relative error over the range used here; NaN stays NaN.
inline F exp2Approx(F x)
{
    x = Simd::min(Simd::set(127.0f), Simd::max(Simd::set(-127.0f), x));
    const I n = Simd::roundToInt(x);
    const F f = Simd::sub(x, Simd::toFloat(n)); // in [-0.5, 0.5]
    // Taylor series of e^(f ln 2) to degree 7 (below 1e-8 relative at |f| = 0.5),
    // evaluated in pairs (Estrin) so that its dependency chain stays short.
    const F f2 = Simd::mul(f, f);
    const F f4 = Simd::mul(f2, f2);
    const F p01 = Simd::madd(Simd::set(6.9314718e-01f), f, Simd::set(1.0f));
    const F p23 = Simd::madd(Simd::set(5.5504109e-02f), f, Simd::set(2.4022651e-01f));
    const F p45 = Simd::madd(Simd::set(1.3333558e-03f), f, Simd::set(9.6181291e-03f));
    const F p67 = Simd::madd(Simd::set(1.5252734e-05f), f, Simd::set(1.5403530e-04f));
    const F low = Simd::madd(p23, f2, p01);
    const F high = Simd::madd(p67, f2, p45);
    const F p = Simd::madd(high, f4, low);
    // 2^n from its exponent bits; n = -127 gives 0.
    return Simd::mul(p, Simd::powerOfTwo(n));
}

// A position brought into [0, 1): in-range values pass unchanged, others wrap
// as cycle positions, NaN and infinities give 0.
inline F wrapCycle(F v)
{
    const F zero = Simd::set(0.0f), one = Simd::set(1.0f);
    const F inRange = Simd::andMask(Simd::greaterEqual(v, zero), Simd::less(v, one));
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

// Per-sample values of one run, written by the vector pass. Arrays of [k][2]
// hold left and right side by side, as the recursion pass loads them.
struct alignas(32) RunValues
{
    // The run's inputs: the caller's buffers, or copies padded with 0 for a short run.
    const float* input[2];
    const float* sweep;
    float inputPair[runLength][2];          // the same, interleaved
    float coefficient[runLength][2];        // c
    float coefficientSquared[runLength][2]; // c * c
    float wet[runLength][2];                // the chain's output, from the recursion
    float feedbackGain[runLength];          // depthB * 0.5 (1 + p)
    float feedbackMemoryGain[runLength];    // depthB * 0.5 (1 + p) * (p - 1)
    float pole[runLength];                  // p
    float inputGain[runLength];             // 1 - activeGain + activeGain * dryGain
    float wetGain[runLength];               // activeGain * wetGain

    // Between the steps of the vector pass.
    float depthB[runLength];
    float poleExponent[runLength];     // log2 p
    float tablePosition[2][runLength]; // position * 128
    float noteBase[runLength];         // noteLow - 69
    float noteSpan[runLength];         // noteHigh - noteLow
    float pitchExponent[2][runLength]; // (note - 69) / 12
};

struct Smoothed
{
    float stereoOffset, cutoff, noteLow, noteHigh, depthA, depthB, activeGain, dryGain, wetGain;
};

// Three short loops rather than one long one: each keeps its dependency chains
// short enough for the processor to overlap its iterations.
void vectorPass(const mydsp& d, const CallValues& v, const Smoothed& s0, RunValues& out)
{
    const float g = d.smoothGain;
    const F one = Simd::set(1.0f);

    // Smoothers, positions and output gains.
    {
        const F stereoIn = Simd::set(g * v.stereoTarget);
        const F cutoffIn = Simd::set(g * v.cutoffTargetHz);
        const F lowIn = Simd::set(g * v.noteLowTarget), highIn = Simd::set(g * v.noteHighTarget);
        const F activeIn = Simd::set(g * v.activeTarget), dryIn = Simd::set(g * v.dryTarget);
        const F wetIn = Simd::set(g * v.wetTarget);
        const F depthAIn = Simd::set(d.depthGain * v.feedbackDepth);
        const F depthBGain = Simd::set(g * v.feedbackScale);
        // p = exp(-cutoff * poleFactor) = 2^(-cutoff * poleFactor * log2 e)
        const F poleScale = Simd::set(-v.poleFactor * 1.44269504f);
        for (int j = 0; j < runLength; j += width) {
            // Sample j holds the smoothers after j + 1 steps.
            const F power = Simd::load(&d.smoothPower[j + 1]);
            const F sum = Simd::load(&d.smoothSum[j + 1]);
            auto smooth = [&](float start, F input) {
                return Simd::madd(power, Simd::set(start), Simd::mul(sum, input));
            };
            const F stereoOffset = smooth(s0.stereoOffset, stereoIn);
            const F noteLow = smooth(s0.noteLow, lowIn);
            const F noteHigh = smooth(s0.noteHigh, highIn);
            const F activeGain = smooth(s0.activeGain, activeIn);
            const F depthA = Simd::madd(Simd::load(&d.depthRamp[j + 1]), Simd::set(s0.depthA),
                                        Simd::mul(Simd::load(&d.depthSum[j + 1]), depthAIn));
            Simd::store(&out.depthB[j],
                        Simd::madd(power, Simd::set(s0.depthB), Simd::mul(depthBGain, depthA)));
            Simd::store(&out.poleExponent[j], Simd::mul(smooth(s0.cutoff, cutoffIn), poleScale));
            Simd::store(&out.noteBase[j], Simd::sub(noteLow, Simd::set(69.0f)));
            Simd::store(&out.noteSpan[j], Simd::sub(noteHigh, noteLow));
            Simd::store(&out.inputGain[j], Simd::madd(activeGain, smooth(s0.dryGain, dryIn),
                                                      Simd::sub(one, activeGain)));
            Simd::store(&out.wetGain[j], Simd::mul(activeGain, smooth(s0.wetGain, wetIn)));

            const F left = wrapCycle(Simd::load(out.sweep + j));
            const F right = wrapCycle(fraction(Simd::add(left, stereoOffset)));
            Simd::store(&out.tablePosition[0][j], Simd::mul(left, Simd::set(128.0f)));
            Simd::store(&out.tablePosition[1][j], Simd::mul(right, Simd::set(128.0f)));
            Simd::storeInterleaved(&out.inputPair[j][0], Simd::load(out.input[0] + j),
                                   Simd::load(out.input[1] + j));
        }
    }

    // Sweep shape by linear interpolation in the table, then the note.
    for (int ch = 0; ch < 2; ++ch) {
        for (int j = 0; j < runLength; j += width) {
            const F x = Simd::load(&out.tablePosition[ch][j]);
            const I i0 = Simd::truncToInt(x);
            const F t = Simd::toFloat(i0);
            // sweepTable[i0] and sweepTable[(i0 + 1) mod 128] in one lookup.
            F at0, at1;
            Simd::gatherPair(VornaPhaserDspDetail::sweepPairs, i0, at0, at1);
            const F shape = Simd::add(Simd::mul(at0, Simd::sub(Simd::add(t, one), x)),
                                      Simd::mul(Simd::sub(x, t), at1));
            const F note =
                Simd::madd(Simd::load(&out.noteSpan[j]), shape, Simd::load(&out.noteBase[j]));
            Simd::store(&out.pitchExponent[ch][j], Simd::mul(note, Simd::set(0.083333336f)));
        }
    }

    // The exponentials: feedback pole and both coefficients.
    {
        const F half = Simd::set(0.5f), pitchScale = Simd::set(d.pitchScale);
        const F limit = Simd::set(coefficientLimit);
        for (int j = 0; j < runLength; j += width) {
            const F p = exp2Approx(Simd::load(&out.poleExponent[j]));
            const F feedbackGain =
                Simd::mul(Simd::load(&out.depthB[j]), Simd::mul(half, Simd::add(one, p)));
            Simd::store(&out.pole[j], p);
            Simd::store(&out.feedbackGain[j], feedbackGain);
            Simd::store(&out.feedbackMemoryGain[j], Simd::mul(feedbackGain, Simd::sub(p, one)));
            F c[2];
            for (int ch = 0; ch < 2; ++ch) {
                const F e = exp2Approx(Simd::load(&out.pitchExponent[ch][j]));
                // Keeps every section's pole inside the unit circle; NaN passes unchanged.
                c[ch] = Simd::min(limit, Simd::sub(Simd::mul(pitchScale, e), one));
            }
            Simd::storeInterleaved(&out.coefficient[j][0], c[0], c[1]);
            Simd::storeInterleaved(&out.coefficientSquared[j][0], Simd::mul(c[0], c[0]),
                                   Simd::mul(c[1], c[1]));
        }
    }
}

// The smoothers after n steps of a run, from the same closed forms.
Smoothed advance(const mydsp& d, const CallValues& v, const Smoothed& s, int n)
{
    const float power = d.smoothPower[n], sum = d.smoothSum[n], g = d.smoothGain;
    auto smooth = [&](float start, float input) { return power * start + sum * input; };
    Smoothed e;
    e.stereoOffset = smooth(s.stereoOffset, g * v.stereoTarget);
    e.cutoff = smooth(s.cutoff, g * v.cutoffTargetHz);
    e.noteLow = smooth(s.noteLow, g * v.noteLowTarget);
    e.noteHigh = smooth(s.noteHigh, g * v.noteHighTarget);
    e.activeGain = smooth(s.activeGain, g * v.activeTarget);
    e.dryGain = smooth(s.dryGain, g * v.dryTarget);
    e.wetGain = smooth(s.wetGain, g * v.wetTarget);
    e.depthA = smooth(s.depthA, d.depthGain * v.feedbackDepth);
    e.depthB = power * s.depthB +
               (g * v.feedbackScale) *
                   (d.depthRamp[n] * s.depthA + d.depthSum[n] * (d.depthGain * v.feedbackDepth));
    return e;
}

// Both channels' filters for one sample, left in lane 0 and right in lane 1.
struct PairState
{
    Pair::P inputMemory, feedbackMemory, stage0, stage1, stage2, stage3, stage4;
};

inline void recursionPass(PairState& s, RunValues& run, int n, const mydsp& d)
{
    using P = Pair::P;
    const P dcPole = Pair::set(d.dcPole), dcGain = Pair::set(d.dcGain);
    const P dcGainNeg = Pair::set(d.dcGainNeg);
    P inputMemory = s.inputMemory, feedbackMemory = s.feedbackMemory;
    P stage0 = s.stage0, stage1 = s.stage1, stage2 = s.stage2, stage3 = s.stage3;
    P stage4 = s.stage4;
    for (int k = 0; k < n; ++k) {
        const P c = Pair::load(run.coefficient[k]);
        const P c2 = Pair::load(run.coefficientSquared[k]);

        // 33 Hz input high-pass.
        const P y = Pair::madd(dcPole, inputMemory, Pair::load(run.inputPair[k]));
        const P hp = Pair::madd(dcGain, y, Pair::mul(dcGainNeg, inputMemory));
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

// out = in (1 - activeGain) + activeGain (wetGain wet + dryGain in).
inline void outputPass(const RunValues& run, int n, float* outLeft, float* outRight)
{
    for (int j = 0; j < runLength; j += width) {
        F wetLeft, wetRight;
        Simd::loadDeinterleaved(&run.wet[j][0], wetLeft, wetRight);
        const F inputGain = Simd::load(&run.inputGain[j]);
        const F wetGain = Simd::load(&run.wetGain[j]);
        const F left =
            Simd::madd(wetGain, wetLeft, Simd::mul(inputGain, Simd::load(run.input[0] + j)));
        const F right =
            Simd::madd(wetGain, wetRight, Simd::mul(inputGain, Simd::load(run.input[1] + j)));
        if (j + width <= n) {
            Simd::store(&outLeft[j], left);
            Simd::store(&outRight[j], right);
        } else {
            alignas(32) float l[width], r[width];
            Simd::store(l, left);
            Simd::store(r, right);
            for (int i = 0; j + i < n; ++i) {
                outLeft[j + i] = l[i];
                outRight[j + i] = r[i];
            }
        }
    }
}

void processKernel(mydsp& d, const CallValues& v, const float* inLeft, const float* inRight,
                   const float* sweep, float* outLeft, float* outRight, int32_t count)
{
    Smoothed smoothed{d.stereoOffset, d.cutoff,     d.noteLow, d.noteHigh, d.depthA,
                      d.depthB,       d.activeGain, d.dryGain, d.wetGain};
    const ChannelState& l = d.channel[0];
    const ChannelState& r = d.channel[1];
    PairState state{Pair::make(l.inputMemory, r.inputMemory),
                    Pair::make(l.feedbackMemory, r.feedbackMemory),
                    Pair::make(l.stage0, r.stage0),
                    Pair::make(l.stage1, r.stage1),
                    Pair::make(l.stage2, r.stage2),
                    Pair::make(l.stage3, r.stage3),
                    Pair::make(l.stage4, r.stage4)};

    alignas(32) float padded[3][runLength];
    RunValues run;
    for (int32_t start = 0; start < count; start += runLength) {
        const int n = count - start < runLength ? static_cast<int>(count - start) : runLength;
        run.input[0] = inLeft + start;
        run.input[1] = inRight + start;
        run.sweep = sweep + start;
        if (n < runLength) {
            // The vector steps read whole runs: a short one goes through copies
            // padded with 0, so that nothing past the caller's buffers is read.
            const float* sources[3] = {run.input[0], run.input[1], run.sweep};
            for (int i = 0; i < 3; ++i) {
                for (int k = 0; k < runLength; ++k)
                    padded[i][k] = k < n ? sources[i][k] : 0.0f;
            }
            run.input[0] = padded[0];
            run.input[1] = padded[1];
            run.sweep = padded[2];
        }
        vectorPass(d, v, smoothed, run);
        smoothed = advance(d, v, smoothed, n);
        recursionPass(state, run, n, d);
        outputPass(run, n, outLeft + start, outRight + start);
    }

    d.stereoOffset = smoothed.stereoOffset;
    d.cutoff = smoothed.cutoff;
    d.noteLow = smoothed.noteLow;
    d.noteHigh = smoothed.noteHigh;
    d.depthA = smoothed.depthA;
    d.depthB = smoothed.depthB;
    d.activeGain = smoothed.activeGain;
    d.dryGain = smoothed.dryGain;
    d.wetGain = smoothed.wetGain;
    ChannelState* channels[2] = {&d.channel[0], &d.channel[1]};
    for (int ch = 0; ch < 2; ++ch) {
        ChannelState& c = *channels[ch];
        c.inputMemory = Pair::lane(state.inputMemory, ch);
        c.feedbackMemory = Pair::lane(state.feedbackMemory, ch);
        c.stage0 = Pair::lane(state.stage0, ch);
        c.stage1 = Pair::lane(state.stage1, ch);
        c.stage2 = Pair::lane(state.stage2, ch);
        c.stage3 = Pair::lane(state.stage3, ch);
        c.stage4 = Pair::lane(state.stage4, ch);
    }
}
