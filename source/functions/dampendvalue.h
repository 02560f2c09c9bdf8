#pragma once

#include <algorithm>
#include <vector>

namespace functions
{
// A bank of critically damped springs, one lane per channel or purpose. A jump of the target becomes a glide that
// leaves with zero slope and settles without overshoot. The decay factor is a cubic rational approximation of
// e^-x, which is what gives the glide its exact shape; replacing it by std::exp would change every repeat time.
class dampendvalue
{
public:
    std::vector<double> position;
    std::vector<double> velocity;
    double dampentime = 1.0;
    int samplerate = 44100;

    // The only place the lane count changes, so it must never run on the audio thread in steady state.
    void reset (double startposition, double smoothingtime, int rate, int lanes)
    {
        position.assign ((size_t) std::max (lanes, 0), startposition);
        velocity.assign ((size_t) std::max (lanes, 0), 0.0);
        dampentime = smoothingtime;
        samplerate = rate;
    }

    double nextvalue (double target, int lane)
    {
        double& p = position[(size_t) lane];
        double& v = velocity[(size_t) lane];

        // A lane at rest on its target stays there: the full step below gives exactly this, so skipping it
        // changes nothing but the time it takes.
        if (v == 0.0 && p == target)
        {
            p = target;
            v = 0.0;
            return target;
        }

        if (dampentime != steptime || samplerate != steprate)
            prepare();
        const double c = p - target;
        const double tmp = (v + omega * c) / samplerate;
        double newvelocity = (v - omega * tmp) * e;
        double out = target + (c + tmp) * e;

        // A step that would reach or cross the target lands on it and stops there.
        if ((target - p > 0.0) == (out > target))
        {
            out = target;
            newvelocity = 0.0;
        }

        p = out;
        v = newvelocity;
        return out;
    }

private:
    // The spring's constants depend only on the time and the rate, which rarely change.
    void prepare()
    {
        steptime = dampentime;
        steprate = samplerate;
        const double t = std::max (dampentime, 0.0001);
        omega = 2.0 / t;
        const double x = omega / samplerate;
        e = 1.0 / (1.0 + x + 0.48 * x * x + 0.235 * x * x * x);
    }

    double steptime = -1.0;
    int steprate = 0;
    double omega = 0.0;
    double e = 0.0;
};
} // namespace functions
