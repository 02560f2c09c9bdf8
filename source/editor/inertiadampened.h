#pragma once

#include <cstddef>
#include <vector>

namespace functions
{
// A mass on a spring with friction `inertia`: follows its target once per call and may overshoot. Used for the
// editor's level display, where a little bounce reads as liveliness.
class inertiadampened
{
public:
    std::vector<double> position;
    std::vector<double> velocity;
    double inertia = 0.9;

    void reset (double startposition, double newinertia, int lanes)
    {
        position.assign ((std::size_t) lanes, startposition);
        velocity.assign ((std::size_t) lanes, 0.0);
        inertia = newinertia;
    }

    float nextvalue (double target, int lane)
    {
        const double d = (float) (target - position[(std::size_t) lane]);
        const double v = (1.0 - inertia) * d + inertia * velocity[(std::size_t) lane];
        velocity[(std::size_t) lane] = v;
        position[(std::size_t) lane] += v;
        return (float) position[(std::size_t) lane];
    }
};
} // namespace functions
