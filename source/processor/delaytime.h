#pragma once

#include <algorithm>
#include <cmath>

// Normalised delay time t, 0..1, is the unit of the whole engine: a delay of 0.02 + 5.98 t seconds.
namespace delaytime
{
inline constexpr double shortest = 0.02;
inline constexpr double span = 5.98;

// Both taps stay at least this many samples behind the write position. Chunks are never longer, so the feedback
// tap, which reads from the start of a chunk that is written only at its end, never reaches a position the chunk
// has yet to write (it would still hold the audio of one line length before).
inline constexpr int nearest = 512;

// The base time before modulation: tempo-synced eighth notes (clamped to six seconds, not below), or the squared
// knob value.
inline double base (double sync, double tempo, double time)
{
    if (sync > 0.0)
        return std::min (1.0, (sync * 30.0 / tempo - shortest) / span);
    return time * time;
}

// Glide target for a scaled time: always a whole number of samples, so a held setting has no fractional drift.
inline double wholesamples (double u, int samplerate)
{
    const double delta = shortest * samplerate + span * samplerate * u;
    const double rounded = std::trunc (delta + std::copysign (0.49999999999999994, delta));
    return (rounded - shortest * samplerate) / (span * samplerate);
}

// Distance in samples behind the write position for a normalised time.
inline double samples (double t, int samplerate)
{
    return (t * span + shortest) * samplerate;
}

// Where a tap reads: the distance of a normalised time, moved closer by the pitch shifter's latency, never nearer
// than the floor.
inline double tapdistance (double t, int samplerate, double latency)
{
    return std::max (samples (t, samplerate) - latency, (double) nearest);
}
} // namespace delaytime

// The LFO that modulates every channel's time by one shared phase.
struct delaymodulation
{
    double lfophase = 0.0;

    // Depth from the glided modulation amount: at most 0.36 of the normalised range.
    static double depth (double glidedamount) { return glidedamount * glidedamount * glidedamount * glidedamount * 0.36; }

    // Advances the phase by one sample at (0.15 + 1.4 m)^2 Hz and returns the offset 0..a.
    double next (double frequencyknob, double a, int samplerate)
    {
        if (frequencyknob != knob || samplerate != rate)
        {
            knob = frequencyknob;
            rate = samplerate;
            const double root = 0.15 + 1.4 * frequencyknob;
            increment = root * root / samplerate;
        }
        // The phase stays in 0..1 and the step is below 1, so this is exactly fmod (phase + step, 1).
        lfophase += increment;
        if (lfophase >= 1.0)
            lfophase -= 1.0;
        return a > 0.0 ? a * (0.5 + 0.5 * std::sin (6.283185307179586 * lfophase)) : 0.0;
    }

private:
    double knob = -1.0;
    int rate = 0;
    double increment = 0.0;
};
