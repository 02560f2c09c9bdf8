#pragma once

#include <cmath>

// What the knobs' 0..1 values mean in seconds and hertz: the one place these curves are written. The engine runs on
// them, and the texts a host shows and reads, the editor's read-outs and its picture speak in them. Pure; any thread.
namespace curves
{
// The delay time: 20 ms to 6 s. The engine's normalised time u runs the whole span linearly (0.02 + 5.98 u seconds);
// the knob t is its square root, so that short times get most of the knob's travel.
// Wherever the code speaks of a normalised time, it means u, never the knob.
inline constexpr double shortest = 0.02;
inline constexpr double span = 5.98;

inline double timeseconds (double knob)
{
    return knob * knob * span + shortest;
}

inline double timeknob (double seconds)
{
    return std::sqrt ((seconds - shortest) / span);
}

// The normalised time of `eighths` eighth notes at `tempo` beats a minute, past 1 where they are longer than 6 s.
inline double synctime (double eighths, double tempo)
{
    return (eighths * 30.0 / tempo - shortest) / span;
}

// The LFO's rate: (0.15 + 1.4 m)^2 Hz, 0.0225 Hz to about 2.4 Hz.
inline double lfohertz (double knob)
{
    const double root = 0.15 + 1.4 * knob;
    return root * root;
}

inline double lfoknob (double hertz)
{
    return (std::sqrt (hertz) - 0.15) / 1.4;
}

// The loop's lowpass: 250 Hz at 1, 250 * 80 = 20 kHz at 0 (which means off), logarithmic between.
inline constexpr double cutoffspan = 1.9030899869919438;  // log10 of 80
inline constexpr double cutofffloor = 2.3979400086720375; // log10 of 250

inline double cutoffhertz (double knob)
{
    return std::pow (10.0, (1.0 - knob) * cutoffspan + cutofffloor);
}

inline double cutoffknob (double hertz)
{
    return 1.0 - (std::log10 (hertz) - cutofffloor) / cutoffspan;
}
} // namespace curves
