// SPDX-FileCopyrightText: 2026 Oren Valdis
// SPDX-License-Identifier: ISC

// Four lanes of Advanced SIMD (NEON) and the recursion's two-lane register, for
// 64-bit Arm, where every processor has it, and for 32-bit Arm, where only the
// file built with -mfpu=neon may include this and init picks its kernel only
// when the processor reports NEON. Where the two instruction sets differ from
// SSE in a corner that reaches the output (min and max with NaN, the result of
// a conversion) this follows SSE, so that every kernel answers alike.
#pragma once

#include <cstdint>

#include <arm_neon.h>

namespace VornaSimd {
namespace {

struct Neon
{
    using F = float32x4_t;
    using I = int32x4_t;
    using M = uint32x4_t; // all bits set in a lane where a comparison holds
    static constexpr int width = 4;

    static F set(float x) { return vdupq_n_f32(x); }
    static F load(const float* p) { return vld1q_f32(p); }
    static void store(float* p, F x) { vst1q_f32(p, x); }
    static F add(F a, F b) { return vaddq_f32(a, b); }
    static F sub(F a, F b) { return vsubq_f32(a, b); }
    static F mul(F a, F b) { return vmulq_f32(a, b); }
#if defined(__aarch64__)
    static F madd(F a, F b, F c)
    {
        return vfmaq_f32(c, a, b);
    }
#else
    static F madd(F a, F b, F c)
    {
        return vmlaq_f32(c, a, b);
    }
#endif
#if defined(__aarch64__)
    static M greater(F a, F b)
    {
        return vcgtq_f32(a, b);
    }
    static M greaterEqual(F a, F b)
    {
        return vcgeq_f32(a, b);
    }
#else
    // GCC for 32-bit Arm writes vcgtq_f32, vcgeq_f32 and vcltq_f32 as generic
    // vector comparisons, which it turns into four scalar vcmpe and status moves
    // each unless unsafe math is allowed. The NEON instructions give the same
    // masks, no lane where either operand is NaN, and never trap. Like all NEON
    // arithmetic on 32-bit Arm they take denormals as zero, as the rest of this
    // kernel already does.
    static M greater(F a, F b)
    {
        M r;
        __asm__("vcgt.f32 %q0, %q1, %q2" : "=w"(r) : "w"(a), "w"(b));
        return r;
    }
    static M greaterEqual(F a, F b)
    {
        M r;
        __asm__("vcge.f32 %q0, %q1, %q2" : "=w"(r) : "w"(a), "w"(b));
        return r;
    }
#endif
    static M less(F a, F b)
    {
        return greater(b, a);
    }
    // As SSE: the second operand when either is NaN (vminq and vmaxq give NaN).
    static F min(F a, F b)
    {
        return vbslq_f32(less(a, b), a, b);
    }
    static F max(F a, F b)
    {
        return vbslq_f32(greater(a, b), a, b);
    }
    static M andMask(M a, M b)
    {
        return vandq_u32(a, b);
    }
    static F select(M mask, F a, F b)
    {
        return vbslq_f32(mask, a, b);
    }
    static bool allSet(M mask)
    {
#if defined(__aarch64__)
        return vminvq_u32(mask) == 0xffffffffu;
#else
        const uint32x2_t half = vand_u32(vget_low_u32(mask), vget_high_u32(mask));
        return vget_lane_u32(vpmin_u32(half, half), 0) == 0xffffffffu;
#endif
    }
    // Saturates, and gives 0 for NaN where SSE gives INT32_MIN; the kernel only
    // converts finite values in range, or NaN that stays NaN through the result.
    static I truncToInt(F x)
    {
        return vcvtq_s32_f32(x);
    }
#if defined(__aarch64__)
    static I roundToInt(F x)
    {
        return vcvtnq_s32_f32(x);
    }
    static F truncate(F x)
    {
        return vrndq_f32(x);
    }
    static F floor(F x)
    {
        return vrndmq_f32(x);
    }
#else
    // To nearest, ties to even, as the default SSE mode: adding 1.5 * 2^23 leaves
    // no fraction bits for |x| < 2^22, which covers the clamped exponents.
    static I roundToInt(F x)
    {
        const F shift = vdupq_n_f32(12582912.0f);
        return vcvtq_s32_f32(vsubq_f32(vaddq_f32(x, shift), shift));
    }
    // Beyond 2^23 every float is whole; NaN stays NaN.
    static F truncate(F x)
    {
        const M small = vcaltq_f32(x, vdupq_n_f32(8388608.0f));
        return vbslq_f32(small, vcvtq_f32_s32(vcvtq_s32_f32(x)), x);
    }
    static F floor(F x)
    {
        const F t = truncate(x);
        return vsubq_f32(t, vreinterpretq_f32_u32(
                                vandq_u32(less(x, t), vreinterpretq_u32_f32(vdupq_n_f32(1.0f)))));
    }
#endif
    static F toFloat(I x)
    {
        return vcvtq_f32_s32(x);
    }
    static F powerOfTwo(I n)
    {
        return vreinterpretq_f32_s32(vshlq_n_s32(vaddq_s32(n, vdupq_n_s32(127)), 23));
    }
    static void storeInt(int32_t* p, I x)
    {
        vst1q_s32(p, x);
    }
    static I loadInt(const int32_t* p)
    {
        return vld1q_s32(p);
    }
    // a[i] = pairs[index[i]][0], b[i] = pairs[index[i]][1].
    static void lookupPairs(const float (*pairs)[2], const int32_t* index, F& a, F& b)
    {
        const F low = vcombine_f32(vld1_f32(pairs[index[0]]), vld1_f32(pairs[index[1]]));
        const F high = vcombine_f32(vld1_f32(pairs[index[2]]), vld1_f32(pairs[index[3]]));
        const float32x4x2_t split = vuzpq_f32(low, high);
        a = split.val[0];
        b = split.val[1];
    }
    // a0 b0 a1 b1 ... at p.
    static void storeInterleaved(float* p, F a, F b)
    {
        const float32x4x2_t both = {{a, b}};
        vst2q_f32(p, both);
    }
    static void loadDeinterleaved(const float* p, F& a, F& b)
    {
        const float32x4x2_t both = vld2q_f32(p);
        a = both.val[0];
        b = both.val[1];
    }
};

// The recursion's register: left and right in the two lanes of a D register.
struct NeonPair
{
    using P = float32x2_t;
    static P make(float left, float right)
    {
        const float v[2] = {left, right};
        return vld1_f32(v);
    }
    static float lane(P x, int i) { return i == 0 ? vget_lane_f32(x, 0) : vget_lane_f32(x, 1); }
    static P set(float x) { return vdup_n_f32(x); }
    static P load(const float* p) { return vld1_f32(p); }
    static void store(float* p, P x) { vst1_f32(p, x); }
    // As SsePair: integer bits, no floating-point comparison.
    static int lanesAbove(P x, uint32_t boundBits)
    {
        const uint32x2_t magnitude = vand_u32(vreinterpret_u32_f32(x), vdup_n_u32(0x7fffffffu));
        const uint32x2_t above = vcgt_u32(magnitude, vdup_n_u32(boundBits));
        return static_cast<int>((vget_lane_u32(above, 0) & 1u) | (vget_lane_u32(above, 1) & 2u));
    }
    static P sub(P a, P b) { return vsub_f32(a, b); }
    static P mul(P a, P b) { return vmul_f32(a, b); }
#if defined(__aarch64__)
    static P madd(P a, P b, P c)
    {
        return vfma_f32(c, a, b);
    }
    static P nmadd(P a, P b, P c)
    {
        return vfms_f32(c, a, b);
    }
#else
    static P madd(P a, P b, P c)
    {
        return vmla_f32(c, a, b);
    }
    static P nmadd(P a, P b, P c)
    {
        return vmls_f32(c, a, b);
    }
#endif
};

} // namespace
} // namespace VornaSimd
