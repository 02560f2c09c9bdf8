/*
 * Checks the per-sample glide and the DC blocker against values worked out by hand. Both keep
 * state per lane or channel, so reset or init must come before the first sample, and each call
 * moves only the lane it names.
 */
#include "engine/functions/functions.h"

#include <gtest/gtest.h>

#include <cmath>

TEST (dampendvalue, glides_from_rest_without_overshoot)
{
    functions::dampendvalue d;
    d.reset (0.0, 1.0, 44100, 1);

    const double first = d.nextvalue (1.0, 0);
    EXPECT_GT (first, 0.0);
    // One step at constant speed would be far larger, about 1 / 44100 = 2.3e-5.
    EXPECT_LT (first, 1e-6) << "the glide leaves with zero slope";

    double previous = first;
    for (int i = 2; i <= 44100 * 6; ++i)
    {
        const double p = d.nextvalue (1.0, 0);
        ASSERT_GE (p, previous) << i;
        ASSERT_LE (p, 1.0) << i;
        previous = p;
        if (i == 44100 * 2)
        {
            // Critical damping gives 1 - (1 + 4) * e^-4 = 0.908 here.
            EXPECT_NEAR (p, 0.908, 0.001) << "about 90 % of the way after two seconds";
        }
    }
    EXPECT_NEAR (previous, 1.0, 1e-4);
}

TEST (dampendvalue, step_uses_the_rational_decay_factor)
{
    // At two steps per second with a one-second time, x = 1: e = 1 / 2.715, where e^-1 would give 0.2642.
    functions::dampendvalue d;
    d.reset (0.0, 1.0, 2, 1);
    const double out = d.nextvalue (1.0, 0);
    // This is 0.2634, so the tolerance easily tells it from the exponential's 0.2642.
    EXPECT_NEAR (out, 1.0 - 2.0 / 2.715, 1e-12);
    EXPECT_NEAR (d.velocity[0], 2.0 / 2.715, 1e-12);
}

TEST (dampendvalue, zero_time_behaves_like_the_shortest_time)
{
    functions::dampendvalue a, b;
    a.reset (0.3, 0.0, 48000, 1);
    b.reset (0.3, 0.0001, 48000, 1);
    for (int i = 0; i < 200; ++i)
    {
        // The target jumps halfway, so the match must also hold while the lane turns round.
        const double target = i < 100 ? -0.7 : 0.9;
        ASSERT_EQ (a.nextvalue (target, 0), b.nextvalue (target, 0)) << i;
    }
}

TEST (dampendvalue, rest_and_landing)
{
    functions::dampendvalue d;
    d.reset (0.25, 0.5, 44100, 2);
    EXPECT_EQ (d.nextvalue (0.25, 1), 0.25);
    EXPECT_EQ (d.velocity[1], 0.0);

    // A lane rushing toward its target would pass it: it lands exactly there and stops.
    d.position[0] = 0.0;
    d.velocity[0] = 1e9;
    EXPECT_EQ (d.nextvalue (0.5, 0), 0.5);
    // Speed left over here would carry the lane past its target on the next call.
    EXPECT_EQ (d.velocity[0], 0.0);

    // Lanes are independent.
    EXPECT_EQ (d.position[1], 0.25);
}

TEST (dc_filter, passes_a_step_then_decays_by_the_pole)
{
    dc_filter f;
    f.init (44100, 1);
    const double r = 1.0 - 31.5 / 44100.0;
    EXPECT_DOUBLE_EQ (f.coefficient, r);
    EXPECT_EQ (f.filter (1.0, 0), 1.0);
    double expected = 1.0;
    for (int i = 0; i < 1000; ++i)
    {
        // With the input held, only the last output times r remains: 1, r, r * r and so on.
        expected *= r;
        ASSERT_NEAR (f.filter (1.0, 0), expected, 1e-12) << i;
    }
}

TEST (dc_filter, init_keeps_memory_only_for_the_same_channel_count)
{
    dc_filter f;
    f.init (44100, 2);
    f.filter (0.5, 1);
    f.init (88200, 2);
    // A new rate changes the coefficient but keeps the memory; a new channel count clears it, as
    // checked below.
    EXPECT_EQ (f.lastinput[1], 0.5);
    EXPECT_DOUBLE_EQ (f.coefficient, 1.0 - 31.5 / 88200.0);

    f.init (88200, 3);
    ASSERT_EQ (f.lastinput.size(), 3u);
    EXPECT_EQ (f.lastinput[1], 0.0);
    EXPECT_EQ (f.lastoutput[1], 0.0);
}
