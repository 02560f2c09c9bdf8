#pragma once

#include <cstddef>
#include <emmintrin.h>

// u^k for a register of doubles at once: e^(k ln u), the logarithm from the exponent bits, a table of the mantissa
// and a series in ln (1 + r), the exponential from a table of 2^(j / 64), a power of two and a Taylor polynomial.
// Both series are cut where their next term falls below double rounding, so the result is off by a few units in the
// last place of k ln u, relative, as any exponential of a rounded argument is: below 1e-13 for every u the chew
// curve can produce (0 <= u <= 1, 0 < k below ten).
//
// The arithmetic is written once for a lane type L that wraps one instruction set's registers (`sse2lanes` here,
// two doubles; wider ones where the processor has them), so every width does the same operations in the same
// order and gives the same numbers bit for bit. Everything here is a template on L, so that a wider instantiation
// made in a file built for a wider instruction set stays in that file.
namespace functions
{
// c0 + c1 x + ... + c(n-1) x^(n-1), n at most 16, with the powers x^2, x^4 and x^8 given: pairs of terms first,
// then pairs of pairs, so the additions form a tree of depth four instead of a chain of n.
template <typename L, size_t n>
inline typename L::v polynomial (const double (&c)[n], typename L::v x, typename L::v x2, typename L::v x4,
                                 typename L::v x8)
{
    static_assert (n >= 1 && n <= 16);
    typename L::v level[16];
    for (size_t i = 0; i < n; ++i)
        level[i] = L::set (c[i]);
    const auto fold = [&level] (size_t count, typename L::v power) {
        for (size_t i = 0; 2 * i < count; ++i)
            level[i] = 2 * i + 1 < count ? L::add (level[2 * i], L::mul (level[2 * i + 1], power)) : level[2 * i];
        return (count + 1) / 2;
    };
    fold (fold (fold (fold (n, x), x2), x4), x8);
    return level[0];
}

// The tables the logarithm and the exponential reduce their arguments with, filled once when the program starts.
struct powertables
{
    // For m in [1, 2) falling in one of 128 equal steps c = 1 + i / 128: 1 / c rounded, and the logarithm of that
    // rounded inverse's reciprocal, less ln 2 from c = 1.5 on (where m is taken as m / 2 with the exponent one up,
    // so that u just below 1 keeps its small logarithm to full relative precision). Side by side, so that one load
    // fetches both.
    double steps[2 * 128];
    // 2^(j / 64).
    double twoto[64];

    static powertables make();
};
extern const powertables powertable;

template <typename L>
inline typename L::v logarithm (typename L::v u)
{
    // u = m 2^e with m in [1, 2); m's first seven bits choose the step it falls in.
    typename L::v m, e;
    typename L::i step;
    L::split (u, m, e, step);
    e = L::add (e, L::bitand_ (L::ge (m, L::set (1.5)), L::set (1.0)));

    // ln m = ln (1 / inverse) + ln (1 + r), r = m inverse - 1 in [0, 1/128): seven terms of the series.
    typename L::v inverse, logarithm;
    L::gatherpairs (powertable.steps, step, inverse, logarithm);
    const auto r = L::sub (L::mul (m, inverse), L::set (1.0));
    const auto r2 = L::mul (r, r);
    const auto r4 = L::mul (r2, r2);
    const auto p = L::mul (r, polynomial<L> ({ 1.0, -1.0 / 2.0, 1.0 / 3.0, -1.0 / 4.0, 1.0 / 5.0, -1.0 / 6.0, 1.0 / 7.0 },
                                             r, r2, r4, r4));

    // e ln 2 in two parts, the first exact for any exponent.
    return L::add (L::add (L::mul (e, L::set (0.693145751953125)), logarithm),
                   L::add (L::mul (e, L::set (1.4286068203094173e-06)), p));
}

template <typename L>
inline typename L::v exponential (typename L::v x)
{
    // x = n ln 2 / 64 + r, |r| <= ln 2 / 128; n rounded to nearest by adding 1.5 * 2^52, which leaves it in the
    // low bits, whence its last six bits choose 2^(j / 64) and the rest become the exponent of a power of two.
    const auto magic = L::set (6755399441055744.0);
    const auto t = L::add (L::mul (x, L::set (92.33248261689366)), magic);
    const auto n = L::sub (t, magic);
    const auto r = L::sub (L::sub (x, L::mul (n, L::set (0.693145751953125 / 64.0))),
                           L::mul (n, L::set (1.4286068203094173e-06 / 64.0)));
    typename L::i j;
    typename L::v scale;
    L::exponentsplit (t, magic, j, scale);

    // e^r to r^5 / 5!.
    const auto r2 = L::mul (r, r);
    const auto r4 = L::mul (r2, r2);
    const auto p = polynomial<L> ({ 1.0, 1.0, 0.5, 1.0 / 6.0, 1.0 / 24.0, 1.0 / 120.0 }, r, r2, r4, r4);
    return L::mul (L::mul (p, L::gather (powertable.twoto, j)), scale);
}

// u^k for 0 <= u <= 1 and 0 < k < 10, in two halves that a caller may run in separate passes over a block (each
// half's chain of dependent instructions is then short enough for the processor to overlap many samples): the
// exponent k ln u, and u^k from it. A u below the smallest normal double gives 0, as it would to the precision of
// any use here.
template <typename L>
inline typename L::v powerexponent (typename L::v u, typename L::v k)
{
    // Far below any double: e^-708 keeps 2^n a normal number.
    return L::max (L::mul (k, logarithm<L> (u)), L::set (-708.0));
}

template <typename L>
inline typename L::v powerfrom (typename L::v u, typename L::v exponent)
{
    return L::bitand_ (L::ge (u, L::set (2.2250738585072014e-308)), exponential<L> (exponent));
}

template <typename L>
inline typename L::v power (typename L::v u, typename L::v k)
{
    return powerfrom<L> (u, powerexponent<L> (u, k));
}

// Two doubles per SSE2 register, which every x86-64 processor has.
struct sse2lanes
{
    using v = __m128d;
    static constexpr int width = 2;
    static v set (double x) { return _mm_set1_pd (x); }
    static v load (const double* p) { return _mm_loadu_pd (p); }
    static v loadfloats (const float* p) { return _mm_cvtps_pd (_mm_castsi128_ps (_mm_loadl_epi64 ((const __m128i*) p))); }
    static void store (double* p, v x) { _mm_storeu_pd (p, x); }
    static v add (v a, v b) { return _mm_add_pd (a, b); }
    static v sub (v a, v b) { return _mm_sub_pd (a, b); }
    static v mul (v a, v b) { return _mm_mul_pd (a, b); }
    static v div (v a, v b) { return _mm_div_pd (a, b); }
    static v min (v a, v b) { return _mm_min_pd (a, b); }
    static v max (v a, v b) { return _mm_max_pd (a, b); }
    static v sqrt (v a) { return _mm_sqrt_pd (a); }
    static v ge (v a, v b) { return _mm_cmpge_pd (a, b); }
    static v bitand_ (v a, v b) { return _mm_and_pd (a, b); }
    static v abs (v a) { return _mm_and_pd (a, _mm_castsi128_pd (_mm_set1_epi64x (0x7fffffffffffffffLL))); }
    using i = __m128i;
    // m in [1, 2) and the exponent e as a double, with u = m 2^e, and the first seven bits of m's fraction.
    static void split (v u, v& m, v& e, i& step)
    {
        const __m128i bits = _mm_castpd_si128 (u);
        m = _mm_castsi128_pd (_mm_or_si128 (_mm_and_si128 (bits, _mm_set1_epi64x (0x000fffffffffffffLL)),
                                            _mm_set1_epi64x (0x3ff0000000000000LL)));
        // The biased exponent made a double exactly by putting it in the mantissa of 2^52.
        const __m128d twoto52 = _mm_set1_pd (4503599627370496.0);
        e = _mm_sub_pd (_mm_castsi128_pd (_mm_or_si128 (_mm_srli_epi64 (bits, 52), _mm_castpd_si128 (twoto52))),
                        _mm_set1_pd (4503599627370496.0 + 1023.0));
        step = _mm_and_si128 (_mm_srli_epi64 (bits, 45), _mm_set1_epi64x (127));
    }
    // The integer n = t - magic left in t's low bits by the rounding trick, as its last six bits j and 2^((n - j) / 64).
    static void exponentsplit (v t, v magic, i& j, v& scale)
    {
        const __m128i n = _mm_sub_epi64 (_mm_castpd_si128 (t), _mm_castpd_si128 (magic));
        j = _mm_and_si128 (n, _mm_set1_epi64x (63));
        scale = _mm_castsi128_pd (
            _mm_add_epi64 (_mm_slli_epi64 (_mm_sub_epi64 (n, j), 46), _mm_set1_epi64x (0x3ff0000000000000LL)));
    }
    static v gather (const double* table, i index)
    {
        return _mm_set_pd (table[_mm_cvtsi128_si64 (_mm_unpackhi_epi64 (index, index))], table[_mm_cvtsi128_si64 (index)]);
    }
    // table[2 index] and table[2 index + 1], one load per lane.
    static void gatherpairs (const double* table, i index, v& first, v& second)
    {
        const v a = _mm_loadu_pd (table + 2 * _mm_cvtsi128_si64 (index));
        const v b = _mm_loadu_pd (table + 2 * _mm_cvtsi128_si64 (_mm_unpackhi_epi64 (index, index)));
        first = _mm_unpacklo_pd (a, b);
        second = _mm_unpackhi_pd (a, b);
    }
    // The lanes as floats into `to`, where the amount beside them is above 0; the rest of `to` stays as it is.
    static void storefloatswhere (float* to, const float* amounts, v x)
    {
        const auto two = [] (const float* p) { return _mm_castsi128_ps (_mm_loadl_epi64 ((const __m128i*) p)); };
        const __m128 old = two (to);
        const __m128 chosen = _mm_cmpgt_ps (two (amounts), _mm_setzero_ps());
        const __m128 mixed = _mm_or_ps (_mm_and_ps (chosen, _mm_cvtpd_ps (x)), _mm_andnot_ps (chosen, old));
        _mm_storel_epi64 ((__m128i*) to, _mm_castps_si128 (mixed));
    }
};
} // namespace functions
