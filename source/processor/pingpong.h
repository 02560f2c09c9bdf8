#pragma once

// Ping-pong shortens the delay of one side of the channel set: p > 0 the last channels, p < 0 the first, in
// proportion to each channel's position across the set. PRE (q = 0) shortens the loop itself, POST (q = 1) only
// the output tap; while q glides between them both act in part.
namespace pingpong
{
// Side weight of a channel: 0 on the untouched side, 1 on the fully shortened side.
inline double weight (int channel, int channels, float p)
{
    const double a = (double) channel / (double) (channels - 1);
    return p < 0.0f ? a - 1.0 : a;
}

// Scale of the normalised base time in the loop (stage 1).
inline double prescale (int channel, int channels, float p, float q)
{
    if (q < 1.0f && p != 0.0f && channels >= 2)
        return 1.0 - weight (channel, channels, p) * (double) (p * (1.0f - q));
    return 1.0;
}

// Target of the glided factor on the variable part of the output tap's delay (stage 9).
inline double posttarget (int channel, int channels, float p, float q)
{
    if (q > 0.0f && p != 0.0f && channels >= 2)
        return 1.0 - (double) (q * p) * weight (channel, channels, p);
    return 1.0;
}
} // namespace pingpong
