#pragma once

#include "engine/functions/dampendvalue.h"
#include "engine/stagemath.h"

#include <algorithm>
#include <array>
#include <cmath>

// How much closer than the set time the taps read: the loop's processing (the pitch shifter, the oversampler's
// filters up and down) delays the repeats, and both taps read that much closer so that the repeats keep the set
// time. One spring per tap, the feedback tap's and the output's. Where the compensation jumps (the shifter leaves or
// enters bypass), each tap dips out over 5 ms at its old distance and back in at the new one, so that neither reads
// across the jump. Threads: the audio thread's (and the preparing thread's, never during a block).
class latencycompensation
{
public:
    static constexpr std::size_t feedbacklane = 0, outputlane = 1;

    void prepare (int rate) { samplerate = rate; }
    // At rest at no compensation, no dip under way.
    void reset()
    {
        spring.reset (0.0, 0.01, samplerate, 2);
        dip = {};
    }
    // Both taps at `target` at once, as on the first chunk after a reset.
    void land (double target)
    {
        spring.position[0] = target;
        spring.position[1] = target;
    }
    // The compensation jumps to `target`: each tap holds its old distance into the middle of its dip.
    void jump (double target)
    {
        for (std::size_t lane = 0; lane < 2; ++lane)
        {
            dipheld[lane] = spring.position[lane];
            dip[lane] = 2 * diphalf();
        }
        land (target);
    }

    // A tap's compensation for the next n samples, towards `target`.
    void values (std::size_t lane, double target, double* out, int n)
    {
        stagemath::springvalues (spring, (int) lane, target, out, n);
        const int held = std::min (n, dip[lane] - diphalf());
        std::fill (out, out + std::max (held, 0), dipheld[lane]);
    }
    // Samples of the tap's dip still to come (its gain below 1 for that many samples of the chunk).
    int dipping (std::size_t lane) const noexcept { return dip[lane]; }
    // The tap's gain at sample k of the chunk, while it dips: a raised cosine down to silence at the middle and back
    // up.
    double gain (std::size_t lane, int k) const
    {
        const double half = diphalf();
        const double p = 2.0 * half - dip[lane] + k;
        return 0.5 + 0.5 * std::cos (stagemath::quarter * 2.0 * (p < half ? p / half : 2.0 - p / half));
    }
    // Moves the tap's dip on by a chunk of n samples.
    void step (std::size_t lane, int n) { dip[lane] = std::max (0, dip[lane] - n); }

private:
    int diphalf() const noexcept { return std::max (1, samplerate / 200); }

    functions::dampendvalue spring;
    std::array<int, 2> dip {};
    std::array<double, 2> dipheld {};
    int samplerate = 0;
};
