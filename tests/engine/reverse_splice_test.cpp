// The reversed reading's splices on a steady tone: where a reverse period restarts, the crossfade must not be heard
// as a click (a burst above 3 kHz, which a steady 440 Hz tone has none of), whatever the reverse amount, time,
// modulation, ping-pong and rate. The forward repeats alone stay near -60 dB by this measure (the modulation's own
// sidebands); the reversed reading's restarts were -39 to -50 dB.
#include "engine_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
// A fourth-order Butterworth highpass (two biquads), in double.
struct highpass
{
    struct biquad
    {
        double b0, b1, b2, a1, a2, z1 = 0.0, z2 = 0.0;
        double step (double x)
        {
            const double y = b0 * x + z1;
            z1 = b1 * x - a1 * y + z2;
            z2 = b2 * x - a2 * y;
            return y;
        }
    };
    std::vector<biquad> stages;

    highpass (double hz, double rate)
    {
        for (const double q : { 0.54119610, 1.3065630 })
        {
            const double w = 2.0 * M_PI * hz / rate, alpha = std::sin (w) / (2.0 * q), c = std::cos (w);
            const double a0 = 1.0 + alpha;
            stages.push_back ({ (1.0 + c) / 2.0 / a0, -(1.0 + c) / a0, (1.0 + c) / 2.0 / a0, -2.0 * c / a0,
                                (1.0 - alpha) / a0 });
        }
    }
    double step (double x)
    {
        for (auto& s : stages)
            x = s.step (x);
        return x;
    }
};

// The loudest 2.5 ms above 3 kHz against the whole output's level, in dB, from `from` on, over both channels.
double loudestburst (const juce::AudioBuffer<float>& out, int rate, int from)
{
    const int window = rate / 400;
    double worst = 0.0, total = 0.0;
    int count = 0;
    for (int ch = 0; ch < out.getNumChannels(); ++ch)
    {
        highpass hp (3000.0, rate);
        std::vector<double> high ((size_t) out.getNumSamples());
        for (int i = 0; i < out.getNumSamples(); ++i)
            high[(size_t) i] = hp.step (out.getSample (ch, i));
        for (int i = from; i < out.getNumSamples(); ++i)
        {
            total += (double) out.getSample (ch, i) * out.getSample (ch, i);
            ++count;
        }
        for (int start = from; start + window <= out.getNumSamples(); start += window / 2)
        {
            double sum = 0.0;
            for (int i = start; i < start + window; ++i)
                sum += high[(size_t) i] * high[(size_t) i];
            worst = std::max (worst, sum / window);
        }
    }
    return 10.0 * std::log10 (std::max (worst, 1e-30) / std::max (total / std::max (count, 1), 1e-30));
}
} // namespace

TEST (reversesplices, a_steady_tone_keeps_no_burst_at_any_reverse_amount_time_or_rate)
{
    struct setting
    {
        float time, reverse, modamp, pingpong, post;
        int rate;
    };
    const setting settings[] = {
        { 0.2349f, 0.5f, 0.1f, 0.2f, 0.0f, 48000 }, // as "Mirror" has it
        { 0.3612f, 1.0f, 0.1f, 0.15f, 1.0f, 48000 }, // "Reverse Swell"
        { 0.8158f, 0.5f, 0.2f, 0.3f, 1.0f, 48000 }, // "Glacier Hold"
        { 0.05f, 1.0f, 0.0f, 0.0f, 1.0f, 48000 },
        { 0.5f, 0.3f, 0.0f, 0.0f, 1.0f, 44100 },
        { 0.5f, 1.0f, 0.3f, -0.5f, 0.0f, 96000 },
        { 0.999f, 1.0f, 0.0f, 0.0f, 1.0f, 48000 },
        { 0.0f, 0.7f, 0.0f, 0.0f, 1.0f, 48000 },     // 20 ms: a reverse period every 10 ms
        { 0.3f, 0.1f, 0.15f, 0.4f, 0.0f, 88200 },
    };
    for (const auto& s : settings)
    {
        enginefixture f;
        f.plain (s.time, 0.5f);
        f.set (row::reverse, s.reverse);
        f.set (row::modamp, s.modamp);
        f.set (row::pingpong, s.pingpong);
        f.set (row::pingpostfeedback, s.post);
        f.prepare (s.rate, 256, 2);
        const double seconds = 0.02 + 5.98 * s.time * s.time;
        const int length = (int) ((3.0 * seconds + 2.0) * s.rate);
        const auto in = toneburst (2, length, 440.0, s.rate, length, 0.25f);
        const auto out = f.render (in, 256);
        const double burst = loudestburst (out, s.rate, (int) ((2.0 * seconds + 0.5) * s.rate));
        EXPECT_LT (burst, -50.0) << "time " << s.time << ", reverse " << s.reverse << ", rate " << s.rate;
    }
}
