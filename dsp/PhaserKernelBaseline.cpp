// SPDX-FileCopyrightText: 2026 Oren Valdis
// SPDX-License-Identifier: ISC

// The kernel for the x86-64 baseline: four lanes of SSE2, no fused multiply-add.
#include "dsp/VornaPhaserDspInternal.hpp"
#include "dsp/simd/Sse2.hpp"

namespace {

using Simd = VornaSimd::Sse2;
using Pair = VornaSimd::SsePair;

#include "dsp/PhaserKernel.inl"

} // namespace

namespace VornaPhaserDspDetail {

// Audio class; no allocation.
void processBaseline(mydsp& dsp, const CallValues& values, const float* inLeft,
                     const float* inRight, const float* sweep, float* outLeft, float* outRight,
                     int32_t count)
{
    processKernel(dsp, values, inLeft, inRight, sweep, outLeft, outRight, count);
}

} // namespace VornaPhaserDspDetail
