#pragma once

#include "engine/functions/powerlanes.h"

#include <algorithm>
#include <cmath>

// Gating and harmonics on every repeat: a dead zone silences low-level signal, and a level-dependent gain curve
// squeezes the quiet part of each waveform. Applied on every pass, quiet tails get chopped off and the repeats
// grow rougher.
// Threads: the audio thread's; sizing (prepare, configure, resize) on the thread preparing the engine, never
// during a block.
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

    // The stage over a block in place, for every sample whose chew amount is above 0, with that sample's dead
    // zone p and exponent k; the rest pass untouched. The power is worked out several samples per instruction by
    // `functions::power` instead of std::pow, the same curve to well within float rounding; four at a time where
    // the processor has AVX2 (`wide`, see `haswidelanes`), two otherwise, with the same numbers either way.
    static void shapeblock (float* x, const float* amount, const double* p, const double* k, int n, bool wide)
    {
        if (wide)
            shapeblockwide (x, amount, p, k, n);
        else
            shapelanes<functions::sse2lanes> (x, amount, p, k, n);
    }

    // Whether this processor runs the four-lane version.
    static bool haswidelanes()
    {
        __builtin_cpu_init();
        return __builtin_cpu_supports ("avx2") != 0;
    }

    // The four-lane version, in a file of its own built for AVX2.
    static void shapeblockwide (float* x, const float* amount, const double* p, const double* k, int n);

    // The block for a lane type L (see functions/powerlanes.h). Nothing outside L's instructions and this
    // template runs in it, so that a wide instantiation leaves no code behind that other files could pick up.
    // The curve is a long chain of dependent steps; run whole for one register after another, it keeps the processor
    // waiting on each step. So a tile of samples goes through it in three passes (the curve's input, the power's
    // exponent, the power and the output), each short enough for many samples to be under way at once.
    template <typename L>
    static void shapelanes (float* x, const float* amount, const double* p, const double* k, int n)
    {
        using v = typename L::v;
        constexpr int width = L::width;
        constexpr int tile = 64;
        static_assert (tile % width == 0);
        const auto one = L::set (1.0);
        // The signal beyond the dead zone, v, and the power's base u = 1 - (1 - |v|)^12.5.
        const auto front = [&one] (v o, v dead, v& shaped, v& base) {
            const auto clamped = L::max (L::min (o, dead), L::sub (L::set (0.0), dead));
            shaped = L::div (L::sub (o, clamped), L::sub (one, dead));
            const auto y = L::sub (one, L::abs (shaped));
            const auto y2 = L::mul (y, y);
            const auto y4 = L::mul (y2, y2);
            const auto y12 = L::mul (L::mul (y4, y4), y4);
            base = L::sub (one, L::mul (y12, L::sqrt (y)));
        };
        const auto back = [&one] (v shaped, v base, v exponent) {
            const auto g = functions::powerfrom<L> (base, exponent);
            return L::max (L::min (L::mul (shaped, g), one), L::set (-1.0));
        };
        alignas (32) double shaped[tile], base[tile], exponent[tile];
        int j = 0;
        for (; j + width <= n;)
        {
            const int left = (n - j) / width * width;
            const int count = left < tile ? left : tile;
            for (int i = 0; i < count; i += width)
            {
                v s, b;
                front (L::loadfloats (x + j + i), L::load (p + j + i), s, b);
                L::store (shaped + i, s);
                L::store (base + i, b);
            }
            for (int i = 0; i < count; i += width)
                L::store (exponent + i, functions::powerexponent<L> (L::load (base + i), L::load (k + j + i)));
            for (int i = 0; i < count; i += width)
                L::storefloatswhere (x + j + i, amount + j + i,
                                     back (L::load (shaped + i), L::load (base + i), L::load (exponent + i)));
            j += count;
        }
        if (j < n)
        {
            // The last few samples, in a register filled up with the last one.
            alignas (32) float xs[width], as[width];
            alignas (32) double ps[width], ks[width];
            for (int i = 0; i < width; ++i)
            {
                const int from = j + i < n ? j + i : n - 1;
                xs[i] = x[from];
                as[i] = amount[from];
                ps[i] = p[from];
                ks[i] = k[from];
            }
            v s, b;
            front (L::loadfloats (xs), L::load (ps), s, b);
            L::storefloatswhere (xs, as, back (s, b, functions::powerexponent<L> (b, L::load (ks))));
            for (int i = 0; j + i < n; ++i)
                x[j + i] = xs[i];
        }
    }

private:
    double amount = -1.0;
    double dead = 0.0;
    double power = 0.0;
};
