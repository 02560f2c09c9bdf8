#pragma once

#include <algorithm>
#include <vector>

// Ping-pong shortens the delay of one side of the channel set: p > 0 the last channels, p < 0 the first, in
// proportion to each channel's position across the set. PRE (q = 0) shortens the loop itself, POST (q = 1) only
// the output tap; while q glides between them both act in part.
// Threads: pure functions (any thread).
namespace pingpong
{
// Where a channel stands across the set: 0 for the first, 1 for the last.
inline double position (int channel, int channels)
{
    return channels >= 2 ? (double) channel / (double) (channels - 1) : 0.0;
}

// Every channel's position, in channel order. Allocates.
inline std::vector<double> positions (int channels)
{
    std::vector<double> all ((std::size_t) std::max (channels, 0));
    for (int ch = 0; ch < channels; ++ch)
        all[(std::size_t) ch] = position (ch, channels);
    return all;
}

// Side weight of a channel at `position`: 0 on the untouched side, 1 on the fully shortened side.
inline double weight (double position, float p)
{
    return p < 0.0f ? position - 1.0 : position;
}

// Scale of the normalised base time in the loop (stage 1).
inline double prescale (double position, int channels, float p, float q)
{
    if (q < 1.0f && p != 0.0f && channels >= 2)
        return 1.0 - weight (position, p) * (double) (p * (1.0f - q));
    return 1.0;
}

// Target of the glided factor on the variable part of the output tap's delay (stage 9).
inline double posttarget (double position, int channels, float p, float q)
{
    if (q > 0.0f && p != 0.0f && channels >= 2)
        return 1.0 - (double) (q * p) * weight (position, p);
    return 1.0;
}
} // namespace pingpong
