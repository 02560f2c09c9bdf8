// The engine's stages on their own: the chew curve, the cached coefficients, the delay line's read, the LFO.
#include "engine/chew.h"
#include "engine/conditioning.h"
#include "engine/delayline.h"
#include "engine/delaytime.h"
#include "engine/lowpass.h"
#include "engine/subsonic.h"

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

TEST (stages, the_vectorised_power_follows_std_pow)
{
    // Over the whole range the chew curve reaches and beyond: u from the smallest normal double to 1, exponents from
    // nearly 0 to the hardest chew's.
    std::vector<double> us { 0.0, 1.0, 0.5, 1e-15, 2.2250738585072014e-308, 0.9999999999999999 };
    for (double u = 1e-300; u < 1.0; u *= 1.37)
        us.push_back (u);
    // Each of the logarithm's 128 steps, at both ends, and just below 1.
    for (int i = 0; i < 128; ++i)
        for (const double m : { 1.0 + i / 128.0, std::nextafter (1.0 + (i + 1) / 128.0, 0.0) })
            us.push_back (m / 2.0);
    for (double d = 1e-16; d < 0.01; d *= 1.7)
        us.push_back (1.0 - d);
    juce::Random random (11);
    for (int i = 0; i < 20000; ++i)
        us.push_back (random.nextDouble());
    for (const double k : { 1e-9, 0.01, 0.5, 1.0, 2.19, 3.7, 8.1111 })
        for (size_t i = 0; i + 1 < us.size(); i += 2)
        {
            alignas (16) double got[2];
            _mm_store_pd (got, functions::power<functions::sse2lanes> (_mm_set_pd (us[i + 1], us[i]), _mm_set1_pd (k)));
            for (int lane = 0; lane < 2; ++lane)
            {
                const double u = us[i + (size_t) lane];
                const double exact = std::pow (u, k);
                if (exact < 1e-290)
                {
                    ASSERT_LE (got[lane], 1e-290) << u << "^" << k;
                }
                else
                {
                    // An exponential of a rounded argument x is off by a few units of x's last place, relative.
                    const double x = std::abs (k * std::log (u));
                    ASSERT_LE (std::abs (got[lane] - exact), 2e-15 * (1.0 + x) * exact) << u << "^" << k;
                }
            }
        }
}

TEST (stages, chew_over_a_block_is_the_curve_to_float_rounding)
{
    // Lengths that leave every possible tail, amounts that glide, jump and drop to 0 for a stretch (those samples
    // pass untouched), and a signal over the whole of full scale with its ends and the dead zone's edges; two
    // samples per instruction and, where the processor has AVX2, four, which must agree bit for bit.
    for (const int n : { 1001, 1, 2, 3, 5, 6 })
    {
        juce::Random random (3);
        std::vector<float> x ((size_t) n), amount ((size_t) n);
        std::vector<double> dead ((size_t) n), power ((size_t) n);
        for (int j = 0; j < n; ++j)
        {
            const auto i = (size_t) j;
            x[i] = j % 97 == 0 ? (j % 2 == 0 ? 1.0f : -1.0f) : 2.0f * random.nextFloat() - 1.0f;
            amount[i] = n < 10 ? (j == 1 ? 0.0f : 0.5f)
                               : (j < 300 ? (float) j / 300.0f : (j < 400 ? 0.0f : (j < 700 ? 1.0f : random.nextFloat())));
            chew c;
            c.setamount (amount[i]);
            dead[i] = c.deadzone();
            power[i] = c.exponent();
            if (j % 50 == 7)
                x[i] = (float) c.deadzone() * (j % 100 == 7 ? 1.0f : -1.0f);
        }
        auto narrow = x, wide = x;
        chew::shapeblock (narrow.data(), amount.data(), dead.data(), power.data(), n, false);
        for (int j = 0; j < n; ++j)
        {
            const auto i = (size_t) j;
            if (amount[i] <= 0.0f)
            {
                ASSERT_EQ (narrow[i], x[i]) << j;
                continue;
            }
            const double exact = chew::shapewith (x[i], dead[i], power[i]);
            // Against the exact value rounded to float as the engine stores it (flushed to 0 below the normal
            // floats where the process runs without denormals).
            ASSERT_LE (std::abs (narrow[i] - (float) exact), std::numeric_limits<float>::epsilon() * std::abs (exact))
                << n << ": " << j;
            if (exact == 0.0 || std::abs (exact) == 1.0)
            {
                ASSERT_EQ (narrow[i], (float) exact) << n << ": " << j;
            }
        }
        if (chew::haswidelanes())
        {
            chew::shapeblock (wide.data(), amount.data(), dead.data(), power.data(), n, true);
            for (size_t i = 0; i < (size_t) n; ++i)
                ASSERT_EQ (wide[i], narrow[i]) << n << ": " << i;
        }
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
        { 12.75f, 2.75f }, { 19.0f, 9.0f }, { 19.5f, 4.5f },
        // Beyond twice the length, or below zero, the position still wraps modulo the length.
        { 23.5f, 3.5f }, { 31.0f, 1.0f }, { 1e6f + 4.0f, 4.0f }, { -3.0f, 7.0f }, { -0.5f, 4.5f },
        { std::nanf (""), 0.0f }, { std::numeric_limits<float>::infinity(), 0.0f },
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (line.read (0, c.p), c.expected) << c.p;

    // Reading many positions at once gives exactly the single reads, however the usual and the odd positions mix
    // within the groups of four it works in.
    std::vector<float> positions;
    for (int round = 0; round < 3; ++round)
        for (const auto& c : cases)
            positions.push_back (c.p + (float) round * 0.125f);
    std::vector<float> many (positions.size());
    line.read (line.delaybuffer.getReadPointer (0), positions.data(), many.data(), (int) positions.size());
    for (size_t k = 0; k < positions.size(); ++k)
        EXPECT_EQ (many[k], line.read (0, positions[k])) << positions[k];

    // A block written from the write position wraps at the end, and the position moves only when asked.
    const float block[] = { 10.0f, 11.0f, 12.0f, 13.0f };
    line.writeposition = 8;
    line.write (line.delaybuffer.getWritePointer (0), block, 4);
    EXPECT_EQ (line.writeposition, 8);
    for (const auto& [index, value] : { std::pair { 8, 10.0f }, { 9, 11.0f }, { 0, 12.0f }, { 1, 13.0f } })
        EXPECT_EQ (line.delaybuffer.getSample (0, index), value) << index;
    line.advance (4);
    EXPECT_EQ (line.writeposition, 2);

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
                {
                    ASSERT_EQ (offset[(size_t) k], 0.0);
                }
                worst = std::max (worst, std::abs (offset[(size_t) k] - exact));
            }
            ASSERT_EQ (lfo.lfophase, phase) << rate << " " << chunk;
        }
        // A float delay time resolves about 6e-8 of the range; the phasor stays a million times finer.
        EXPECT_LT (worst, 1.0e-13) << rate;
    }
}

// A pair's memories as the engine keeps them, side by side in one array, behind a call the compiler sees whole.
__attribute__ ((noinline)) void lowpasspair (float* x, float* y, const double* poles, int n, double* states)
{
    double xstate = states[0], ystate = states[1];
    lowpass::run (x, y, poles, n, xstate, ystate);
    states[0] = xstate;
    states[1] = ystate;
}

TEST (stages, channel_pairs_give_exactly_what_single_channels_give)
{
    // Two channels run through one loop, the filters' memories side by side; a compiler that vectorises the pair
    // must not skip the rounding to float that each channel's memory goes through.
    juce::Random random (5);
    const int n = 700;
    std::vector<float> x (n), y (n);
    std::vector<double> poles (n);
    for (int k = 0; k < n; ++k)
    {
        x[(size_t) k] = 3.0f * (random.nextFloat() - 0.5f) + (k > 300 ? 1.2f : 0.0f);
        y[(size_t) k] = 0.8f * (random.nextFloat() - 0.5f);
        poles[(size_t) k] = k % 97 == 0 ? -1.0 : 0.5 + 0.49 * random.nextDouble();
    }

    auto px = x, py = y, sx = x, sy = y;
    double pairstates[] = { 0.1, -0.2 }, sxstate = 0.1, systate = -0.2;
    lowpasspair (px.data(), py.data(), poles.data(), n, pairstates);
    lowpass::run (sx.data(), poles.data(), n, sxstate);
    lowpass::run (sy.data(), poles.data(), n, systate);
    EXPECT_EQ (px, sx);
    EXPECT_EQ (py, sy);
    EXPECT_EQ (pairstates[0], sxstate);
    EXPECT_EQ (pairstates[1], systate);

    // The loop conditioning, with one channel far beyond full scale so that its gain moves.
    const auto attack = functions::dampendvalue::springfor (0.01, 96000);
    const auto release = functions::dampendvalue::springfor (0.1, 96000);
    const conditioning::channel fresh { 1.0 - 31.5 / 96000.0, 0.0, 0.0, 1.0, 0.0 };
    auto pa = fresh, pb = fresh, sa = fresh, sb = fresh;
    px = x, py = y, sx = x, sy = y;
    conditioning::channel::run (pa, pb, px.data(), py.data(), n, attack, release);
    sa.run (sx.data(), n, attack, release);
    sb.run (sy.data(), n, attack, release);
    EXPECT_EQ (px, sx);
    EXPECT_EQ (py, sy);
    EXPECT_LT (sa.gain, 1.0) << "the loud channel's gain came down";
    EXPECT_EQ (sb.gain, 1.0);
    for (const auto& [pair, single] : { std::pair { pa, sa }, { pb, sb } })
    {
        EXPECT_EQ (pair.lastinput, single.lastinput);
        EXPECT_EQ (pair.lastoutput, single.lastoutput);
        EXPECT_EQ (pair.gain, single.gain);
        EXPECT_EQ (pair.gainvelocity, single.gainvelocity);
    }
}

// What a falling pitch pushes below hearing loses several decibels a pass; the lowest notes a bass plays keep
// nearly all of theirs, and the filter forgets what it held when it stops.
TEST (stages, subsonic_filter)
{
    constexpr double rate = 48000.0;
    subsonic filter;
    filter.prepare (rate, 2);
    const auto gain = [&] (double hz) {
        filter.stop();
        std::vector<float> x ((size_t) rate);
        for (size_t i = 0; i < x.size(); ++i)
            x[i] = (float) std::sin (2.0 * 3.14159265358979323846 * hz * (double) i / rate);
        filter.run (x.data(), (int) x.size(), 1);
        double in = 0.0, out = 0.0;
        for (size_t i = x.size() / 2; i < x.size(); ++i)
        {
            const double s = std::sin (2.0 * 3.14159265358979323846 * hz * (double) i / rate);
            in += s * s;
            out += (double) x[i] * x[i];
        }
        return 10.0 * std::log10 (out / in);
    };
    EXPECT_LT (gain (10.0), -15.0);
    EXPECT_LT (gain (20.0), -6.0);
    EXPECT_GT (gain (41.0), -1.5);
    EXPECT_GT (gain (80.0), -0.1);

    // Stopped, it starts again from silence: a step gives the same answer as the first time.
    std::vector<float> step (64, 1.0f), again (64, 1.0f);
    filter.stop();
    filter.run (step.data(), 64, 0);
    filter.stop();
    filter.run (again.data(), 64, 0);
    EXPECT_EQ (step, again);
}
