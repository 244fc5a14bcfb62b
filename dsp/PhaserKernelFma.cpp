// SPDX-FileCopyrightText: 2026 Oren Valdis
// SPDX-License-Identifier: ISC

// The kernel for processors with AVX2 and FMA: eight lanes and fused
// multiply-adds. This file alone is compiled for that instruction set, and init
// picks it only when the processor has it. It defines nothing with outside
// linkage but processFma, so no wider code can stand in for a baseline function.
#include "dsp/VornaPhaserDspInternal.hpp"
#include "dsp/simd/Avx2Fma.hpp"

namespace {

using Simd = VornaSimd::Avx2Fma;
using Pair = VornaSimd::SsePair;

#include "dsp/PhaserKernel.inl"

} // namespace

namespace VornaPhaserDspDetail {

// Audio class; no allocation.
void processFma(mydsp& dsp, const CallValues& values, const float* inLeft, const float* inRight,
                const float* sweep, float* outLeft, float* outRight, int32_t count)
{
    processKernel(dsp, values, inLeft, inRight, sweep, outLeft, outRight, count);
}

} // namespace VornaPhaserDspDetail
