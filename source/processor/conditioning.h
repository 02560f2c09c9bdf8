#pragma once

#include "functions/functions.h"

#include <algorithm>
#include <cmath>

// Keeps the feedback loop bounded: a DC blocker, then a per-channel gain that falls with a 10 ms spring while the
// loop exceeds full scale and recovers with a 100 ms spring, then a hard clip for what the gain has not caught.
namespace conditioning
{
// One channel's memories, held in locals while the channel runs through a block.
struct channel
{
    double coefficient;
    double lastinput, lastoutput;
    double gain, gainvelocity;

    float apply (float x, const functions::dampendvalue::spring& attack, const functions::dampendvalue::spring& release)
    {
        const double y = (double) x - lastinput + coefficient * lastoutput;
        lastinput = (double) x;
        lastoutput = y;
        const float s = (float) y;

        // Within full scale the target is exactly 1, without the division.
        const double magnitude = (double) std::abs (s);
        const double target = magnitude <= 1.0 ? 1.0 : std::min (1.0, 1.0 / std::max (magnitude, 0.000001));
        const double g = functions::dampendvalue::step (target, gain, gainvelocity, gain > target ? attack : release);
        return (float) std::clamp ((double) s * g, -1.0, 1.0);
    }
};
} // namespace conditioning
