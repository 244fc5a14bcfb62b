// SPDX-FileCopyrightText: 2026 Oren Valdis
// SPDX-License-Identifier: ISC

// The engine's wrapper: parameter table, shape table, sample-rate constants and
// the per-call set-up around the processing kernels.
#include "dsp/VornaPhaserDsp.hpp"
#include "dsp/VornaPhaserDspInternal.hpp"

#include <atomic>
#include <cmath>
#include <cstring>
#include <thread>

using namespace VornaPhaserDspDetail;

float VornaPhaserDsp::sweepTable[128];

namespace {

struct ParameterInfo
{
    const char* name;
    const char* shortName;
    const char* symbol;
    const char* unit;
    VornaPhaserDsp::ParameterRange range;
    bool isBoolean;
    bool isInteger;
    bool isLogarithmic;
};

constexpr uint32_t parameterCount = VornaPhaserDsp::NumActives + VornaPhaserDsp::NumPassives;

const ParameterInfo parameterTable[parameterCount] = {
    {"Bypass", "", "bypass", "", {0.0f, 0.0f, 1.0f}, true, true, false},
    {"Color", "", "color", "", {1.0f, 0.0f, 1.0f}, true, true, false},
    {"Feedback depth", "", "feedback_depth", "%", {75.0f, 0.0f, 99.0f}, false, true, false},
    {"Feedback bass cut",
     "Fb bass cut",
     "feedback_hpf_cutoff",
     "Hz",
     {500.0f, 10.0f, 5000.0f},
     false,
     false,
     true},
    {"Dry/wet mix", "", "mix", "%", {50.0f, 0.0f, 100.0f}, false, true, false},
    {"Stereo phase", "", "stereo_phase", "deg", {0.0f, -180.0f, 180.0f}, false, true, false},
    {"Bypass meter", "", "bypass_meter", "", {0.0f, 0.0f, 1.0f}, false, false, false},
};

const ParameterInfo* parameterInfo(uint32_t index)
{
    return index < parameterCount ? &parameterTable[index] : nullptr;
}

// A rounded triangle: 1 at index 0, 0 at index 64, symmetric about 64.
void fillSweepTable()
{
    for (int i = 0; i < 128; ++i) {
        const float x = static_cast<float>(i) * 0.0078125f;
        const float f = x - std::trunc(x);
        const float m = f < 0.5f ? f : std::trunc(x) + 1.0f - x;
        // 2.693442 is 2 asin(0.975) and 1.0256411 is 1 / 0.975, so that m = 0.5 gives 0.
        VornaPhaserDsp::sweepTable[i] = std::fma(-std::sin(m * 2.693442f), 1.0256411f, 1.0f);
    }
    for (int i = 0; i < 128; ++i) {
        sweepPairs[i][0] = VornaPhaserDsp::sweepTable[i];
        sweepPairs[i][1] =
            VornaPhaserDsp::sweepTable[(i + 1) % 128] - VornaPhaserDsp::sweepTable[i];
    }
}

int32_t truncateSaturating(float value)
{
    if (std::isnan(value))
        return 0;
    if (value >= 2147483648.0f)
        return INT32_MAX;
    if (value <= -2147483648.0f)
        return INT32_MIN;
    return static_cast<int32_t>(value);
}

// Fills the closed forms of the smoothers for one pole; double precision keeps
// them within a rounding of the sample-by-sample recursion.
void fillSmootherTables(mydsp& dsp)
{
    const double pole = dsp.smoothPole;
    double power = 1.0, sum = 0.0, ramp = 0.0, depthSum = 0.0;
    for (int k = 0; k <= runLength; ++k) {
        auto store = [](double value) {
            // Tiny powers at very low rates would only be denormal noise.
            return std::fabs(value) < 1e-30 ? 0.0f : static_cast<float>(value);
        };
        dsp.smoothPower[k] = store(power);
        dsp.smoothSum[k] = store(sum);
        dsp.depthRamp[k] = store(ramp);
        dsp.depthSum[k] = store(depthSum);
        // Step k -> k + 1 of y = pole * y + input, and of depthB fed by depthA.
        sum = pole * sum + 1.0;
        power *= pole;
        ramp = pole * ramp + power;
        depthSum = pole * depthSum + sum;
    }
}

// The values fixed per call, from the parameters as they are now.
CallValues callValuesFor(const mydsp& d)
{
    const bool colorOn = std::trunc(d.color) != 0.0f;
    const float g = d.smoothGain;
    CallValues v;
    v.stereoIn = g * (1.0f + d.stereoPhase * 0.0027777778f);
    v.cutoffIn = g * d.feedbackHpfCutoff;
    // Notes of 80 and 2200 Hz with Color on, 300 and 6000 Hz with it off.
    v.noteLowIn = g * (colorOn ? 39.486820f : 62.369507f);
    v.noteHighIn = g * (colorOn ? 96.863136f : 114.232643f);
    v.depthAIn = d.depthGain * d.feedbackDepth;
    v.depthBGain = g * (colorOn ? 1.0f : 0.1f);
    v.activeIn = g * (d.bypass > 0.5f ? 0.0f : 1.0f);
    // Equal-power mix: 0.015707964 is pi / 200, a quarter turn over 0..100 %.
    v.dryIn = g * std::cos(d.mix * 0.015707964f);
    v.wetIn = g * std::sin(d.mix * 0.015707964f);
    // p = exp(-cutoff * 2 pi / rate) = 2^(cutoff * poleScale).
    v.poleScale = -(d.invRate * 6.2831855f) * 1.44269504f;
    return v;
}

} // namespace

namespace VornaPhaserDspDetail {

alignas(64) float sweepPairs[128][2];

// Filled once per process by the first init(); 0 empty, 1 being filled, 2 filled.
// Not std::call_once, whose pthread_once in a module with the C++ runtime linked in
// needs glibc 2.34.
static std::atomic<int> sweepTableState{0};

void fillSweepTableOnce() noexcept
{
    if (sweepTableState.load(std::memory_order_acquire) == 2)
        return;
    int expected = 0;
    if (sweepTableState.compare_exchange_strong(expected, 1, std::memory_order_acquire)) {
        fillSweepTable();
        sweepTableState.store(2, std::memory_order_release);
        return;
    }
    // Another init() is filling it: microseconds.
    while (sweepTableState.load(std::memory_order_acquire) != 2)
        std::this_thread::yield();
}

// In double and rounded once: x = k ln 2 + r with |r| <= ln 2 / 2, e^r from its
// Taylor series to r^13 (a relative error near 1e-16), scaled by 2^k.
float poleExp(float x) noexcept
{
    const double invLn2 = 1.4426950408889634;
    // ln 2 in two parts; the first has zero low bits, so k * ln2High is exact.
    const double ln2High = 0x1.62e42fee00000p-1;
    const double ln2Low = 0x1.a39ef35793c76p-33;
    const double xd = x;
    const double scaled = xd * invLn2;
    const int k = static_cast<int>(scaled < 0.0 ? scaled - 0.5 : scaled + 0.5);
    const double r = (xd - k * ln2High) - k * ln2Low;
    double sum = 1.0;
    for (int n = 13; n >= 1; --n)
        sum = 1.0 + sum * r / n;
    return static_cast<float>(std::ldexp(sum, k));
}

// VornaPhaserDsp is standard-layout with the DSP pointer as its only member.
mydsp& dspOf(VornaPhaserDsp& engine) noexcept
{
    return *static_cast<mydsp*>(*reinterpret_cast<VornaPhaserDsp::BasicDsp**>(&engine));
}

const mydsp& dspOf(const VornaPhaserDsp& engine) noexcept
{
    return *static_cast<const mydsp*>(*reinterpret_cast<VornaPhaserDsp::BasicDsp* const*>(&engine));
}

} // namespace VornaPhaserDspDetail

void mydsp::clearState() noexcept
{
    stereoOffset = cutoff = noteLow = noteHigh = 0.0f;
    depthA = depthB = activeGain = dryGain = wetGain = 0.0f;
    channel[0] = ChannelState{};
    channel[1] = ChannelState{};
    runOffset = 0;
}

// Instantiation class or not a host call (the generator); allocates the DSP
// object (may throw std::bad_alloc).
VornaPhaserDsp::VornaPhaserDsp() : fDsp(new mydsp) {}

// Instantiation class or not a host call (the generator); frees the DSP object.
VornaPhaserDsp::~VornaPhaserDsp()
{
    delete fDsp;
}

// Instantiation class; no allocation. The first call in the process fills the
// shape table.
void VornaPhaserDsp::init(float sampleRate)
{
    fillSweepTableOnce();

    mydsp& d = dspOf(*this);
    d.fSampleRate = truncateSaturating(sampleRate);

    // Fractions go first; below 1 (and NaN) gives 1, above 192000 gives 192000.
    const float truncated = std::trunc(sampleRate);
    d.rate = truncated >= 1.0f ? (truncated <= 192000.0f ? truncated : 192000.0f) : 1.0f;

    // Smoothers: one-pole low-passes with a 0.1 s time constant.
    const float smoothTimeConstantS = 0.1f;
    d.smoothPole = poleExp(-(1.0f / smoothTimeConstantS) / d.rate);
    d.smoothGain = 1.0f - d.smoothPole;
    // Input high-pass at 33 Hz; 207.34511 is 2 pi 33.
    d.dcPole = poleExp(-207.34511f / d.rate);
    d.depthGain = 0.01f * d.smoothGain;
    d.invRate = 1.0f / d.rate;
    d.dcGain = 0.5f * (1.0f + d.dcPole);
    d.dcGainNeg = -d.dcGain;
    // Note 69 is 440 Hz; 2764.6016 is 2 pi 440.
    d.pitchScale = 2764.6016f / d.rate;

    fillSmootherTables(d);
    d.callValuesValid = false;
    d.settledValid = false;
    d.kernel = chooseKernel();
    d.clearState();
}

// Audio or instantiation class; no allocation.
void VornaPhaserDsp::clear()
{
    dspOf(*this).clearState();
}

// Audio class; no allocation, no system calls.
void VornaPhaserDsp::process(const float* inLeft, const float* inRight, const float* sweep,
                             float* outLeft, float* outRight, int32_t count)
{
    if (count <= 0)
        return;
    mydsp& d = dspOf(*this);
    if (d.kernel == nullptr) // init never ran: all constants are 0, so input passes through
        d.kernel = processPortable;

    // The per-call values change only with a parameter, so they are kept from
    // the last call unless one of the six differs in any bit.
    const float parameters[NumActives] = {
        d.bypass, d.color, d.feedbackDepth, d.feedbackHpfCutoff, d.mix, d.stereoPhase};
    if (!d.callValuesValid || std::memcmp(parameters, d.callParameters, sizeof parameters) != 0) {
        std::memcpy(d.callParameters, parameters, sizeof parameters);
        d.callValuesValid = true;
        d.callValues = callValuesFor(d);
        // New targets start a new run from where the smoothers are.
        d.runOffset = 0;
    }

    d.kernel(d, d.callValues, inLeft, inRight, sweep, outLeft, outRight, count);
    d.bypassMeter = d.activeGain;
}

// Any class; no allocation.
float VornaPhaserDsp::getParameter(uint32_t index) const
{
    const mydsp& d = dspOf(*this);
    switch (index) {
    case 0:
        return d.bypass;
    case 1:
        return d.color;
    case 2:
        return d.feedbackDepth;
    case 3:
        return d.feedbackHpfCutoff;
    case 4:
        return d.mix;
    case 5:
        return d.stereoPhase;
    case 6:
        return d.bypassMeter;
    default:
        return 0.0f;
    }
}

// Any class between process calls; no allocation.
void VornaPhaserDsp::setParameter(uint32_t index, float value)
{
    mydsp& d = dspOf(*this);
    switch (index) {
    case 0:
        d.bypass = value;
        break;
    case 1:
        d.color = value;
        break;
    case 2:
        d.feedbackDepth = value;
        break;
    case 3:
        d.feedbackHpfCutoff = value;
        break;
    case 4:
        d.mix = value;
        break;
    case 5:
        d.stereoPhase = value;
        break;
    default: // the passive meter and unknown indices are not writable
        break;
    }
}

// Any class; no allocation.
float VornaPhaserDsp::getBypass() const
{
    return dspOf(*this).bypass;
}

// Any class; no allocation.
float VornaPhaserDsp::getBypassMeter() const
{
    return dspOf(*this).bypassMeter;
}

// Static metadata below: any thread; no allocation.
const char* VornaPhaserDsp::parameterName(uint32_t index)
{
    const ParameterInfo* info = parameterInfo(index);
    return info ? info->name : nullptr;
}

const char* VornaPhaserDsp::parameterShortName(uint32_t index)
{
    const ParameterInfo* info = parameterInfo(index);
    return info ? info->shortName : nullptr;
}

const char* VornaPhaserDsp::parameterSymbol(uint32_t index)
{
    const ParameterInfo* info = parameterInfo(index);
    return info ? info->symbol : nullptr;
}

const char* VornaPhaserDsp::parameterUnit(uint32_t index)
{
    const ParameterInfo* info = parameterInfo(index);
    return info ? info->unit : nullptr;
}

const VornaPhaserDsp::ParameterRange* VornaPhaserDsp::parameterRange(uint32_t index)
{
    const ParameterInfo* info = parameterInfo(index);
    return info ? &info->range : nullptr;
}

bool VornaPhaserDsp::parameterIsTrigger(uint32_t)
{
    return false;
}

bool VornaPhaserDsp::parameterIsBoolean(uint32_t index)
{
    const ParameterInfo* info = parameterInfo(index);
    return info && info->isBoolean;
}

bool VornaPhaserDsp::parameterIsInteger(uint32_t index)
{
    const ParameterInfo* info = parameterInfo(index);
    return info && info->isInteger;
}

bool VornaPhaserDsp::parameterIsLogarithmic(uint32_t index)
{
    const ParameterInfo* info = parameterInfo(index);
    return info && info->isLogarithmic;
}
