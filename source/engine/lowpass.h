#pragma once

#include "engine/curves.h"

#include <cmath>
#include <emmintrin.h>

// The one-pole lowpass of the loop: 250 Hz at 1, approaching 20 kHz near 0, off at 0. The cutoff is not limited
// to the Nyquist frequency.
// Threads: the audio thread's; sizing (prepare, configure, resize) on the thread preparing the engine, never
// during a block.
class lowpass
{
public:
    // The pole depends only on the knob and the rate; it is worked out again only when one of them moves, giving
    // bit for bit what `pole` gives.
    double coefficient (double l, int samplerate)
    {
        if (l != lastknob || samplerate != lastrate)
        {
            lastknob = l;
            lastrate = samplerate;
            a = pole (l, samplerate);
        }
        return a;
    }

    static double pole (double l, int samplerate)
    {
        return std::exp (curves::cutoffhertz (l) * (-6.2831853072) / samplerate);
    }

    // One step for one channel; the state keeps the stored (float) output.
    static float filter (float x, double a, double& state)
    {
        const float y = (float) ((1.0 - a) * (double) x + a * state);
        state = (double) y;
        return y;
    }

    // A block of one channel, and of two at once (whose recursions the processor overlaps); a negative pole
    // leaves a sample and the memory alone.
    static void run (float* x, const double* a, int n, double& state)
    {
        for (int k = 0; k < n; ++k)
            if (a[k] >= 0.0)
                x[k] = filter (x[k], a[k], state);
    }

    // One step of two channels at once, their float samples in the low lanes of `x`: the same arithmetic as
    // `filter` on each. The pair shares one register: GCC 12 turns the float rounding of a pair of doubles and the
    // widening back into nothing, whether written as two scalars or as a vector, so the state would keep the
    // unrounded sum; the conversion instructions themselves it leaves alone.
    static __m128 filterpair (__m128 x, double a, __m128d& state)
    {
        const __m128d in = _mm_cvtps_pd (x);
        const __m128d sum = _mm_add_pd (_mm_mul_pd (_mm_set1_pd (1.0 - a), in), _mm_mul_pd (_mm_set1_pd (a), state));
        const __m128 out = _mm_cvtpd_ps (sum);
        state = _mm_cvtps_pd (out);
        return out;
    }

    static void run (float* x, float* y, const double* a, int n, double& xstate, double& ystate)
    {
        __m128d state = _mm_set_pd (ystate, xstate);
        for (int k = 0; k < n; ++k)
            if (a[k] >= 0.0)
            {
                const __m128 out = filterpair (_mm_set_ps (0.0f, 0.0f, y[k], x[k]), a[k], state);
                x[k] = _mm_cvtss_f32 (out);
                y[k] = _mm_cvtss_f32 (_mm_shuffle_ps (out, out, 1));
            }
        xstate = _mm_cvtsd_f64 (state);
        ystate = _mm_cvtsd_f64 (_mm_unpackhi_pd (state, state));
    }

private:
    double lastknob = -1.0;
    int lastrate = 0;
    double a = 0.0;
};
