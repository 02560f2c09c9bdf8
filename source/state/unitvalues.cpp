#include "state/unitvalues.h"

#include "engine/curves.h"
#include "state/hostparameters.h"

#include <algorithm>
#include <cmath>

namespace unitvalues
{
namespace
{
bool valid (int index)
{
    return index >= 0 && index < hostparameters::count;
}

float clamped (double value, float lowest, float highest)
{
    return std::isnan (value) ? (float) value : (float) std::clamp (value, (double) lowest, (double) highest);
}
} // namespace

shape of (int index)
{
    switch (index)
    {
        case row::time: return { unit::milliseconds, (float) (curves::timeseconds (0.0) * 1000.0), (float) (curves::timeseconds (1.0) * 1000.0), true };
        case row::modfreq: return { unit::hertz, (float) curves::lfohertz (0.0), (float) curves::lfohertz (1.0), true };
        // Off is the knob at its bottom, the filter wide open: the top of the range.
        case row::lowpass: return { unit::hertz, (float) curves::cutoffhertz (1.0), (float) curves::cutoffhertz (0.0), true };
        case row::modamp:
        case row::feedback:
        case row::reverse:
        case row::chew:
        case row::wet: return { unit::percent, 0.0f, 100.0f, false };
        case row::pingpong: return { unit::percent, -100.0f, 100.0f, false };
        case row::pitch: return { unit::semitones, parameterrows[row::pitch].rangemin, parameterrows[row::pitch].rangemax, false };
        case row::sync: return { unit::none, parameterrows[row::sync].rangemin, parameterrows[row::sync].rangemax, false };
        default: return {};
    }
}

float fromvalue (int index, float value)
{
    if (! valid (index))
        return value;
    const auto s = of (index);
    const double v = value;
    switch (index)
    {
        case row::time: return clamped (curves::timeseconds (std::clamp (v, 0.0, 1.0)) * 1000.0, s.lowest, s.highest);
        case row::modfreq: return clamped (curves::lfohertz (std::clamp (v, 0.0, 1.0)), s.lowest, s.highest);
        case row::lowpass: return clamped (curves::cutoffhertz (std::clamp (v, 0.0, 1.0)), s.lowest, s.highest);
        default: break;
    }
    // A float's own value times 100 shows its rounding (0.15 as 15.000001). Rounded to a ten-thousandth of a
    // percent, the number reads back within 5e-7 of the value, far below anything a knob or a text tells apart.
    return clamped (s.kind == unit::percent ? std::round (v * 1e6) / 1e4 : v, s.lowest, s.highest);
}

float tovalue (int index, float number)
{
    if (! valid (index))
        return number;
    const auto s = of (index);
    const double n = std::isnan (number) ? number : std::clamp ((double) number, (double) s.lowest, (double) s.highest);
    switch (index)
    {
        case row::time: return clamped (curves::timeknob (n * 0.001), 0.0f, 1.0f);
        case row::modfreq: return clamped (curves::lfoknob (n), 0.0f, 1.0f);
        case row::lowpass:
        {
            // The top of the range is off, which the engine knows as exactly 0: rounding must not turn it on.
            const double knob = curves::cutoffknob (n);
            return clamped (knob < 1e-6 ? 0.0 : knob, 0.0f, 1.0f);
        }
        default: break;
    }
    return s.kind == unit::percent ? clamped (n * 0.01, 0.01f * s.lowest, 0.01f * s.highest) : clamped (n, s.lowest, s.highest);
}
} // namespace unitvalues
