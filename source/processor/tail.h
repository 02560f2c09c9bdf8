#pragma once

#include "processor/delaytime.h"

#include <algorithm>
#include <cmath>
#include <limits>

// How long the repeats go on once the input falls silent. Hosts stop processing a plug-in whose input is quiet
// after its reported tail, so a tail too short cuts the echoes off.
namespace tail
{
// A repeat counts as gone 96 dB below the sound that made it.
inline constexpr double floor = 1.5848931924611134e-05;

// Repeats that need longer than an hour to fall that far as good as sustain themselves; reporting them as endless
// also keeps every tail a host is told within the sample counts its formats can carry.
inline constexpr double longest = 3600.0;

// The loop's DC blocker (corner near 5 Hz) lets every repeat ring out for up to this long before it is 96 dB down.
inline constexpr double ringing = 11.1 / 31.5;

// The pitch shifter's latency is made up for by an estimate; a shifted repeat may still come this much late.
inline constexpr double shifterlag = 0.05;

// Seconds of tail for the longest normalised delay time t the settings reach, the loop gain per repeat and
// whether the pitch shifter is in the loop; infinity while hold is on or the loop can sustain itself.
inline double seconds (double t, double feedback, bool held, bool shifted)
{
    const double endless = std::numeric_limits<double>::infinity();
    if (held || ! (feedback < 1.0))
        return endless;
    const double time = std::clamp (std::isfinite (t) ? t : 1.0, 0.0, 1.0);
    const double period = delaytime::shortest + delaytime::span * time + (shifted ? shifterlag : 0.0);

    // The first repeat has the level of the sound itself, every further one `feedback` times the one before; the
    // reversed reading lags the forward one by up to one more period.
    const double further = feedback > 0.0 ? std::ceil (std::log (floor) / std::log (feedback)) : 0.0;
    const double s = period * (further + 2.0) + ringing;
    return s <= longest ? s : endless;
}
} // namespace tail
