// SPDX-FileCopyrightText: 2026 Oren Valdis
// SPDX-License-Identifier: ISC

// Four lanes of SSE2, the x86-64 baseline, and the recursion's two-lane
// register on SSE. Part of the engine's vector layer: each header defines, in an
// anonymous namespace, the vector type that one kernel file hands to
// PhaserKernel.inl, so nothing compiled for a wider instruction set leaves that
// file.
#pragma once

#include <cstdint>

#include <emmintrin.h>
#if defined(__FMA__)
#include <immintrin.h>
#endif

namespace VornaSimd {
namespace {

struct Sse2
{
    using F = __m128;
    using I = __m128i;
    using M = __m128; // all bits set in a lane where a comparison holds
    static constexpr int width = 4;

    static F set(float x) { return _mm_set1_ps(x); }
    static F load(const float* p) { return _mm_loadu_ps(p); }
    static void store(float* p, F x) { _mm_storeu_ps(p, x); }
    static F add(F a, F b) { return _mm_add_ps(a, b); }
    static F sub(F a, F b) { return _mm_sub_ps(a, b); }
    static F mul(F a, F b) { return _mm_mul_ps(a, b); }
    static F madd(F a, F b, F c) { return _mm_add_ps(_mm_mul_ps(a, b), c); }
    // Both return the second operand when either is NaN.
    static F min(F a, F b) { return _mm_min_ps(a, b); }
    static F max(F a, F b) { return _mm_max_ps(a, b); }
    static F abs(F a) { return _mm_andnot_ps(_mm_set1_ps(-0.0f), a); }
    static M less(F a, F b) { return _mm_cmplt_ps(a, b); }
    static M greaterEqual(F a, F b) { return _mm_cmpge_ps(a, b); }
    static M andMask(M a, M b) { return _mm_and_ps(a, b); }
    static F select(M mask, F a, F b)
    {
        return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b));
    }
    static bool allSet(M mask) { return _mm_movemask_ps(mask) == 0xf; }
    // Out of range and NaN give INT32_MIN.
    static I truncToInt(F x) { return _mm_cvttps_epi32(x); }
    static I roundToInt(F x) { return _mm_cvtps_epi32(x); }
    static F toFloat(I x) { return _mm_cvtepi32_ps(x); }
    static F powerOfTwo(I n)
    {
        return _mm_castsi128_ps(_mm_slli_epi32(_mm_add_epi32(n, _mm_set1_epi32(127)), 23));
    }
    // Beyond 2^23 every float is whole; NaN stays NaN.
    static F truncate(F x)
    {
        const F small = _mm_cmplt_ps(abs(x), _mm_set1_ps(8388608.0f));
        return select(small, _mm_cvtepi32_ps(_mm_cvttps_epi32(_mm_and_ps(small, x))), x);
    }
    static F floor(F x)
    {
        const F t = truncate(x);
        return _mm_sub_ps(t, _mm_and_ps(_mm_cmplt_ps(x, t), _mm_set1_ps(1.0f)));
    }
    static void storeInt(int32_t* p, I x) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), x); }
    static I loadInt(const int32_t* p)
    {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    }
    // a[i] = pairs[index[i]][0], b[i] = pairs[index[i]][1].
    static void lookupPairs(const float (*pairs)[2], const int32_t* index, F& a, F& b)
    {
        auto two = [&](int m, int n) {
            const __m128d low = _mm_load_sd(reinterpret_cast<const double*>(pairs[index[m]]));
            return _mm_castpd_ps(
                _mm_loadh_pd(low, reinterpret_cast<const double*>(pairs[index[n]])));
        };
        const F low = two(0, 1), high = two(2, 3);
        a = _mm_shuffle_ps(low, high, _MM_SHUFFLE(2, 0, 2, 0));
        b = _mm_shuffle_ps(low, high, _MM_SHUFFLE(3, 1, 3, 1));
    }
    // a0 b0 a1 b1 ... at p.
    static void storeInterleaved(float* p, F a, F b)
    {
        _mm_storeu_ps(p, _mm_unpacklo_ps(a, b));
        _mm_storeu_ps(p + 4, _mm_unpackhi_ps(a, b));
    }
    static void loadDeinterleaved(const float* p, F& a, F& b)
    {
        const F w0 = _mm_loadu_ps(p), w1 = _mm_loadu_ps(p + 4);
        a = _mm_shuffle_ps(w0, w1, _MM_SHUFFLE(2, 0, 2, 0));
        b = _mm_shuffle_ps(w0, w1, _MM_SHUFFLE(3, 1, 3, 1));
    }
};

// The recursion's register: left and right in lanes 0 and 1. Its multiply-adds
// are fused where the including file is built with FMA.
struct SsePair
{
    using P = __m128;
    static P make(float left, float right) { return _mm_setr_ps(left, right, 0.0f, 0.0f); }
    static float lane(P x, int i)
    {
        alignas(16) float v[4];
        _mm_store_ps(v, x);
        return v[i];
    }
    static P set(float x) { return _mm_set1_ps(x); }
    static P load(const float* p)
    {
        return _mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(p)));
    }
    static void store(float* p, P x)
    {
        _mm_store_sd(reinterpret_cast<double*>(p), _mm_castps_pd(x));
    }
    // Bit i set when lane i's magnitude, read as integer bits, is above boundBits:
    // NaN and infinities are above every finite bound, and no floating-point
    // comparison runs, so NaN raises no exception where a host unmasks them.
    static int lanesAbove(P x, uint32_t boundBits)
    {
        const __m128i magnitude = _mm_and_si128(_mm_castps_si128(x), _mm_set1_epi32(0x7fffffff));
        const __m128i above =
            _mm_cmpgt_epi32(magnitude, _mm_set1_epi32(static_cast<int32_t>(boundBits)));
        return _mm_movemask_ps(_mm_castsi128_ps(above)) & 3;
    }
    static P sub(P a, P b) { return _mm_sub_ps(a, b); }
    static P mul(P a, P b) { return _mm_mul_ps(a, b); }
#if defined(__FMA__)
    static P madd(P a, P b, P c)
    {
        return _mm_fmadd_ps(a, b, c);
    }
    static P nmadd(P a, P b, P c)
    {
        return _mm_fnmadd_ps(a, b, c);
    }
#else
    static P madd(P a, P b, P c)
    {
        return _mm_add_ps(_mm_mul_ps(a, b), c);
    }
    static P nmadd(P a, P b, P c)
    {
        return _mm_sub_ps(c, _mm_mul_ps(a, b));
    }
#endif
};

} // namespace
} // namespace VornaSimd
