#pragma once

#include "functions/functions.h"

#include <algorithm>
#include <cmath>

// Keeps the feedback loop bounded: a DC blocker, then a per-channel gain that falls with a 10 ms spring while the
// loop exceeds full scale and recovers with a 100 ms spring, then a hard clip for what the gain has not caught.
namespace conditioning
{
inline float limit (float s, functions::dampendvalue& limiterdamp, int channel)
{
    // Within full scale the target is exactly 1, without the division.
    const double magnitude = (double) std::abs (s);
    const double target = magnitude <= 1.0 ? 1.0 : std::min (1.0, 1.0 / std::max (magnitude, 0.000001));
    limiterdamp.dampentime = limiterdamp.position[(size_t) channel] > target ? 0.01 : 0.1;
    const double g = limiterdamp.nextvalue (target, channel);
    const double o = std::clamp ((double) s * g, -1.0, 1.0);
    return (float) o;
}

inline float apply (float x, dc_filter& dc, functions::dampendvalue& limiterdamp, int channel)
{
    const float s = (float) dc.filter ((double) x, channel);
    return limit (s, limiterdamp, channel);
}
} // namespace conditioning
