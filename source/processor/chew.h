#pragma once

#include "functions/powerpair.h"

#include <algorithm>
#include <cmath>

// Gating and harmonics on every repeat: a dead zone silences low-level signal, and a level-dependent gain curve
// squeezes the quiet part of each waveform. Applied on every pass, quiet tails get chopped off and the repeats
// grow rougher.
class chew
{
public:
    // The dead zone and the exponent depend only on the chew amount, which mostly sits still: they are worked out
    // again only when it moves. `shape` gives bit for bit what working them out for every sample would give.
    void setamount (double c)
    {
        if (c == amount)
            return;
        amount = c;
        dead = std::pow (0.75 * c, 10.0);
        power = 3.0 / (1.0 - 0.73 * c) - 3.0;
    }

    double shape (double o) const { return shapewith (o, dead, power); }
    double deadzone() const { return dead; }
    double exponent() const { return power; }

    // The stage computed from scratch, for one sample.
    static double shape (double o, double c)
    {
        return shapewith (o, std::pow (0.75 * c, 10.0), 3.0 / (1.0 - 0.73 * c) - 3.0);
    }

    // The stage for a dead zone p and an exponent k.
    static double shapewith (double o, double p, double k)
    {
        const double v = (o - std::clamp (o, -p, p)) / (1.0 - p);
        // y^12.5 as y^12 * sqrt (y): the same number to a few units in the last place, at a fraction of the cost.
        const double y = 1.0 - std::abs (v);
        const double y2 = y * y;
        const double y4 = y2 * y2;
        const double g = std::pow (1.0 - y4 * y4 * y4 * std::sqrt (y), k);
        return std::clamp (v * g, -1.0, 1.0);
    }

    // The stage over a block in place, two samples per instruction, for every sample whose chew amount is above 0,
    // with that sample's dead zone p and exponent k; the rest pass untouched. The power is worked out by
    // `functions::powerpair` instead of std::pow, the same curve to well within float rounding.
    static void shapeblock (float* x, const float* amount, const double* p, const double* k, int n)
    {
        const __m128d one = _mm_set1_pd (1.0);
        const __m128d magnitude = _mm_castsi128_pd (_mm_set1_epi64x (0x7fffffffffffffffLL));
        const auto pair = [&] (__m128d o, __m128d dead, __m128d power) {
            const __m128d clamped = _mm_max_pd (_mm_min_pd (o, dead), _mm_sub_pd (_mm_setzero_pd(), dead));
            const __m128d v = _mm_div_pd (_mm_sub_pd (o, clamped), _mm_sub_pd (one, dead));
            const __m128d y = _mm_sub_pd (one, _mm_and_pd (v, magnitude));
            const __m128d y2 = _mm_mul_pd (y, y);
            const __m128d y4 = _mm_mul_pd (y2, y2);
            const __m128d y12 = _mm_mul_pd (_mm_mul_pd (y4, y4), y4);
            const __m128d g = functions::powerpair (_mm_sub_pd (one, _mm_mul_pd (y12, _mm_sqrt_pd (y))), power);
            return _mm_max_pd (_mm_min_pd (_mm_mul_pd (v, g), one), _mm_sub_pd (_mm_setzero_pd(), one));
        };
        int j = 0;
        for (; j + 2 <= n; j += 2)
        {
            alignas (16) double shaped[2];
            _mm_store_pd (shaped, pair (_mm_cvtps_pd (_mm_castsi128_ps (_mm_loadl_epi64 ((const __m128i*) (x + j)))),
                                        _mm_loadu_pd (p + j), _mm_loadu_pd (k + j)));
            for (int i = 0; i < 2; ++i)
                if (amount[j + i] > 0.0f)
                    x[j + i] = (float) shaped[i];
        }
        if (j < n && amount[j] > 0.0f)
            x[j] = (float) _mm_cvtsd_f64 (pair (_mm_set1_pd (x[j]), _mm_set1_pd (p[j]), _mm_set1_pd (k[j])));
    }

private:
    double amount = -1.0;
    double dead = 0.0;
    double power = 0.0;
};
