#pragma once

#include <cmath>

// The one-pole lowpass of the loop: 250 Hz at 1, approaching 20 kHz near 0, off at 0. The cutoff is not limited
// to the Nyquist frequency.
class lowpass
{
public:
    // The pole depends only on the knob and the rate; it is worked out again only when one of them moves, giving
    // bit for bit what `pole` gives.
    double coefficient (double l, int samplerate)
    {
        if (l != lastknob || samplerate != lastrate)
        {
            lastknob = l;
            lastrate = samplerate;
            a = pole (l, samplerate);
        }
        return a;
    }

    static double pole (double l, int samplerate)
    {
        const double fc = std::pow (10.0, (1.0 - l) * 1.9030899869919438 + 2.3979400086720375);
        return std::exp (fc * (-6.2831853072) / samplerate);
    }

    // One step for one channel; the state keeps the stored (float) output.
    static float filter (float x, double a, double& state)
    {
        const float y = (float) ((1.0 - a) * (double) x + a * state);
        state = (double) y;
        return y;
    }

private:
    double lastknob = -1.0;
    int lastrate = 0;
    double a = 0.0;
};
