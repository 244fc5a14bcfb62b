// The kernel for processors with AVX2 and FMA: eight lanes and fused
// multiply-adds. This file alone is compiled for that instruction set, and init
// picks it only when the processor has it. It defines nothing with outside
// linkage but processFma, so no wider code can stand in for a baseline function.
#include "dsp/VornaPhaserDspInternal.hpp"

#include <immintrin.h>

namespace {

struct Simd
{
    using F = __m256;
    using I = __m256i;
    static constexpr int width = 8;

    static F set(float x) { return _mm256_set1_ps(x); }
    static F load(const float* p) { return _mm256_loadu_ps(p); }
    static void store(float* p, F x) { _mm256_storeu_ps(p, x); }
    static F add(F a, F b) { return _mm256_add_ps(a, b); }
    static F sub(F a, F b) { return _mm256_sub_ps(a, b); }
    static F mul(F a, F b) { return _mm256_mul_ps(a, b); }
    static F madd(F a, F b, F c) { return _mm256_fmadd_ps(a, b, c); }
    // One vfmadd instruction here, as this file is built with -mfma.
    static float scalarMadd(float a, float b, float c) { return __builtin_fmaf(a, b, c); }
    // Both return the second operand when either is NaN.
    static F min(F a, F b) { return _mm256_min_ps(a, b); }
    static F max(F a, F b) { return _mm256_max_ps(a, b); }
    static F abs(F a) { return _mm256_andnot_ps(_mm256_set1_ps(-0.0f), a); }
    static F less(F a, F b) { return _mm256_cmp_ps(a, b, _CMP_LT_OQ); }
    static F greaterEqual(F a, F b) { return _mm256_cmp_ps(a, b, _CMP_GE_OQ); }
    static F andMask(F a, F b) { return _mm256_and_ps(a, b); }
    static F select(F mask, F a, F b) { return _mm256_blendv_ps(b, a, mask); }
    static I truncToInt(F x) { return _mm256_cvttps_epi32(x); }
    static I roundToInt(F x) { return _mm256_cvtps_epi32(x); }
    static F toFloat(I x) { return _mm256_cvtepi32_ps(x); }
    static I addInt(I a, int b) { return _mm256_add_epi32(a, _mm256_set1_epi32(b)); }
    static I andInt(I a, int b) { return _mm256_and_si256(a, _mm256_set1_epi32(b)); }
    static F powerOfTwo(I n)
    {
        return _mm256_castsi256_ps(
            _mm256_slli_epi32(_mm256_add_epi32(n, _mm256_set1_epi32(127)), 23));
    }
    static bool allSet(F mask) { return _mm256_movemask_ps(mask) == 0xff; }
    static F truncate(F x) { return _mm256_round_ps(x, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC); }
    static F floor(F x) { return _mm256_round_ps(x, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC); }
    static void storeInt(int32_t* p, I x) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), x); }
    static I loadInt(const int32_t* p)
    {
        return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    }
    // a[i] = pairs[index[i]][0], b[i] = pairs[index[i]][1]. Plain loads of the
    // eight pairs outrun the processor's gather instructions.
    static void lookupPairs(const float (*pairs)[2], const int32_t* index, F& a, F& b)
    {
        auto two = [&](int m, int n) {
            const __m128d low = _mm_load_sd(reinterpret_cast<const double*>(pairs[index[m]]));
            return _mm_castpd_ps(
                _mm_loadh_pd(low, reinterpret_cast<const double*>(pairs[index[n]])));
        };
        const F low = _mm256_insertf128_ps(_mm256_castps128_ps256(two(0, 1)), two(4, 5), 1);
        const F high = _mm256_insertf128_ps(_mm256_castps128_ps256(two(2, 3)), two(6, 7), 1);
        // low holds pairs 0 1 4 5 and high 2 3 6 7: one shuffle each gives lanes in order.
        a = _mm256_shuffle_ps(low, high, _MM_SHUFFLE(2, 0, 2, 0));
        b = _mm256_shuffle_ps(low, high, _MM_SHUFFLE(3, 1, 3, 1));
    }
    // a0 b0 a1 b1 ... at p.
    static void storeInterleaved(float* p, F a, F b)
    {
        const F low = _mm256_unpacklo_ps(a, b), high = _mm256_unpackhi_ps(a, b);
        _mm256_storeu_ps(p, _mm256_permute2f128_ps(low, high, 0x20));
        _mm256_storeu_ps(p + 8, _mm256_permute2f128_ps(low, high, 0x31));
    }
    static void loadDeinterleaved(const float* p, F& a, F& b)
    {
        deinterleave(_mm256_loadu_ps(p), _mm256_loadu_ps(p + 8), a, b);
    }
    // a0 b0 a1 b1 ... in w0 and w1 to a and b.
    static void deinterleave(F w0, F w1, F& a, F& b)
    {
        const F lowHalves = _mm256_permute2f128_ps(w0, w1, 0x20);
        const F highHalves = _mm256_permute2f128_ps(w0, w1, 0x31);
        a = _mm256_shuffle_ps(lowHalves, highHalves, _MM_SHUFFLE(2, 0, 2, 0));
        b = _mm256_shuffle_ps(lowHalves, highHalves, _MM_SHUFFLE(3, 1, 3, 1));
    }
};

#include "dsp/PhaserKernelPair.inl"

#include "dsp/PhaserKernel.inl"

} // namespace

namespace VornaPhaserDspDetail {

// Audio thread; no allocation.
void processFma(mydsp& dsp, const CallValues& values, const float* inLeft, const float* inRight,
                const float* sweep, float* outLeft, float* outRight, int32_t count)
{
    processKernel(dsp, values, inLeft, inRight, sweep, outLeft, outRight, count);
}

} // namespace VornaPhaserDspDetail
