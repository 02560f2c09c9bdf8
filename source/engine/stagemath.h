#pragma once

#include "engine/functions/dampendvalue.h"
#include "engine/ramps.h"

#include <algorithm>
#include <cmath>
#include <emmintrin.h>

// The stages that run several samples per instruction are built twice, for any x86-64 and for processors with
// AVX2 (four doubles a register instead of two), and the loader picks one. Element by element the arithmetic is
// the same (no fused multiply-add, no reordering), so both give the same output bit for bit.
#if defined(__GNUC__) && ! defined(__clang__) && defined(__x86_64__)
    #define TWNDL_WIDE_STAGE __attribute__ ((target_clones ("avx2", "default")))
#else
    #define TWNDL_WIDE_STAGE
#endif

// Small pieces of arithmetic the engine's stages share. Threads: pure functions (the ramps and springs they
// step are the caller's).
namespace stagemath
{
// Two channels' filter memories, held in one register while a loop runs them side by side: the first channel's
// in the low lane. A missing second channel (the silent lane of an odd channel count) reads 0 and keeps nothing.
struct memorypair
{
    double* first = nullptr;
    double* second = nullptr;

    // The memories of channel `left` and the one after it, out of one per channel.
    static memorypair of (double* memories, int left, bool silent) noexcept
    {
        return { memories + left, silent ? nullptr : memories + left + 1 };
    }

    __m128d load() const noexcept { return _mm_set_pd (second != nullptr ? *second : 0.0, *first); }

    void store (__m128d v) const noexcept
    {
        *first = _mm_cvtsd_f64 (v);
        if (second != nullptr)
            *second = _mm_cvtsd_f64 (_mm_unpackhi_pd (v, v));
    }
};

// Quarter turn, to ten decimals, for the equal-power mixes.
constexpr double quarter = 1.5707963268;

// Loop input beyond this is garbage, not audio; bounding it keeps every filter memory finite.
constexpr float loopceiling = 65536.0f;

// A ramp's next n values; true when it stood still, every value the same (a ramp at rest gives its target).
template <typename ramp>
inline bool rampvalues (ramp& smoother, float* out, int n)
{
    if (! smoother.isSmoothing())
    {
        std::fill (out, out + n, smoother.getTargetValue());
        return true;
    }
    for (int k = 0; k < n; ++k)
        out[k] = smoother.getNextValue();
    return false;
}

inline bool rampvalues (linearramp& smoother, float& live, float* out, int n)
{
    const bool still = rampvalues (smoother, out, n);
    live = out[n - 1];
    return still;
}

// The reversed reading crossfades from the previous period's over the first offsets of each period: 40 ms of them
// (20 ms heard, the reader moving two a sample), so that on a steady tone the two readings, in whatever phase they
// meet, only swell or dip for a moment rather than click; at most half the period, and no further back than the
// line holds beyond the period (`room`, samples). A line holds at least 255 beyond its longest period.
inline double reversefadelength (double period, int rate, double room)
{
    return std::max (1.0, std::min ({ 0.04 * rate, 0.5 * period, room }));
}

// The reversed reading r at an offset within the crossfade after a restart (of `length` offsets), mixed at equal
// power with the previous period's reading, the weights leaving and reaching their ends flat.
inline double reversefade (double r, double previous, double offset, double length)
{
    const double phi = quarter * (0.5 - 0.5 * std::cos (offset / length * (2.0 * quarter)));
    return r * std::sin (phi) + previous * std::cos (phi);
}

// One output sample: the reversed and forward repeats by their equal-power gains, then wet against dry.
inline float outputmix (double reversegain, double reversed, double forwardgain, double forward, double wetgain,
                 double drygain, float dry)
{
    return (float) ((reversegain * reversed + forwardgain * forward) * wetgain + drygain * (double) dry);
}

// The reversed reader's next distance behind the write position, for a delay period and the glide factor e: its
// counter steps on by two (the reader runs backwards as fast as the line fills) and comes round every period. It
// comes round by the period itself, fraction and all, so the distance always moves by exactly two: the reader only
// jumps where the distance wraps (from the period's end to the write position), which the crossfade covers by
// reading on where the previous period would have gone. Set back to 0 instead, a counter whose period is not an
// even number of samples would shift the reading by up to two samples at each round, a click on a steady tone.
inline double reversestep (double& counter, double period, double e)
{
    counter += 2.0;
    if (counter >= period)
        counter -= period;
    if (! (counter < period))
        counter = period > 0.0 ? std::fmod (counter, period) : 0.0;
    // The counter lies in 0..period and the factor in 0..1, so the sum lies in 0..2 periods: one subtraction is
    // the remainder, exactly.
    const double offset = counter - e * period + period;
    if (offset < period)
        return offset;
    return offset < 2.0 * period ? offset - period : std::fmod (offset, period);
}

// A spring lane's next n values towards one target; true when it rested on it throughout.
inline bool springvalues (functions::dampendvalue& spring, int lane, double target, double* out, int n)
{
    if (spring.velocity[(size_t) lane] == 0.0 && spring.position[(size_t) lane] == target)
    {
        std::fill (out, out + n, target);
        return true;
    }
    for (int k = 0; k < n; ++k)
        out[k] = spring.nextvalue (target, lane);
    return false;
}
} // namespace stagemath
