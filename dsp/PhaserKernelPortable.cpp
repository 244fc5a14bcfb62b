// SPDX-FileCopyrightText: 2026 Oren Valdis
// SPDX-License-Identifier: ISC

// The kernel in plain C++, built on every processor: the one in use where no
// vector layer of its own exists (and on 32-bit Arm without NEON), and, like
// the others, held to the reference tests on every build machine.
#include "dsp/VornaPhaserDspInternal.hpp"
#include "dsp/simd/Portable.hpp"

namespace {

using Simd = VornaSimd::Portable;
using Pair = VornaSimd::PortablePair;

#include "dsp/PhaserKernel.inl"

} // namespace

namespace VornaPhaserDspDetail {

// Audio class; no allocation.
void processPortable(mydsp& dsp, const CallValues& values, const float* inLeft,
                     const float* inRight, const float* sweep, float* outLeft, float* outRight,
                     int32_t count)
{
    processKernel(dsp, values, inLeft, inRight, sweep, outLeft, outRight, count);
}

} // namespace VornaPhaserDspDetail
