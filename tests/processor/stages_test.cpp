// The engine's stages on their own: the chew curve, the cached coefficients, the delay line's read, the LFO.
#include "processor/chew.h"
#include "processor/delayline.h"
#include "processor/delaytime.h"
#include "processor/lowpass.h"

#include <vector>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST (stages, chew_curve)
{
    struct chewcase
    {
        double c, o, expected;
    };
    const double deadzone = std::pow (0.75, 10.0);
    const chewcase cases[] = {
        { 1.0, 0.0563, 0.0 },  { 1.0, -0.05, 0.0 }, { 1.0, deadzone, 0.0 }, { 1.0, 1.0, 1.0 }, { 1.0, -1.0, -1.0 },
        { 0.5, 0.0, 0.0 },     { 0.01, 0.0, 0.0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (chew::shape (c.o, c.c), c.expected) << "chew " << c.c << " at " << c.o;

    // The sign survives, and loud parts are bent only a little while quiet ones are squeezed hard.
    for (double c : { 0.1, 0.5, 1.0 })
        for (double o = -1.0; o <= 1.0; o += 0.01)
        {
            const double y = chew::shape (o, c);
            EXPECT_TRUE (y == 0.0 || (y > 0.0) == (o > 0.0)) << c << " " << o;
            EXPECT_LE (std::abs (y), 1.0);
        }
    EXPECT_GT (chew::shape (0.6, 1.0), 0.55);
    EXPECT_LT (chew::shape (0.1, 1.0), 0.01);
}

TEST (stages, cached_coefficients_are_bit_identical_to_computing_them_every_sample)
{
    // Three seconds at 48 kHz of knobs that jump, glide and sit still, against a signal that keeps moving.
    juce::Random random (5);
    chew cached;
    lowpass cachedlowpass;
    double c = 0.3, l = 0.5;
    for (int i = 0; i < 48000 * 3; ++i)
    {
        if (i % 9000 == 0)
            c = random.nextDouble();
        else if (i % 9000 < 3000)
            c = std::clamp (c + (random.nextDouble() - 0.5) * 0.001, 0.001, 1.0);
        if (i % 7000 == 0)
            l = random.nextDouble();
        else if (i % 7000 < 2000)
            l = std::clamp (l + (random.nextDouble() - 0.5) * 0.001, 0.001, 1.0);

        const double o = std::sin (i * 0.013) * (0.2 + 0.8 * random.nextDouble());
        cached.setamount (c);
        ASSERT_EQ (cached.shape (o), chew::shape (o, c)) << i;
        const int rate = i < 48000 * 2 ? 48000 : 96000;
        ASSERT_EQ (cachedlowpass.coefficient (l, rate), lowpass::pole (l, rate)) << i;
    }
}

TEST (stages, lowpass_pole)
{
    EXPECT_NEAR (lowpass::pole (1.0, 44100), std::exp (-2.0 * 3.14159265358979 * 250.0 / 44100.0), 1e-9);
    EXPECT_NEAR (lowpass::pole (1.0, 44100), 0.965, 0.001);

    // A settled constant passes at unity.
    double state = 0.0;
    float y = 0.0f;
    for (int i = 0; i < 20000; ++i)
        y = lowpass::filter (0.5f, lowpass::pole (1.0, 44100), state);
    EXPECT_NEAR (y, 0.5f, 1e-6f);
}

TEST (stages, delay_line_read_interpolates_and_wraps)
{
    delayline line;
    line.writeposition = 7;
    line.resize (1, 10);
    EXPECT_EQ (line.length, 10);
    EXPECT_EQ (line.writeposition, 7);
    for (int i = 0; i < 10; ++i)
    {
        line.writeposition = i;
        line.write (0, (float) i);
    }

    struct readcase
    {
        float p, expected;
    };
    const readcase cases[] = {
        { 3.0f, 3.0f }, { 3.25f, 3.25f }, { 9.5f, 4.5f }, // between the last and the first sample
        { 12.75f, 2.75f }, { 19.0f, 9.0f },
        // Beyond twice the length, or below zero, the position still wraps modulo the length.
        { 23.5f, 3.5f }, { 31.0f, 1.0f }, { 1e6f + 4.0f, 4.0f }, { -3.0f, 7.0f }, { -0.5f, 4.5f },
        { std::nanf (""), 0.0f }, { std::numeric_limits<float>::infinity(), 0.0f },
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (line.read (0, c.p), c.expected) << c.p;

    line.writeposition = 9;
    line.advance();
    EXPECT_EQ (line.writeposition, 0);

    line.writeposition = 8;
    line.resize (1, 5);
    EXPECT_EQ (line.writeposition, 3) << "a new length keeps the write position, wrapped";
    EXPECT_EQ (line.read (0, 2.0f), 0.0f) << "and silences the line";
}

TEST (stages, lfo_phasor_follows_the_exact_sine)
{
    // Chunks of every length the engine uses, the knob and the depth moving between them, at three rates: every
    // offset within a hair of a * (0.5 + 0.5 sin (2 pi phase)) with the phase stepped sample by sample, and the
    // phase itself carried exactly.
    for (int rate : { 44100, 48000, 192000 })
    {
        delaymodulation lfo;
        double phase = 0.0, worst = 0.0;
        std::vector<double> depth (512), offset (512);
        for (int chunk = 0; chunk < 600; ++chunk)
        {
            const int n = 1 + (chunk * 131) % 512;
            const double knob = chunk % 50 < 25 ? 1.0 : (chunk % 7) / 7.0;
            for (int k = 0; k < n; ++k)
                depth[(size_t) k] = (chunk % 5 == 0 && k < n / 2) ? 0.0 : 0.36 * (0.5 + 0.5 * std::sin (0.01 * (chunk * 512 + k)));
            lfo.run (knob, depth.data(), offset.data(), n, rate);
            const double root = 0.15 + 1.4 * knob;
            for (int k = 0; k < n; ++k)
            {
                phase += root * root / rate;
                if (phase >= 1.0)
                    phase -= 1.0;
                const double a = depth[(size_t) k];
                const double exact = a > 0.0 ? a * (0.5 + 0.5 * std::sin (6.283185307179586 * phase)) : 0.0;
                if (a == 0.0)
                    ASSERT_EQ (offset[(size_t) k], 0.0);
                worst = std::max (worst, std::abs (offset[(size_t) k] - exact));
            }
            ASSERT_EQ (lfo.lfophase, phase) << rate << " " << chunk;
        }
        // A float delay time resolves about 6e-8 of the range; the phasor stays a million times finer.
        EXPECT_LT (worst, 1.0e-13) << rate;
    }
}
