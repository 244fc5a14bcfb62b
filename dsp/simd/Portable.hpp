// SPDX-FileCopyrightText: 2026 Oren Valdis
// SPDX-License-Identifier: ISC

// Four lanes in plain C++, for every processor without a vector layer of its
// own and as the fallback of 32-bit Arm without NEON. The compiler may map the
// lane loops onto whatever vectors the target has. Conversions and min/max keep
// the answers of SSE, so that every kernel answers alike, and nothing here is
// undefined for NaN or out-of-range values.
#pragma once

#include <cstdint>
#include <cstring>

namespace VornaSimd {
namespace {

struct Portable
{
    static constexpr int width = 4;
    struct F
    {
        float v[width];
    };
    struct I
    {
        int32_t v[width];
    };
    struct M
    {
        bool v[width];
    };

    template <typename Result, typename Lane> static Result each(Lane&& lane)
    {
        Result r;
        for (int i = 0; i < width; ++i)
            r.v[i] = lane(i);
        return r;
    }

    static F set(float x)
    {
        return each<F>([&](int) { return x; });
    }
    static F load(const float* p)
    {
        return each<F>([&](int i) { return p[i]; });
    }
    static void store(float* p, F x)
    {
        for (int i = 0; i < width; ++i)
            p[i] = x.v[i];
    }
    static F add(F a, F b)
    {
        return each<F>([&](int i) { return a.v[i] + b.v[i]; });
    }
    static F sub(F a, F b)
    {
        return each<F>([&](int i) { return a.v[i] - b.v[i]; });
    }
    static F mul(F a, F b)
    {
        return each<F>([&](int i) { return a.v[i] * b.v[i]; });
    }
    static F madd(F a, F b, F c)
    {
        return each<F>([&](int i) { return a.v[i] * b.v[i] + c.v[i]; });
    }
    // As SSE: the second operand when either is NaN.
    static F min(F a, F b)
    {
        return each<F>([&](int i) { return a.v[i] < b.v[i] ? a.v[i] : b.v[i]; });
    }
    static F max(F a, F b)
    {
        return each<F>([&](int i) { return a.v[i] > b.v[i] ? a.v[i] : b.v[i]; });
    }
    static M less(F a, F b)
    {
        return each<M>([&](int i) { return a.v[i] < b.v[i]; });
    }
    static M greaterEqual(F a, F b)
    {
        return each<M>([&](int i) { return a.v[i] >= b.v[i]; });
    }
    static M andMask(M a, M b)
    {
        return each<M>([&](int i) { return a.v[i] && b.v[i]; });
    }
    static F select(M mask, F a, F b)
    {
        return each<F>([&](int i) { return mask.v[i] ? a.v[i] : b.v[i]; });
    }
    static bool allSet(M mask)
    {
        bool all = true;
        for (int i = 0; i < width; ++i)
            all = all && mask.v[i];
        return all;
    }
    // As SSE: out of range and NaN give INT32_MIN.
    static int32_t toInt(float x)
    {
        return x >= -2147483648.0f && x < 2147483648.0f ? static_cast<int32_t>(x) : INT32_MIN;
    }
    static I truncToInt(F x)
    {
        return each<I>([&](int i) { return toInt(x.v[i]); });
    }
    // In the current rounding mode, as SSE.
    static I roundToInt(F x)
    {
        return each<I>([&](int i) {
            const float v = x.v[i];
            return v >= -2147483648.0f && v < 2147483648.0f
                       ? static_cast<int32_t>(__builtin_lrintf(v))
                       : INT32_MIN;
        });
    }
    static F toFloat(I x)
    {
        return each<F>([&](int i) { return static_cast<float>(x.v[i]); });
    }
    static F powerOfTwo(I n)
    {
        return each<F>([&](int i) {
            const uint32_t bits = (static_cast<uint32_t>(n.v[i]) + 127u) << 23;
            float x;
            std::memcpy(&x, &bits, sizeof x);
            return x;
        });
    }
    // Beyond 2^23 every float is whole; NaN stays NaN.
    static F truncate(F x)
    {
        return each<F>([&](int i) {
            const float v = x.v[i];
            return v > -8388608.0f && v < 8388608.0f ? static_cast<float>(static_cast<int32_t>(v))
                                                     : v;
        });
    }
    static F floor(F x)
    {
        const F t = truncate(x);
        return each<F>([&](int i) { return x.v[i] < t.v[i] ? t.v[i] - 1.0f : t.v[i]; });
    }
    static void storeInt(int32_t* p, I x)
    {
        for (int i = 0; i < width; ++i)
            p[i] = x.v[i];
    }
    static I loadInt(const int32_t* p)
    {
        return each<I>([&](int i) { return p[i]; });
    }
    // a[i] = pairs[index[i]][0], b[i] = pairs[index[i]][1].
    static void lookupPairs(const float (*pairs)[2], const int32_t* index, F& a, F& b)
    {
        a = each<F>([&](int i) { return pairs[index[i]][0]; });
        b = each<F>([&](int i) { return pairs[index[i]][1]; });
    }
    // a0 b0 a1 b1 ... at p.
    static void storeInterleaved(float* p, F a, F b)
    {
        for (int i = 0; i < width; ++i) {
            p[2 * i] = a.v[i];
            p[2 * i + 1] = b.v[i];
        }
    }
    static void loadDeinterleaved(const float* p, F& a, F& b)
    {
        a = each<F>([&](int i) { return p[2 * i]; });
        b = each<F>([&](int i) { return p[2 * i + 1]; });
    }
};

// The recursion's register: left and right side by side.
struct PortablePair
{
    struct P
    {
        float left, right;
    };
    static P make(float left, float right) { return P{left, right}; }
    static float lane(P x, int i) { return i == 0 ? x.left : x.right; }
    static P set(float x) { return P{x, x}; }
    static P load(const float* p) { return P{p[0], p[1]}; }
    static void store(float* p, P x)
    {
        p[0] = x.left;
        p[1] = x.right;
    }
    // As SsePair: integer bits, no floating-point comparison.
    static int lanesAbove(P x, uint32_t boundBits)
    {
        return (magnitudeBits(x.left) > boundBits ? 1 : 0) |
               (magnitudeBits(x.right) > boundBits ? 2 : 0);
    }
    static uint32_t magnitudeBits(float x)
    {
        uint32_t bits;
        std::memcpy(&bits, &x, sizeof bits);
        return bits & 0x7fffffffu;
    }
    static P sub(P a, P b) { return P{a.left - b.left, a.right - b.right}; }
    static P mul(P a, P b) { return P{a.left * b.left, a.right * b.right}; }
    static P madd(P a, P b, P c)
    {
        return P{a.left * b.left + c.left, a.right * b.right + c.right};
    }
    static P nmadd(P a, P b, P c)
    {
        return P{c.left - a.left * b.left, c.right - a.right * b.right};
    }
};

} // namespace
} // namespace VornaSimd
