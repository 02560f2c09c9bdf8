// The chew stage four samples per instruction. This file alone is built for AVX2, and the engine calls it only on
// processors that have AVX2. So nothing here may leave code that other files could share: only intrinsics, and
// templates instantiated with the lane type below, which no other file can name. No standard library calls.
#include "processor/chew.h"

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
    static v gather (const double* table, i index) { return _mm256_i64gather_pd (table, index, 8); }
};
} // namespace

void chew::shapeblockwide (float* x, const float* amount, const double* p, const double* k, int n)
{
    shapelanes<avx2lanes> (x, amount, p, k, n);
}
