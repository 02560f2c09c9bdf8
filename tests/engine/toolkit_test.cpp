// Ducking, low cut and bounce, from renders: what each claims to do to the repeats, and nothing when off.
#include "engine_fixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr double pi = 3.14159265358979323846;

double rmsdb (const juce::AudioBuffer<float>& b, int channel, double from, double to, int rate)
{
    const int a = (int) (from * rate), e = (int) (to * rate);
    return 20.0 * std::log10 (std::max (rms (b, channel, a, e - a), 1e-12));
}

// The level of one frequency in a stretch of a channel (a Hann-windowed single bin), in dB.
double partialdb (const juce::AudioBuffer<float>& b, int channel, int from, int length, double hz, int rate)
{
    double re = 0.0, im = 0.0;
    for (int i = 0; i < length; ++i)
    {
        const double w = 0.5 - 0.5 * std::cos (2.0 * pi * i / length);
        const double x = w * b.getSample (channel, from + i);
        re += x * std::cos (2.0 * pi * hz * i / rate);
        im += x * std::sin (2.0 * pi * hz * i / rate);
    }
    return 10.0 * std::log10 (std::max (re * re + im * im, 1e-30));
}

// A delay with everything wet and no modulation or lowpass, for `seconds` of repeats.
juce::AudioBuffer<float> run (const juce::AudioBuffer<float>& in, float time, float feedback, int channels,
                              std::initializer_list<std::pair<int, float>> toolkit)
{
    enginefixture f;
    f.plain (time, feedback);
    f.prepare (48000, 256, channels);
    for (const auto& [control, value] : toolkit)
        f.engine.settoolkit (control, value, true);
    return f.render (in, 256);
}
} // namespace

TEST (toolkit, ducking_takes_the_echoes_down_while_the_input_plays_and_gives_them_back_after)
{
    // A steady tone for 2 s, then nothing; repeats every 259 ms, feedback 0.8, everything wet.
    const int rate = 48000;
    juce::AudioBuffer<float> in (2, 4 * rate);
    in.clear();
    for (int i = 0; i < 2 * rate; ++i)
        for (int ch = 0; ch < 2; ++ch)
            in.setSample (ch, i, (float) (0.1 * std::sin (2.0 * pi * 440.0 * i / rate)));
    const auto plain = run (in, 0.2f, 0.8f, 2, {});
    const auto ducked = run (in, 0.2f, 0.8f, 2, { { toolkitstage::duck, 1.0f } });
    EXPECT_LT (rmsdb (ducked, 0, 0.5, 1.9, rate), rmsdb (plain, 0, 0.5, 1.9, rate) - 15.0) << "while playing";
    EXPECT_NEAR (rmsdb (ducked, 0, 2.6, 2.8, rate), rmsdb (plain, 0, 2.6, 2.8, rate), 2.0) << "0.6 s after";
    // The loop is untouched: what the echoes hold afterwards is what they would have held.
    EXPECT_NEAR (rmsdb (ducked, 1, 3.0, 3.5, rate), rmsdb (plain, 1, 3.0, 3.5, rate), 0.5);

    const auto half = run (in, 0.2f, 0.8f, 2, { { toolkitstage::duck, 0.5f } });
    const double depth = rmsdb (plain, 0, 0.5, 1.9, rate) - rmsdb (half, 0, 0.5, 1.9, rate);
    EXPECT_GT (depth, 5.0);
    EXPECT_LT (depth, rmsdb (plain, 0, 0.5, 1.9, rate) - rmsdb (ducked, 0, 0.5, 1.9, rate) - 5.0);
}

TEST (toolkit, the_low_cut_thins_each_repeat_further)
{
    // 60 ms of a 100 Hz and a 2 kHz partial at one level; repeats every 259 ms with feedback 0.9; the third repeat's
    // 100 Hz against its 2 kHz, with the low cut at 500 Hz and off.
    const int rate = 48000;
    juce::AudioBuffer<float> in (2, 2 * rate);
    in.clear();
    const int length = (int) (0.06 * rate);
    for (int i = 0; i < length; ++i)
        for (int ch = 0; ch < 2; ++ch)
            in.setSample (ch, i, (float) (0.2 * std::sin (2.0 * pi * 100.0 * i / rate) + 0.2 * std::sin (2.0 * pi * 2000.0 * i / rate)));
    const float knob = (float) (std::log (500.0 / 20.0) / std::log (50.0));
    EXPECT_NEAR (toolkitstage::cutoffhertz (knob), 500.0, 0.01);
    const auto off = run (in, 0.2f, 0.9f, 2, {});
    const auto cut = run (in, 0.2f, 0.9f, 2, { { toolkitstage::lowcut, knob } });
    const double period = 0.02 + 5.98 * 0.04;
    const int third = (int) (3 * period * rate) + length / 8;
    const auto balance = [&] (const juce::AudioBuffer<float>& b) {
        return partialdb (b, 0, third, length * 3 / 4, 100.0, rate) - partialdb (b, 0, third, length * 3 / 4, 2000.0, rate);
    };
    EXPECT_LT (balance (cut), balance (off) - 20.0);
    // Off means off: the low cut at 0 is no filter at all.
    EXPECT_EQ (run (in, 0.2f, 0.9f, 2, { { toolkitstage::lowcut, 0.0f } }).getMagnitude (0, 0, 2 * rate),
               off.getMagnitude (0, 0, 2 * rate));
}

TEST (toolkit, bounce_sends_a_source_on_one_side_back_on_alternating_sides)
{
    // A 20 ms burst on the first channel of each pair alone; repeats every 259 ms; at full bounce each repeat lands
    // on the other side from the one before, 20 dB louder there; with more than two channels every pair alike.
    const int rate = 48000;
    const double period = 0.02 + 5.98 * 0.04;
    for (const int channels : { 2, 4 })
    {
        juce::AudioBuffer<float> in (channels, 2 * rate);
        in.clear();
        const int length = (int) (0.02 * rate);
        for (int i = 0; i < length; ++i)
            for (int ch = 0; ch < channels; ch += 2)
                in.setSample (ch, i, (float) (0.3 * std::sin (2.0 * pi * 700.0 * i / rate)));
        const auto out = run (in, 0.2f, 0.7f, channels, { { toolkitstage::bounce, 1.0f } });
        for (int k = 1; k <= 4; ++k)
        {
            const double from = k * period - 0.01, to = k * period + 0.04;
            for (int pair = 0; pair + 1 < channels; pair += 2)
            {
                const int loud = k % 2 == 1 ? pair + 1 : pair, quiet = k % 2 == 1 ? pair : pair + 1;
                EXPECT_GT (rmsdb (out, loud, from, to, rate), rmsdb (out, quiet, from, to, rate) + 20.0)
                    << channels << " channels, repeat " << k << ", pair " << pair;
            }
        }
        // Half way, both sides get the repeats.
        const auto half = run (in, 0.2f, 0.7f, channels, { { toolkitstage::bounce, 0.5f } });
        EXPECT_NEAR (rmsdb (half, 0, period - 0.01, period + 0.04, rate), rmsdb (half, 1, period - 0.01, period + 0.04, rate), 1.0);
    }
}

TEST (toolkit, input_that_is_not_a_number_or_infinite_leaves_the_three_sounding)
{
    // Samples that are not numbers, infinities and huge values in the input, every control on: the repeats that
    // follow are finite, and a tone afterwards comes back through all three.
    const int rate = 48000;
    juce::AudioBuffer<float> in (2, rate);
    for (int i = 0; i < in.getNumSamples(); ++i)
        for (int ch = 0; ch < 2; ++ch)
            in.setSample (ch, i, (float) (0.2 * std::sin (2.0 * pi * 330.0 * i / rate)));
    for (const float bad : { std::nanf (""), INFINITY, -INFINITY, 1e30f })
        for (int i = 1000; i < 1100; ++i)
            in.setSample (i % 2, i, bad);
    const auto out = run (in, 0.1f, 0.8f, 2, { { toolkitstage::duck, 1.0f }, { toolkitstage::lowcut, 0.6f },
                                               { toolkitstage::bounce, 0.7f } });
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < out.getNumSamples(); ++i)
            ASSERT_TRUE (std::isfinite (out.getSample (ch, i))) << "channel " << ch << ", sample " << i;
    EXPECT_GT (rms (out, 0, rate / 2, rate / 2), 1e-4);
}
