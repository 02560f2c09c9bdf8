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

    // A spring's constants, which depend only on its time and the rate.
    struct spring
    {
        double omega = 0.0;
        double e = 0.0;
        int rate = 0;
    };

    static spring springfor (double time, int rate)
    {
        spring s;
        const double t = std::max (time, 0.0001);
        s.omega = 2.0 / t;
        const double x = s.omega / rate;
        s.e = 1.0 / (1.0 + x + 0.48 * x * x + 0.235 * x * x * x);
        s.rate = rate;
        return s;
    }

    // One step of a lane whose position and velocity a caller's loop keeps in its own variables.
    static double step (double target, double& p, double& v, const spring& s)
    {
        // A lane at rest on its target stays there: the full step below gives exactly this, so skipping it
        // changes nothing but the time it takes.
        if (v == 0.0 && p == target)
        {
            p = target;
            v = 0.0;
            return target;
        }

        const double c = p - target;
        const double tmp = (v + s.omega * c) / s.rate;
        double newvelocity = (v - s.omega * tmp) * s.e;
        double out = target + (c + tmp) * s.e;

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

    // The constants for the current time and rate.
    const spring& constants()
    {
        if (dampentime != steptime || samplerate != current.rate)
        {
            steptime = dampentime;
            current = springfor (dampentime, samplerate);
        }
        return current;
    }

    double nextvalue (double target, int lane)
    {
        double& p = position[(size_t) lane];
        double& v = velocity[(size_t) lane];
        if (v == 0.0 && p == target)
            return step (target, p, v, current);
        return step (target, p, v, constants());
    }

private:
    double steptime = -1.0;
    spring current;
};
} // namespace functions
