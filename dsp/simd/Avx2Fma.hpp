// SPDX-FileCopyrightText: 2026 Oren Valdis
// SPDX-License-Identifier: ISC

// Eight lanes of AVX2 with fused multiply-adds; the recursion keeps the SSE
// register of Sse2.hpp, fused here. Only a file compiled with -mavx2 -mfma may
// include this, and init picks its kernel only when the processor has both.
#pragma once

#include "dsp/simd/Sse2.hpp"

#include <cstdint>

#include <immintrin.h>

namespace VornaSimd {
namespace {

struct Avx2Fma
{
    using F = __m256;
    using I = __m256i;
    using M = __m256; // all bits set in a lane where a comparison holds
    static constexpr int width = 8;

    static F set(float x) { return _mm256_set1_ps(x); }
    static F load(const float* p) { return _mm256_loadu_ps(p); }
    static void store(float* p, F x) { _mm256_storeu_ps(p, x); }
    static F add(F a, F b) { return _mm256_add_ps(a, b); }
    static F sub(F a, F b) { return _mm256_sub_ps(a, b); }
    static F mul(F a, F b) { return _mm256_mul_ps(a, b); }
    static F madd(F a, F b, F c) { return _mm256_fmadd_ps(a, b, c); }
    // Both return the second operand when either is NaN.
    static F min(F a, F b) { return _mm256_min_ps(a, b); }
    static F max(F a, F b) { return _mm256_max_ps(a, b); }
    static M less(F a, F b) { return _mm256_cmp_ps(a, b, _CMP_LT_OQ); }
    static M greaterEqual(F a, F b) { return _mm256_cmp_ps(a, b, _CMP_GE_OQ); }
    static M andMask(M a, M b) { return _mm256_and_ps(a, b); }
    static F select(M mask, F a, F b) { return _mm256_blendv_ps(b, a, mask); }
    static bool allSet(M mask) { return _mm256_movemask_ps(mask) == 0xff; }
    // Out of range and NaN give INT32_MIN.
    static I truncToInt(F x) { return _mm256_cvttps_epi32(x); }
    static I roundToInt(F x) { return _mm256_cvtps_epi32(x); }
    static F toFloat(I x) { return _mm256_cvtepi32_ps(x); }
    static F powerOfTwo(I n)
    {
        return _mm256_castsi256_ps(
            _mm256_slli_epi32(_mm256_add_epi32(n, _mm256_set1_epi32(127)), 23));
    }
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
        const F w0 = _mm256_loadu_ps(p), w1 = _mm256_loadu_ps(p + 8);
        const F lowHalves = _mm256_permute2f128_ps(w0, w1, 0x20);
        const F highHalves = _mm256_permute2f128_ps(w0, w1, 0x31);
        a = _mm256_shuffle_ps(lowHalves, highHalves, _MM_SHUFFLE(2, 0, 2, 0));
        b = _mm256_shuffle_ps(lowHalves, highHalves, _MM_SHUFFLE(3, 1, 3, 1));
    }
};

} // namespace
} // namespace VornaSimd
