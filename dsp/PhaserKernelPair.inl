// The recursion's register: left and right in lanes 0 and 1. Shared by both
// kernels; its multiply-adds are fused where the including file is built with
// FMA. Included inside each kernel's anonymous namespace, after the intrinsics.
struct Pair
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
