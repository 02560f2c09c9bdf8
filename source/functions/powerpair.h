#pragma once

#include <emmintrin.h>
#include <cstddef>

// u^k for two doubles at once, with SSE2 alone: e^(k ln u), the logarithm from the exponent bits and a series in
// atanh, the exponential from a power of two and a Taylor polynomial. Both series are cut where their next term
// falls below double rounding, so the result is within a few units in the last place of std::pow for the curves
// it serves (0 <= u <= 1, 0 < k below ten): off by a few units in the last place of k ln u, relative, as any
// exponential of a rounded argument is; below 1e-13 for every u the chew curve can produce.
namespace functions
{
namespace powerpairdetail
{
// c0 + c1 x + ... + c(n-1) x^(n-1), n at most 16, with the powers x^2, x^4 and x^8 given: pairs of terms first,
// then pairs of pairs, so the additions form a tree of depth four instead of a chain of n.
template <size_t n>
inline __m128d polynomial (const double (&c)[n], __m128d x, __m128d x2, __m128d x4, __m128d x8)
{
    static_assert (n >= 1 && n <= 16);
    __m128d level[16];
    for (size_t i = 0; i < n; ++i)
        level[i] = _mm_set1_pd (c[i]);
    const auto fold = [&level] (size_t count, __m128d power) {
        for (size_t i = 0; 2 * i < count; ++i)
            level[i] = 2 * i + 1 < count ? _mm_add_pd (level[2 * i], _mm_mul_pd (level[2 * i + 1], power)) : level[2 * i];
        return (count + 1) / 2;
    };
    fold (fold (fold (fold (n, x), x2), x4), x8);
    return level[0];
}

inline __m128d logarithm (__m128d u)
{
    // u = m 2^e with m in [sqrt(1/2), sqrt(2)).
    const __m128i bits = _mm_castpd_si128 (u);
    const __m128i mantissabits = _mm_set1_epi64x (0x000fffffffffffffLL);
    const __m128i onebits = _mm_set1_epi64x (0x3ff0000000000000LL);
    __m128d m = _mm_castsi128_pd (_mm_or_si128 (_mm_and_si128 (bits, mantissabits), onebits));
    // The biased exponent, made a double exactly by putting it in the mantissa of 2^52.
    const __m128d twoto52 = _mm_set1_pd (4503599627370496.0);
    __m128d e = _mm_sub_pd (
        _mm_castsi128_pd (_mm_or_si128 (_mm_srli_epi64 (bits, 52), _mm_castpd_si128 (twoto52))), twoto52);
    e = _mm_sub_pd (e, _mm_set1_pd (1023.0));
    const __m128d above = _mm_cmpge_pd (m, _mm_set1_pd (1.4142135623730951));
    m = _mm_sub_pd (m, _mm_and_pd (above, _mm_mul_pd (m, _mm_set1_pd (0.5))));
    e = _mm_add_pd (e, _mm_and_pd (above, _mm_set1_pd (1.0)));

    // ln m = 2 atanh s with s = (m - 1) / (m + 1), |s| <= 0.1716: ten terms of the odd series, summed in a tree
    // (Estrin's scheme) so that the terms do not wait on each other.
    const __m128d one = _mm_set1_pd (1.0);
    const __m128d s = _mm_div_pd (_mm_sub_pd (m, one), _mm_add_pd (m, one));
    const __m128d z = _mm_mul_pd (s, s);
    const __m128d z2 = _mm_mul_pd (z, z);
    const __m128d z4 = _mm_mul_pd (z2, z2);
    const __m128d z8 = _mm_mul_pd (z4, z4);
    const __m128d p = polynomial ({ 1.0, 1.0 / 3.0, 1.0 / 5.0, 1.0 / 7.0, 1.0 / 9.0, 1.0 / 11.0, 1.0 / 13.0,
                                    1.0 / 15.0, 1.0 / 17.0, 1.0 / 19.0 },
                                  z, z2, z4, z8);
    const __m128d lnm = _mm_mul_pd (_mm_add_pd (s, s), p);

    // e ln 2 in two parts, the first exact for any exponent.
    return _mm_add_pd (_mm_add_pd (_mm_mul_pd (e, _mm_set1_pd (0.693145751953125)), lnm),
                       _mm_mul_pd (e, _mm_set1_pd (1.4286068203094173e-06)));
}

inline __m128d exponential (__m128d x)
{
    // x = n ln 2 + r, |r| <= ln 2 / 2; n rounded to nearest by the 1.5 * 2^52 trick, which leaves it in the low
    // bits, ready to become the exponent of 2^n.
    const __m128d magic = _mm_set1_pd (6755399441055744.0);
    const __m128d t = _mm_add_pd (_mm_mul_pd (x, _mm_set1_pd (1.4426950408889634)), magic);
    const __m128d n = _mm_sub_pd (t, magic);
    const __m128d r = _mm_sub_pd (_mm_sub_pd (x, _mm_mul_pd (n, _mm_set1_pd (0.693145751953125))),
                                  _mm_mul_pd (n, _mm_set1_pd (1.4286068203094173e-06)));
    const __m128d twoton = _mm_castsi128_pd (_mm_slli_epi64 (_mm_add_epi64 (_mm_castpd_si128 (t), _mm_set1_epi64x (1023)), 52));

    // e^r to r^12 / 12!.
    const __m128d r2 = _mm_mul_pd (r, r);
    const __m128d r4 = _mm_mul_pd (r2, r2);
    const __m128d r8 = _mm_mul_pd (r4, r4);
    const __m128d p = polynomial ({ 1.0, 1.0, 0.5, 1.0 / 6.0, 1.0 / 24.0, 1.0 / 120.0, 1.0 / 720.0, 1.0 / 5040.0,
                                    1.0 / 40320.0, 1.0 / 362880.0, 1.0 / 3628800.0, 1.0 / 39916800.0,
                                    1.0 / 479001600.0 },
                                  r, r2, r4, r8);
    return _mm_mul_pd (p, twoton);
}
} // namespace powerpairdetail

// u^k for 0 <= u <= 1 and 0 < k < 10. A u below the smallest normal double gives 0, as it would to the precision
// of any use here.
inline __m128d powerpair (__m128d u, __m128d k)
{
    const __m128d normal = _mm_cmpge_pd (u, _mm_set1_pd (2.2250738585072014e-308));
    // Far below any double: e^-708 keeps 2^n a normal number.
    const __m128d x = _mm_max_pd (_mm_mul_pd (k, powerpairdetail::logarithm (u)), _mm_set1_pd (-708.0));
    return _mm_and_pd (normal, powerpairdetail::exponential (x));
}
} // namespace functions
