// Where the repeats land, to the sample, and how loud they are.
#include "processor_fixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// The repeat distance of a knob time, in whole samples.
int repeat (double time, int rate)
{
    // The knob's square law, 20 ms at 0 and 6 s at 1. For 0.1 at 44.1 kHz it gives 882 + 2637.18 =
    // 3519.18, so 3519 samples.
    return (int) std::lround (0.02 * rate + 5.98 * rate * time * time);
}

int repeatseconds (double seconds, int rate)
{
    return (int) std::lround (seconds * rate);
}
} // namespace

TEST (echo, free_time_lands_on_the_sample)
{
    struct timecase
    {
        float time;
        int rate;
        int block;
    };
    // Block sizes such as 7 and 1000 put the repeat at different places within a block, so a
    // position rounded to the block grid would show.
    const timecase cases[] = {
        { 0.0f, 44100, 512 }, { 0.1f, 44100, 512 }, { 0.32f, 48000, 256 }, { 0.2f, 96000, 1000 }, { 0.15f, 44100, 7 },
    };
    for (const auto& c : cases)
    {
        processorfixture f;
        f.plain (c.time);
        f.prepare (c.rate, c.block, 2);
        const int d = repeat (c.time, c.rate);
        // A single peak in this length also rules out the dry impulse at sample 0 and any
        // feedback: at time 0 and 44.1 kHz, d is 882, and the 2882 samples would have room for
        // further repeats at 1764 and 2646.
        const auto out = f.render (impulse (2, d + 2000), c.block);
        for (int ch = 0; ch < 2; ++ch)
        {
            const auto at = peaks (out, ch, 0.01f);
            ASSERT_EQ (at.size(), 1u) << "time " << c.time << " at " << c.rate;
            EXPECT_EQ (at[0], d) << "time " << c.time << " at " << c.rate;
            EXPECT_NEAR (out.getSample (ch, d), 1.0f, 0.01f);
        }
    }
}

TEST (echo, tempo_sync_follows_the_play_head)
{
    struct synccase
    {
        std::optional<double> bpm;
        float eighths;
        double seconds;
        float publishedbpm;
    };
    // The seconds are eighths * 30 / BPM: 4 eighths at 90 BPM last 1.333 s. A tempo that is not a
    // number counts as none and falls back to 120, so 2 eighths give 0.5 s.
    const synccase cases[] = {
        { 120.0, 4, 1.0, 120.0f },
        { 90.0, 4, 4.0 * 30.0 / 90.0, 90.0f },
        { std::nullopt, 4, 1.0, 120.0f },                  // no tempo: the stored 120 BPM
        { 60.0, 16, 6.0, 60.0f },                          // 8 s asked, clamped to 6 s
        { std::numeric_limits<double>::quiet_NaN(), 2, 0.5, 120.0f },
    };
    for (const auto& c : cases)
    {
        processorfixture f;
        fixedtempo head (c.bpm);
        f.processor->setPlayHead (&head);
        // The knob alone would repeat after 1.515 s, a time none of the cases expects, so a repeat
        // in the right place has to come from the tempo.
        f.plain (0.5f);
        f.set ("sync", c.eighths);
        f.prepare (44100, 512, 1);
        const int d = repeatseconds (c.seconds, 44100);
        const auto out = f.render (impulse (1, d + 1000), 512);
        const auto at = peaks (out, 0, 0.01f);
        ASSERT_EQ (at.size(), 1u) << c.eighths << " eighths";
        EXPECT_EQ (at[0], d) << c.eighths << " eighths";
        EXPECT_EQ (f.processor->readouts.hostbpm.load(), c.publishedbpm);
    }

    // Unsynced, the play head is never asked.
    processorfixture f;
    fixedtempo head (140.0);
    f.processor->setPlayHead (&head);
    f.prepare (44100, 512, 2);
    f.silence (2, 512);
    EXPECT_EQ (head.asked, 0);
}

TEST (echo, feedback_repeats_decay_by_the_feedback)
{
    processorfixture f;
    f.plain (0.1f, 0.6f);
    f.prepare (44100, 512, 2);
    const int d = repeat (0.1, 44100);
    const auto out = f.render (impulse (2, 4 * d + 100), 512);
    // The first repeat comes out at full level and each further pass through the loop multiplies
    // it by 0.6: 1, 0.6, 0.36, 0.216.
    for (int n = 1; n <= 4; ++n)
        EXPECT_NEAR (out.getSample (0, n * d), std::pow (0.6, n - 1), 0.01) << "repeat " << n;
    EXPECT_EQ (peaks (out, 0, 0.01f), (std::vector<int> { d, 2 * d, 3 * d, 4 * d }));
}

TEST (echo, ping_pong_shortens_one_side)
{
    struct pingcase
    {
        const char* what;
        int channels;
        // Positive shortens the later channels, negative the earlier ones. At 0.5 half of the part
        // above 20 ms is left: 0.02 + 0.98 * 0.5 = 0.51 s.
        float pingpong;
        // PRE has the shortened time inside the loop, so a side at 20 ms repeats every 20 ms. POST
        // loops the channels at the full time and shortens just the way out, which gives 0.51 s
        // and then 1.51 s.
        bool post;
        float seconds;
        // A selection of the repeats: the test looks for these and does not object to others.
        std::vector<std::vector<double>> echoes; // seconds, per channel
    };
    // Four channels share the shortening evenly: at 1.0 and 0.62 s they keep 1, 2/3, 1/3 and none
    // of the 0.6 s above 20 ms, that is 0.62, 0.42, 0.22 and 0.02 s.
    const pingcase cases[] = {
        { "stereo PRE right", 2, 1.0f, false, 1.0f, { { 1.0, 2.0 }, { 0.02, 0.04, 0.06 } } },
        { "stereo PRE left", 2, -1.0f, false, 1.0f, { { 0.02, 0.04, 0.06 }, { 1.0, 2.0 } } },
        { "stereo POST half", 2, 0.5f, true, 1.0f, { { 1.0, 2.0 }, { 0.51, 1.51 } } },
        { "four channels PRE", 4, 1.0f, false, 0.62f,
          { { 0.62 }, { 0.02 + 0.6 * 2.0 / 3.0 }, { 0.02 + 0.6 / 3.0 }, { 0.02, 0.04 } } },
        { "four channels POST", 4, 1.0f, true, 0.62f,
          { { 0.62, 1.24 }, { 0.02 + 0.6 * 2.0 / 3.0, 0.62 + 0.02 + 0.6 * 2.0 / 3.0 }, { 0.02 + 0.6 / 3.0 }, { 0.02, 0.64 } } },
    };
    for (const auto& c : cases)
    {
        processorfixture f;
        // The knob time whose base delay is exactly the case's seconds; PRE scales the part above 20 ms.
        f.plain ((float) std::sqrt ((c.seconds - 0.02) / 5.98), 0.9f);
        f.set ("pingpong", c.pingpong);
        f.set ("pingpostfeedback", c.post ? 1.0f : 0.0f);
        f.prepare (48000, 512, c.channels);
        const auto out = f.render (impulse (c.channels, 48000 * 2 + 2000), 512);
        for (int ch = 0; ch < c.channels; ++ch)
            for (double s : c.echoes[(size_t) ch])
            {
                const int at = (int) std::lround (s * 48000);
                float best = 0.0f;
                // One sample either way is allowed, as the knob value is a rounded float.
                for (int i = at - 1; i <= at + 1; ++i)
                    best = std::max (best, std::abs (out.getSample (ch, i)));
                EXPECT_GT (best, 0.4f) << c.what << ": channel " << ch << " has no repeat at " << s << " s";
                // Three samples ahead it must be quiet, so a broad swell or a constant level does
                // not pass for a repeat.
                EXPECT_LT (std::abs (out.getSample (ch, at - 3)), 0.05f) << c.what << ": channel " << ch << " at " << s;
            }
    }
}

TEST (echo, hold_freezes_the_loop_and_ignores_new_input)
{
    processorfixture f;
    // With no feedback, the repeats after the first exist by the hold alone.
    f.plain (0.1f, 0.0f);
    f.prepare (44100, 256, 1);
    const int d = repeat (0.1, 44100);

    // Record one impulse, then hold before its first repeat and play a second, louder one into the held loop.
    juce::AudioBuffer<float> first = impulse (1, d / 2);
    f.render (first, 256);
    f.set ("hold", 1.0f);
    // This buffer starts d / 2 samples into the run, so held repeat n falls at n * d - d / 2,
    // while the new impulse would repeat at n * d + d / 2. The two can be told apart because d is
    // odd: with 3519, d / 2 is 1759, and the next held repeat lands on n * d + 1760, one sample
    // after the place checked. With an even d both would share a sample and the last check would
    // read the held repeat.
    juce::AudioBuffer<float> rest = impulse (1, 6 * d, d / 2, 0.5f);
    const auto out = f.render (rest, 256);

    for (int n = 1; n <= 5; ++n)
        EXPECT_NEAR (out.getSample (0, n * d - d / 2), 1.0f, 0.02f) << "held repeat " << n;
    for (int n = 1; n <= 5; ++n)
        EXPECT_LT (std::abs (out.getSample (0, n * d + d / 2)), 0.01f) << "the second impulse was recorded";
}

TEST (echo, wet_zero_is_a_bit_exact_null)
{
    processorfixture f;
    // The other effects are turned up so that wet sound leaking into the mix would change a
    // sample. The 0 is in place before prepare, so the comparison can begin at the first sample.
    f.set ("wet", 0.0f);
    f.set ("pitch", 7.0f);
    f.set ("chew", 0.6f);
    f.set ("reverse", 0.5f);
    f.set ("feedback", 1.0f);
    f.prepare (48000, 333, 2);
    const auto input = noise (2, 48000, 7);
    const auto out = f.render (input, 333);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < input.getNumSamples(); ++i)
            ASSERT_EQ (out.getSample (ch, i), input.getSample (ch, i)) << ch << " " << i;
}

TEST (echo, values_sent_with_the_first_block_land_at_once)
{
    // A host starting playback sends its automation's values with the first block after activation, and some
    // hosts restore a session's values the same way. The sound starts from them: the render is sample for sample
    // the one of an instance that had them before it was activated, with no glide from the defaults.
    struct value
    {
        const char* id;
        float real;
    };
    struct firstcase
    {
        const char* what;
        std::vector<value> values;
        float tone; // Hz of a burst instead of the impulse, to carry the pitch
    };
    const float onesecond = (float) std::sqrt (0.98 / 5.98);
    const firstcase cases[] = {
        { "time 1 s", { { "time", onesecond } }, 0.0f },
        { "time 1 s, oversampled", { { "time", onesecond }, { "oversampling", 1.0f } }, 0.0f },
        { "ping-pong POST", { { "time", onesecond }, { "pingpong", 0.5f }, { "pingpostfeedback", 1.0f } }, 0.0f },
        { "ping-pong PRE", { { "time", onesecond }, { "pingpong", -0.7f }, { "pingpostfeedback", 0.0f } }, 0.0f },
        { "modulation", { { "time", onesecond }, { "modamp", 0.6f }, { "modfreq", 0.8f } }, 0.0f },
        { "hold", { { "hold", 1.0f }, { "feedback", 0.5f } }, 0.0f },
        { "pitch", { { "time", 0.2f }, { "pitch", 7.0f } }, 440.0f },
        { "everything at once",
          { { "time", onesecond }, { "pingpong", 0.5f }, { "modamp", 0.3f }, { "pitch", -5.0f }, { "feedback", 0.6f },
            { "wet", 0.7f }, { "reverse", 0.4f }, { "lowpass", 0.3f }, { "chew", 0.2f } },
          330.0f },
    };
    // One and a half seconds, 72000 samples, hold the one-second repeat at 48000; the repeat of
    // the starting knob value 0.5 would come at 72720, outside the buffer.
    constexpr int rate = 48000, block = 512, length = 3 * rate / 2;
    for (const auto& c : cases)
    {
        juce::AudioBuffer<float> input = impulse (2, length);
        if (c.tone > 0.0f)
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < rate / 10; ++i)
                    input.setSample (ch, i, 0.5f * (float) std::sin (2.0 * 3.14159265358979 * c.tone * i / rate));

        // Both start from the same plain sound and differ just in when the values arrive: before
        // prepare, or after it and ahead of the first block. The order of the calls below is what
        // is being tested.
        processorfixture before, first;
        before.plain (0.5f);
        first.plain (0.5f);
        for (const auto& v : c.values)
            before.set (v.id, v.real);
        before.prepare (rate, block, 2);
        first.prepare (rate, block, 2);
        for (const auto& v : c.values)
            first.set (v.id, v.real);
        const auto expected = before.render (input, block);
        const auto out = first.render (input, block);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < length; ++i)
                ASSERT_EQ (out.getSample (ch, i), expected.getSample (ch, i)) << c.what << ", channel " << ch << " at " << i;
    }

    // A state the host restores while the engine runs is a new sound as well: it starts from the state's values.
    {
        processorfixture source;
        source.plain (0.5f);
        source.set ("time", onesecond);
        juce::MemoryBlock state;
        source.processor->getStateInformation (state);
        processorfixture running;
        running.plain (0.5f);
        running.prepare (rate, block, 2);
        // Forty silent blocks take the engine past its first one, so the restored values can't
        // land at once merely because they came with the first block.
        running.render (impulse (2, 40 * block, 0, 0.0f), block);
        running.processor->setStateInformation (state.getData(), (int) state.getSize());
        const auto out = running.render (impulse (2, length), block);
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_EQ (peaks (out, ch, 0.3f), std::vector<int> { rate }) << "restored while running, channel " << ch;
    }

    // Where the Parts put the repeat: one second, plus the oversampler's own few samples when it runs.
    for (const bool oversampled : { false, true })
    {
        processorfixture f;
        f.plain (0.5f);
        f.prepare (rate, block, 2);
        f.set ("time", onesecond);
        f.set ("oversampling", oversampled ? 1.0f : 0.0f);
        const auto out = f.render (impulse (2, length), block);
        for (int ch = 0; ch < 2; ++ch)
        {
            const auto at = peaks (out, ch, 0.1f);
            // The test has to stop here when no peak was found, as front and back of an empty
            // vector are undefined.
            ASSERT_FALSE (at.empty()) << oversampled;
            EXPECT_GE (at.front(), rate - 2) << oversampled;
            EXPECT_LE (at.back(), rate + 24) << oversampled;
            // The oversampler's filters spread the impulse over several samples, so the peaks may
            // reach from 2 samples before the second to 24 after it, and the loudest one tells
            // where the repeat is.
            int loudest = at.front();
            for (int i : at)
                if (std::abs (out.getSample (ch, i)) > std::abs (out.getSample (ch, loudest)))
                    loudest = i;
            if (oversampled)
            {
                EXPECT_GE (loudest, rate);
                EXPECT_LE (loudest, rate + 8);
            }
            else
            {
                EXPECT_EQ (at, std::vector<int> { rate });
            }
        }
    }
}
