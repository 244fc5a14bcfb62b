// SPDX-FileCopyrightText: 2026 Oren Valdis
// SPDX-License-Identifier: ISC

// The kernel for Arm's Advanced SIMD (NEON): every 64-bit Arm processor has it;
// on 32-bit Arm this file alone is compiled with -mfpu=neon, and init picks it
// only when the processor reports NEON. As with the AVX2 kernel, nothing with
// outside linkage but processNeon leaves this file.
#include "dsp/VornaPhaserDspInternal.hpp"
#include "dsp/simd/Neon.hpp"

namespace {

using Simd = VornaSimd::Neon;
using Pair = VornaSimd::NeonPair;

#include "dsp/PhaserKernel.inl"

} // namespace

namespace VornaPhaserDspDetail {

// Audio class; no allocation.
void processNeon(mydsp& dsp, const CallValues& values, const float* inLeft, const float* inRight,
                 const float* sweep, float* outLeft, float* outRight, int32_t count)
{
    processKernel(dsp, values, inLeft, inRight, sweep, outLeft, outRight, count);
}

} // namespace VornaPhaserDspDetail
