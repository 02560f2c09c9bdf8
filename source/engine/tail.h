#pragma once

#include "engine/delaytime.h"
#include "state/parameterrows.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

// How long the repeats go on once the input falls silent. Hosts stop processing a plug-in whose input is quiet
// after its reported tail, so a tail too short cuts the echoes off.
// Threads: pure functions (any thread).
namespace tail
{
// A repeat counts as gone 96 dB below the sound that made it.
inline constexpr double floor = 1.5848931924611134e-05;

// Repeats that need longer than an hour to fall that far as good as sustain themselves; reporting them as endless
// also keeps every tail a host is told within the sample counts its formats can carry.
inline constexpr double longest = 3600.0;

// The loop's DC blocker (corner near 5 Hz) lets every repeat ring out for up to this long before it is 96 dB down.
inline constexpr double ringing = 11.1 / 31.5;

// The same blocker passes everything above a few hundred hertz a little louder than it came (its gain rises to
// 2 / (1 + pole) towards the top of the band): about +0.003 dB a pass at 44.1 kHz, half that oversampled. With
// little else in the loop (no lowpass) that is the loop's gain beyond the feedback, which a feedback just below 1
// does not make up for.
inline double blockerpeak (double workrate)
{
    const double pole = 1.0 - 31.5 / std::max (workrate, 1000.0);
    return 2.0 / (1.0 + pole);
}

// How far a dense sound's peaks may come to stand above its level once the loop has reshaped it.
inline constexpr double crest = 4.0;

// The pitch shifter's latency is made up for by an estimate, and the taps cannot come nearer than their floor; a
// shifted repeat comes up to this much late, and the shifter's splices spread some of it later still, pass by pass.
inline constexpr double shifterlag = 0.25;

// Seconds of tail for the longest normalised delay time t the loop may use, its gain per pass (at most; the
// feedback and what the loop adds to it) and whether the pitch shifter is in the loop; infinity while hold is on
// or the loop can sustain itself.
inline double seconds (double t, double gain, bool held, bool shifted)
{
    const double endless = std::numeric_limits<double>::infinity();
    if (held || ! (gain < 1.0))
        return endless;
    const double time = std::clamp (std::isfinite (t) ? t : 1.0, 0.0, 1.0);
    const double period = delaytime::shortest + delaytime::span * time + (shifted ? shifterlag : 0.0);

    // The first repeat has the level of the sound itself, every further one `gain` times the one before; the
    // reversed reading lags the forward one by up to one more period. Counted 12 dB further: a dense sound
    // (a clipped burst has hardly any peaks above its level) comes out of many passes with peaks up to four times
    // its level, and it is the peaks that must be 96 dB down.
    const double further = gain > 0.0 ? std::ceil (std::log (floor / crest) / std::log (gain)) : 0.0;
    const double s = period * (further + 2.0) + ringing;
    return s <= longest ? s : endless;
}
// The tail of a setting: the rows' values in real units, the host's tempo for synced times, the longest time a
// delay is still gliding down from, the host rate and the oversampling and hold switches. The LFO lengthens the
// time by at most its depth; a delay gliding down from a longer time still has to bring what it holds there.
inline double ofsetting (const std::array<float, presetvaluecount>& v, double bpm, double glided, double rate,
                         bool oversampling, bool held)
{
    const double base = std::max (delaytime::base (v[row::sync], bpm, v[row::time]), glided);
    const double depth = delaymodulation::depth (v[row::modamp]);
    const bool shifted = std::abs (v[row::pitch]) > 0.005;
    const double gain = v[row::feedback] * blockerpeak (oversampling ? 2.0 * rate : rate);
    return seconds (base * (1.0 - depth) + depth, gain, held, shifted);
}
} // namespace tail
