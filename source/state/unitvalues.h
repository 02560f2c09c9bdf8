#pragma once

// The parameters as numbers in their units, for hosts that show a control's number themselves: time in ms, the
// LFO's rate and the lowpass in Hz, amounts and ping-pong in %, pitch in semitones, the sync count, the switches
// as 0 and 1. A parameter's own value (its range in the host parameter list: the knobs' 0..1, ping-pong's -1..1)
// becomes its number here and back. Host order indices. Pure; any thread.
namespace unitvalues
{
enum class unit
{
    none,
    milliseconds,
    hertz,
    percent,
    semitones
};

struct shape
{
    unit kind = unit::none;
    float lowest = 0.0f;  // the number's range
    float highest = 1.0f;
    bool logarithmic = false; // better shown on a logarithmic scale
};

// What the number of parameter `index` is (a shape with no unit for an index out of range).
shape of (int index);

// The number for a parameter's own value, and the own value for a number (inside the parameter's range; a number
// that is not one gives NaN, which the callers already refuse). Out-of-range indices pass values through.
float fromvalue (int index, float value);
float tovalue (int index, float number);
} // namespace unitvalues
