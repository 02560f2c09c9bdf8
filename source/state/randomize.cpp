#include "state/randomize.h"

#include <cmath>

// Short times are likelier than long ones, tempo sync is off most of the time, pitch prefers octaves and fifths,
// and reverse, chew and lowpass are often left off. The draws are taken in a fixed order, so a seeded generator
// always gives the same setting.
randomsetting randomize (juce::Random& random)
{
    randomsetting setting;
    const auto put = [&setting] (int r, float normalized) { setting[(size_t) r] = normalized; };
    const auto r = [&random] { return (double) random.nextFloat(); };
    const auto coin = [&random] { return random.nextBool(); };

    put (row::time, (float) (1.0 - std::sqrt (r())));

    if (r() < 0.7)
        put (row::sync, 0.0f);
    else
        put (row::sync, (float) (std::floor ((1.0 - std::sqrt (r())) * 16.0 + 1.0) * 0.0625));

    put (row::modamp, (float) std::pow (r(), 2.5));
    put (row::modfreq, (float) (1.0 - std::pow (r(), 0.333)));

    const double mode = r();
    if (mode >= 0.3 && mode < 0.7)
    {
        put (row::pingpostfeedback, 1.0f);
        if (r() < 0.7)
            put (row::pingpong, coin() ? 0.25f : 0.75f);
        else
            put (row::pingpong, (float) r());
    }
    else if (mode >= 0.7)
    {
        put (row::pingpostfeedback, 0.0f);
        const double b = r();
        put (row::pingpong, (float) (0.5 + (1.0 - std::sqrt (b)) * (coin() ? 0.5 : -0.5)));
    }

    put (row::feedback, (float) r());

    const double reverse = r();
    put (row::reverse, reverse < 0.3 ? 0.0f : reverse < 0.55 ? 1.0f : (float) r());

    put (row::chew, r() < 0.3 ? 0.0f : (float) (1.0 - std::sqrt (r())));

    double semitones = 0.0;
    if (r() >= 0.5)
    {
        const double b = r();
        if (b < 0.45)
            semitones = 12.0;
        else if (b < 0.6)
            semitones = 7.0;
        else
        {
            const double c = r() * 12.0;
            semitones = b < 0.8 ? std::floor (c + 1.0) : c;
        }
        const double d = r();
        const double e = r();
        if (d < 0.15)
            semitones += 12.0;
        if (e < 0.3)
            semitones = -semitones;
    }
    put (row::pitch, (float) (semitones / 48.0 + 0.5));

    put (row::lowpass, r() < 0.3 ? 0.0f : (float) r());
    return setting;
}
