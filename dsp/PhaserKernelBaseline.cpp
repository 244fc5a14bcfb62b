// The kernel for the x86-64 baseline (SSE2).
#include "dsp/VornaPhaserDspInternal.hpp"

namespace {
#include "dsp/PhaserKernelScalar.inl"
} // namespace

namespace VornaPhaserDspDetail {

// Audio thread; no allocation.
void processBaseline(mydsp& dsp, const CallValues& values, const float* inLeft,
                     const float* inRight, const float* sweep, float* outLeft, float* outRight,
                     int32_t count)
{
    processScalar(dsp, values, inLeft, inRight, sweep, outLeft, outRight, count);
}

} // namespace VornaPhaserDspDetail
