#pragma once

#include <algorithm>
#include <cmath>

// Gating and harmonics on every repeat: a dead zone silences low-level signal, and a level-dependent gain curve
// squeezes the quiet part of each waveform. Applied on every pass, quiet tails get chopped off and the repeats
// grow rougher.
class chew
{
public:
    // The dead zone and the exponent depend only on the chew amount, which mostly sits still: they are worked out
    // again only when it moves. `shape` gives bit for bit what working them out for every sample would give.
    void setamount (double c)
    {
        if (c == amount)
            return;
        amount = c;
        dead = std::pow (0.75 * c, 10.0);
        power = 3.0 / (1.0 - 0.73 * c) - 3.0;
    }

    double shape (double o) const { return shapewith (o, dead, power); }
    double deadzone() const { return dead; }
    double exponent() const { return power; }

    // The stage computed from scratch, for one sample.
    static double shape (double o, double c)
    {
        return shapewith (o, std::pow (0.75 * c, 10.0), 3.0 / (1.0 - 0.73 * c) - 3.0);
    }

    // The stage for a dead zone p and an exponent k.
    static double shapewith (double o, double p, double k)
    {
        const double v = (o - std::clamp (o, -p, p)) / (1.0 - p);
        // y^12.5 as y^12 * sqrt (y): the same number to a few units in the last place, at a fraction of the cost.
        const double y = 1.0 - std::abs (v);
        const double y2 = y * y;
        const double y4 = y2 * y2;
        const double g = std::pow (1.0 - y4 * y4 * y4 * std::sqrt (y), k);
        return std::clamp (v * g, -1.0, 1.0);
    }

private:
    double amount = -1.0;
    double dead = 0.0;
    double power = 0.0;
};
