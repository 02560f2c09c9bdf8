#pragma once

#include "engine/curves.h"
#include "engine/phasor.h"

#include <algorithm>
#include <cmath>

// Normalised delay time t, 0..1, is the unit of the whole engine: a delay of 0.02 + 5.98 t seconds.
// Threads: the functions are pure (any thread); `delaymodulation` below is the audio thread's.
namespace delaytime
{
inline constexpr double shortest = curves::shortest;
inline constexpr double span = curves::span;

// Both taps stay at least this many samples behind the write position: 512, or the shortest delay where that is
// shorter (below 26 kHz), less room for the oversampler's delay (5 samples), which the taps make up for. Chunks are
// never longer, so the feedback tap, which reads from the start of a chunk that is written only at its end, never
// reaches a position the chunk has yet to write (it would still hold the audio of one line length before); and the
// shortest delay lands where it says at every rate, oversampled or not.
inline constexpr int longestchunk = 512;
inline constexpr int filterroom = 8;
inline int nearest (int samplerate)
{
    return std::max (1, std::min (longestchunk, (int) (shortest * samplerate) - filterroom));
}

// The base time before modulation: tempo-synced eighth notes (clamped to six seconds, not below), or the squared
// knob value.
inline double base (double sync, double tempo, double time)
{
    if (sync > 0.0)
        return std::min (1.0, curves::synctime (sync, tempo));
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
    return std::max (samples (t, samplerate) - latency, (double) nearest (samplerate));
}
} // namespace delaytime

// The LFO that modulates every channel's time by one shared phase.
struct delaymodulation
{
    double lfophase = 0.0;

    // Depth from the glided modulation amount: at most 0.36 of the normalised range.
    static double depth (double glidedamount) { return glidedamount * glidedamount * glidedamount * glidedamount * 0.36; }

    // Sizing: the longest chunk the LFO will run for.
    void prepare (int maxchunk) { ahead.resize (maxchunk); }

    // Advances the phase by n samples at (0.15 + 1.4 m)^2 Hz and writes the offsets 0..a of each sample's depth a.
    // The sine turns as a phasor, started from the exact sine at the chunk's first sample: n rotations add a few
    // units of rounding, far below what the float delay times can hold. What was turned ahead for this chunk (see
    // `turnahead`) is read rather than turned again: the same steps from the same start, so the same numbers.
    void run (double frequencyknob, const double* depth, double* offset, int n, int samplerate)
    {
        if (frequencyknob != knob || samplerate != rate)
        {
            knob = frequencyknob;
            rate = samplerate;
            increment = curves::lfohertz (frequencyknob) / samplerate;
            turncos = std::cos (twopi * increment);
            turnsin = std::sin (twopi * increment);
            aheadready = false;
        }
        if (! aheadready || aheadfrom != lfophase)
            start();
        aheadready = false;
        int k = 0;
        for (; k < n && k < ahead.made; ++k)
        {
            const double a = depth[k];
            offset[k] = a > 0.0 ? a * (0.5 + 0.5 * ahead.sines[(size_t) k]) : 0.0;
        }
        if (k > 0)
            lfophase = ahead.phases[(size_t) k - 1];
        if (k == n)
            return;
        // The rest turned here, on from where the steps ahead stopped; the phase in a local (kept in the member,
        // every step would wait for the last one's store: the offsets written might be the member, for all the
        // compiler knows).
        double phase = ahead.phase, s = ahead.sine, c = ahead.cosine;
        for (; k < n; ++k)
        {
            phase += increment;
            if (phase >= 1.0)
                phase -= 1.0;
            const double a = depth[k];
            offset[k] = a > 0.0 ? a * (0.5 + 0.5 * s) : 0.0;
            const double turned = s * turncos + c * turnsin;
            c = c * turncos - s * turnsin;
            s = turned;
        }
        lfophase = phase;
    }

    // After a chunk: starts the next chunk's sine (from the exact sine at its first sample) and hands back the
    // phasor whose steps may ride along in the loops that follow; the next `run` reads what they made.
    phasor& turnahead()
    {
        start();
        aheadready = true;
        return ahead;
    }

private:
    void start()
    {
        double first = lfophase + increment;
        if (first >= 1.0)
            first -= 1.0;
        ahead.phase = lfophase;
        ahead.sine = std::sin (twopi * first);
        ahead.cosine = std::cos (twopi * first);
        ahead.increment = increment;
        ahead.turncos = turncos;
        ahead.turnsin = turnsin;
        ahead.made = 0;
        aheadfrom = lfophase;
    }

    double knob = -1.0;
    int rate = 0;
    double increment = 0.0;
    double turncos = 1.0, turnsin = 0.0;
    phasor ahead;
    bool aheadready = false;
    double aheadfrom = 0.0;
    static constexpr double twopi = 6.283185307179586;
};
