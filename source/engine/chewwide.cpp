// The chew stage four samples per instruction. This file alone is built for AVX2, and the engine calls it only on
// processors that have AVX2. So nothing here may leave code that other files could share: only intrinsics, and
// templates instantiated with the lane type below, which no other file can name. No standard library calls.
#include "engine/chew.h"

#include <immintrin.h>

namespace
{
struct avx2lanes
{
    using v = __m256d;
    static constexpr int width = 4;
    static v set (double x) { return _mm256_set1_pd (x); }
    static v load (const double* p) { return _mm256_loadu_pd (p); }
    static v loadfloats (const float* p) { return _mm256_cvtps_pd (_mm_loadu_ps (p)); }
    static void store (double* p, v x) { _mm256_storeu_pd (p, x); }
    static v add (v a, v b) { return _mm256_add_pd (a, b); }
    static v sub (v a, v b) { return _mm256_sub_pd (a, b); }
    static v mul (v a, v b) { return _mm256_mul_pd (a, b); }
    static v div (v a, v b) { return _mm256_div_pd (a, b); }
    static v min (v a, v b) { return _mm256_min_pd (a, b); }
    static v max (v a, v b) { return _mm256_max_pd (a, b); }
    static v sqrt (v a) { return _mm256_sqrt_pd (a); }
    static v ge (v a, v b) { return _mm256_cmp_pd (a, b, _CMP_GE_OS); }
    static v bitand_ (v a, v b) { return _mm256_and_pd (a, b); }
    static v abs (v a) { return _mm256_and_pd (a, _mm256_castsi256_pd (_mm256_set1_epi64x (0x7fffffffffffffffLL))); }
    using i = __m256i;
    static void split (v u, v& m, v& e, i& step)
    {
        const __m256i bits = _mm256_castpd_si256 (u);
        m = _mm256_castsi256_pd (_mm256_or_si256 (_mm256_and_si256 (bits, _mm256_set1_epi64x (0x000fffffffffffffLL)),
                                                  _mm256_set1_epi64x (0x3ff0000000000000LL)));
        const __m256d twoto52 = _mm256_set1_pd (4503599627370496.0);
        e = _mm256_sub_pd (_mm256_castsi256_pd (_mm256_or_si256 (_mm256_srli_epi64 (bits, 52), _mm256_castpd_si256 (twoto52))),
                           _mm256_set1_pd (4503599627370496.0 + 1023.0));
        step = _mm256_and_si256 (_mm256_srli_epi64 (bits, 45), _mm256_set1_epi64x (127));
    }
    static void exponentsplit (v t, v magic, i& j, v& scale)
    {
        const __m256i n = _mm256_sub_epi64 (_mm256_castpd_si256 (t), _mm256_castpd_si256 (magic));
        j = _mm256_and_si256 (n, _mm256_set1_epi64x (63));
        scale = _mm256_castsi256_pd (_mm256_add_epi64 (_mm256_slli_epi64 (_mm256_sub_epi64 (n, j), 46),
                                                       _mm256_set1_epi64x (0x3ff0000000000000LL)));
    }
    // Four plain loads: the gather instruction is microcoded, and slower than these on many processors.
    static v gather (const double* table, i index)
    {
        const __m128i lo = _mm256_castsi256_si128 (index), hi = _mm256_extracti128_si256 (index, 1);
        return _mm256_set_pd (table[_mm_extract_epi64 (hi, 1)], table[_mm_cvtsi128_si64 (hi)],
                              table[_mm_extract_epi64 (lo, 1)], table[_mm_cvtsi128_si64 (lo)]);
    }
    static void gatherpairs (const double* table, i index, v& first, v& second)
    {
        const __m128i lo = _mm256_castsi256_si128 (index), hi = _mm256_extracti128_si256 (index, 1);
        const auto pair = [table] (long long j) { return _mm_loadu_pd (table + 2 * j); };
        // Lanes 0 and 2 in one register, 1 and 3 in the other, so that unpacking gives each in its place.
        const v a = _mm256_insertf128_pd (_mm256_castpd128_pd256 (pair (_mm_cvtsi128_si64 (lo))), pair (_mm_cvtsi128_si64 (hi)), 1);
        const v b = _mm256_insertf128_pd (_mm256_castpd128_pd256 (pair (_mm_extract_epi64 (lo, 1))), pair (_mm_extract_epi64 (hi, 1)), 1);
        first = _mm256_unpacklo_pd (a, b);
        second = _mm256_unpackhi_pd (a, b);
    }
    static void storefloatswhere (float* to, const float* amounts, v x)
    {
        const __m128 chosen = _mm_cmp_ps (_mm_loadu_ps (amounts), _mm_setzero_ps(), _CMP_GT_OQ);
        _mm_storeu_ps (to, _mm_blendv_ps (_mm_loadu_ps (to), _mm256_cvtpd_ps (x), chosen));
    }
};
} // namespace

void chew::shapeblockwide (float* x, const float* amount, const double* p, const double* k, int n)
{
    shapelanes<avx2lanes> (x, amount, p, k, n);
}
