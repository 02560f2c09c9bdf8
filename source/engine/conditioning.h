#pragma once

#include "engine/functions/functions.h"

#include <algorithm>
#include <cmath>
#include <emmintrin.h>

// Keeps the feedback loop bounded: a DC blocker, then a per-channel gain that falls with a 10 ms spring while the
// loop exceeds full scale and recovers with a 100 ms spring, then a hard clip for what the gain has not caught.
// Threads: the audio thread's; sizing (prepare, configure, resize) on the thread preparing the engine, never
// during a block.
namespace conditioning
{
// One channel's memories, held in locals while the channel runs through a block.
struct channel
{
    double coefficient;
    double lastinput, lastoutput;
    double gain, gainvelocity;

    // The DC blocker alone.
    float block (float x)
    {
        const double y = (double) x - lastinput + coefficient * lastoutput;
        lastinput = (double) x;
        lastoutput = y;
        return (float) y;
    }

    // The DC blocker on two channels at once, their float samples in the low lanes of `x`: the same arithmetic as
    // `block` on each (conversions written as instructions, as the lowpass's pair explains).
    static __m128 blockpair (__m128 x, double coefficient, __m128d& lastinput, __m128d& lastoutput)
    {
        const __m128d in = _mm_cvtps_pd (x);
        const __m128d y = _mm_add_pd (_mm_sub_pd (in, lastinput), _mm_mul_pd (_mm_set1_pd (coefficient), lastoutput));
        lastinput = in;
        lastoutput = y;
        return _mm_cvtpd_ps (y);
    }

    // Gain and clip of a DC-blocked sample s.
    float limit (float s, const functions::dampendvalue::spring& attack, const functions::dampendvalue::spring& release)
    {
        // Within full scale the target is exactly 1, without the division.
        const double magnitude = (double) std::abs (s);
        const double target = magnitude <= 1.0 ? 1.0 : std::min (1.0, 1.0 / std::max (magnitude, 0.000001));
        const double g = functions::dampendvalue::step (target, gain, gainvelocity, gain > target ? attack : release);
        return (float) std::clamp ((double) s * g, -1.0, 1.0);
    }

    // While the gain rests at 1 and the signal stays within full scale, the gain and the clip give back exactly
    // their input.
    bool resting() const { return gain == 1.0 && gainvelocity == 0.0; }

    // A block of n samples in place: the DC blocker through all of it, then the gain from the first sample that
    // needs it.
    void run (float* x, int n, const functions::dampendvalue::spring& attack,
              const functions::dampendvalue::spring& release)
    {
        for (int j = 0; j < n; ++j)
            x[j] = block (x[j]);
        limitfrom (x, n, attack, release);
    }

    // Two channels at once: their recursions are independent, so the processor overlaps them.
    static void run (channel& a, channel& b, float* x, float* y, int n, const functions::dampendvalue::spring& attack,
                     const functions::dampendvalue::spring& release)
    {
        for (int j = 0; j < n; ++j)
        {
            x[j] = a.block (x[j]);
            y[j] = b.block (y[j]);
        }
        a.limitfrom (x, n, attack, release);
        b.limitfrom (y, n, attack, release);
    }

    // Gain and clip alone, for a block the DC blocker has already run through.
    void limitfrom (float* s, int n, const functions::dampendvalue::spring& attack,
                    const functions::dampendvalue::spring& release)
    {
        int j = resting() ? withinfullscale (s, n) : 0;
        for (; j < n; ++j)
            s[j] = limit (s[j], attack, release);
    }

private:
    // How many samples from the start lie within full scale; four at a time.
    static int withinfullscale (const float* s, int n)
    {
        const __m128 one = _mm_set1_ps (1.0f);
        const __m128 magnitude = _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff));
        int j = 0;
        for (; j + 4 <= n; j += 4)
            if (_mm_movemask_ps (_mm_cmpnle_ps (_mm_and_ps (_mm_loadu_ps (s + j), magnitude), one)) != 0)
                break;
        while (j < n && std::abs (s[j]) <= 1.0f)
            ++j;
        return j;
    }
};
} // namespace conditioning
