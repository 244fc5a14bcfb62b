// The kernel for processors with AVX2 and FMA, chosen at run time. This file is
// compiled for that instruction set; it defines nothing with outside linkage but
// processFma, so no wider code can stand in for a baseline function.
#include "dsp/VornaPhaserDspInternal.hpp"

namespace {
#include "dsp/PhaserKernelScalar.inl"
} // namespace

namespace VornaPhaserDspDetail {

// Audio thread; no allocation.
void processFma(mydsp& dsp, const CallValues& values, const float* inLeft, const float* inRight,
                const float* sweep, float* outLeft, float* outRight, int32_t count)
{
    processScalar(dsp, values, inLeft, inRight, sweep, outLeft, outRight, count);
}

} // namespace VornaPhaserDspDetail
