#include "processor/processor.h"

#include <cmath>

// A new random setting that stays musical: short times are likelier than long ones, tempo sync is off most of the
// time, pitch prefers octaves and fifths, and reverse, chew and lowpass are often left off. The draws are taken in
// a fixed order, so a seeded generator always gives the same setting. Dry/wet, hold and oversampling stay.
void TWNDLAudioProcessor::randomize()
{
    if (! engineready)
        return;

    const auto r = [this] { return (double) rng.nextFloat(); };
    const auto coin = [this] { return rng.nextBool(); };

    setnormalized (row::time, (float) (1.0 - std::sqrt (r())));

    if (r() < 0.7)
        setnormalized (row::sync, 0.0f);
    else
        setnormalized (row::sync, (float) (std::floor ((1.0 - std::sqrt (r())) * 16.0 + 1.0) * 0.0625));

    setnormalized (row::modamp, (float) std::pow (r(), 2.5));
    setnormalized (row::modfreq, (float) (1.0 - std::pow (r(), 0.333)));

    const double mode = r();
    if (mode >= 0.3 && mode < 0.7)
    {
        setnormalized (row::pingpostfeedback, 1.0f);
        if (r() < 0.7)
            setnormalized (row::pingpong, coin() ? 0.25f : 0.75f);
        else
            setnormalized (row::pingpong, (float) r());
    }
    else if (mode >= 0.7)
    {
        setnormalized (row::pingpostfeedback, 0.0f);
        const double b = r();
        setnormalized (row::pingpong, (float) (0.5 + (1.0 - std::sqrt (b)) * (coin() ? 0.5 : -0.5)));
    }

    setnormalized (row::feedback, (float) r());

    const double reverse = r();
    setnormalized (row::reverse, reverse < 0.3 ? 0.0f : reverse < 0.55 ? 1.0f : (float) r());

    setnormalized (row::chew, r() < 0.3 ? 0.0f : (float) (1.0 - std::sqrt (r())));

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
    setnormalized (row::pitch, (float) (semitones / 48.0 + 0.5));

    setnormalized (row::lowpass, r() < 0.3 ? 0.0f : (float) r());
}

void TWNDLAudioProcessor::setnormalized (int index, float normalized)
{
    auto* parameter = parameterobjects[(size_t) index];
    const float n = juce::jlimit (0.0f, 1.0f, normalized);
    parameter->setValue (n);
    parameter->sendValueChangedMessageToListeners (n);
}
