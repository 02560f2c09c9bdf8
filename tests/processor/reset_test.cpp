// Preparation and reset: sizes, the automatic oversampling switch-off, and what a reset keeps.
#include "processor_fixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <thread>

TEST (reset, preparation_sizes_the_engine_for_the_layout)
{
    struct sizecase
    {
        double rate;
        int block;
        int channels;
        int samplerate, maxchunk, length;
    };
    // Chunks never outgrow the taps' 512-sample floor, whatever the block.
    const sizecase cases[] = {
        { 44100, 1024, 2, 44100, 512, 265369 },
        { 48000, 512, 2, 48000, 512, 288769 },
        { 48000, 768, 2, 48000, 512, 288769 },
        { 96000, 1000, 1, 96000, 512, 576769 },
        { 44100.7, 64, 3, 44100, 64, 264921 },
    };
    for (const auto& c : cases)
    {
        processorfixture f;
        f.prepare (c.rate, c.block, c.channels);
        EXPECT_TRUE (f.processor->engineready) << "the host's layout is known when it prepares";
        EXPECT_EQ (f.processor->engine.rate(), c.samplerate);
        EXPECT_EQ (f.processor->channelcount, c.channels);
        EXPECT_EQ (f.processor->engine.chunk(), c.maxchunk) << c.rate;
        EXPECT_EQ (f.processor->engine.linelength(), c.length) << c.rate;
        EXPECT_EQ (f.processor->engine.linechannels(), c.channels);

        // A block of another width than the layout rebuilds the engine for it.
        f.silence (c.channels + 1, 16);
        EXPECT_EQ (f.processor->engine.linechannels(), c.channels + 1);
    }
}

TEST (reset, a_fresh_instance_at_a_high_rate_starts_without_oversampling)
{
    struct ratecase
    {
        double rate;
        bool oversampling;
    };
    const ratecase cases[] = { { 44100, true }, { 60000, true }, { 60001, false }, { 96000, false }, { 192000, false } };
    for (const auto& c : cases)
    {
        processorfixture f;
        f.prepare (c.rate, 512, 2);
        EXPECT_EQ (f.real ("oversampling") > 0.5f, c.oversampling) << c.rate;
        EXPECT_EQ (f.processor->model.switches.oversamplingon.load(), c.oversampling) << c.rate;
    }

    // A setting someone made before the first preparation is kept too.
    for (const float chosen : { 1.0f, 0.0f })
    {
        processorfixture f;
        f.set ("oversampling", chosen);
        f.prepare (96000, 512, 2);
        EXPECT_EQ (f.real ("oversampling"), chosen);
    }

    // Once it has run, the user's setting stays whatever the new rate.
    processorfixture f;
    f.prepare (96000, 512, 2);
    f.silence (2, 512);
    f.set ("oversampling", 1.0f);
    f.prepare (96000, 512, 2);
    EXPECT_GT (f.real ("oversampling"), 0.5f);
    f.prepare (192000, 512, 2);
    EXPECT_GT (f.real ("oversampling"), 0.5f);
}

TEST (reset, the_pitch_shifter_runs_at_the_rate_it_is_fed)
{
    struct shiftcase
    {
        double rate;
        bool oversampling;
        int shifterrate;
    };
    const shiftcase cases[] = {
        { 48000, true, 96000 }, { 48000, false, 48000 }, { 96000, true, 192000 },
        { 176400, true, 176400 }, { 384000, true, 192000 }, { 384000, false, 192000 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (pitchstage::runrate ((int) c.rate, c.oversampling), c.shifterrate) << c.rate;
}

TEST (reset, hold_ramps_over_two_milliseconds)
{
    processorfixture f;
    f.prepare (44100, 512, 2);
    f.silence (2, 512);
    f.set ("hold", 1.0f);
    f.processor->model.take (f.processor->engine);
    auto& hold = f.processor->engine.ramps.hold;
    int steps = 0;
    while (hold.isSmoothing())
    {
        hold.getNextValue();
        ++steps;
    }
    EXPECT_EQ (steps, 88);
    EXPECT_EQ (hold.getCurrentValue(), 1.0f);
}

TEST (reset, publishes_level_and_modulation_for_the_editor)
{
    processorfixture f;
    f.set ("modamp", 1.0f);
    f.prepare (44100, 512, 2);
    juce::AudioBuffer<float> loud (2, 512);
    for (int i = 0; i < 3 * 44100 / 512; ++i)
    {
        loud.clear();
        loud.applyGain (0.0f);
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (loud.getWritePointer (ch), 1.0f, 512);
        f.process (loud);
    }
    // The meter stops at two seconds' worth of channel samples until the editor clears it.
    EXPECT_EQ (f.processor->readouts.level.load().count, 2 * 44100);
    EXPECT_EQ (f.processor->readouts.level.load().sum, (float) (2 * 44100));
    EXPECT_GT (f.processor->readouts.moddepth.load(), 0.3f);
    EXPECT_LE (f.processor->readouts.moddepth.load(), 0.36f);
    EXPECT_GE (f.processor->readouts.modoffset.load(), 0.0f);
    EXPECT_LE (f.processor->readouts.modoffset.load(), f.processor->readouts.moddepth.load());

    // An empty block publishes nothing.
    f.processor->readouts.level = { 1.0f, 5 };
    juce::AudioBuffer<float> empty (2, 0);
    f.process (empty);
    EXPECT_EQ (f.processor->readouts.level.load().count, 5);
}

TEST (reset, the_level_the_editor_takes_is_whole_and_counted_once)
{
    // Blocks of a constant 0.5 (each channel sample adds 0.25) on one thread while another takes the level as
    // fast as it can: every pair taken has the mean of its samples, and together they count every sample once.
    processorfixture f;
    f.prepare (48000, 64, 2);
    juce::AudioBuffer<float> buffer (2, 64);
    constexpr int blocks = 20000;
    std::atomic<bool> done { false };
    long taken = 0;
    int torn = 0;
    std::thread editor ([&] {
        while (! done.load())
        {
            const auto l = f.processor->readouts.takelevel();
            taken += l.count;
            if (l.count > 0 && l.sum != 0.25f * (float) l.count)
                ++torn;
        }
    });
    for (int b = 0; b < blocks; ++b)
    {
        // Well short of the two seconds at which the meter stops counting until it is taken.
        while (f.processor->readouts.level.load().count > 48000)
            std::this_thread::yield();
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 0.5f, 64);
        f.process (buffer);
    }
    done = true;
    editor.join();
    taken += f.processor->readouts.takelevel().count;
    EXPECT_EQ (torn, 0);
    EXPECT_EQ (taken, (long) blocks * 64 * 2);
}

TEST (reset, a_host_reset_silences_every_echo)
{
    // Loud repeats of every kind: a 300 ms delay fed back at 0.8, pitched, reversed, chewed, frozen, oversampled.
    processorfixture f;
    f.plain (std::sqrt ((0.3f - 0.02f) / 5.98f), 0.8f);
    f.set ("pitch", 7.0f);
    f.set ("reverse", 0.5f);
    f.set ("chew", 0.4f);
    f.set ("oversampling", 1.0f);
    f.prepare (48000, 480, 2);
    f.render (noise (2, 48000, 11, 0.5f), 480);
    f.set ("hold", 1.0f);
    f.silence (2, 480);

    f.processor->reset();
    juce::AudioBuffer<float> silence (2, 96000);
    silence.clear();
    const auto after = f.render (silence, 480);
    EXPECT_LT (after.getMagnitude (0, after.getNumSamples()), 1e-6f) << "silence in, silence out";

    // Still a delay: an impulse comes back 300 ms later.
    f.set ("hold", 0.0f);
    f.set ("pitch", 0.0f);
    f.set ("reverse", 0.0f);
    f.set ("chew", 0.0f);
    f.processor->reset();
    const auto echo = f.render (impulse (2, 24000, 0), 480);
    EXPECT_GT (echo.getMagnitude (0, 14000, 1000), 0.1f);
}

TEST (reset, a_rate_the_engine_does_not_run_at_passes_the_input_through)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const double rate : { 0.0, -48000.0, nan, std::numeric_limits<double>::infinity(), 1e9 })
    {
        processorfixture f;
        f.prepare (rate, 256, 2);
        EXPECT_FALSE (f.processor->engineready) << rate;
        const auto in = impulse (2, 256, 3, 0.5f);
        const auto out = f.render (in, 256);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 256; ++i)
                ASSERT_EQ (out.getSample (ch, i), in.getSample (ch, i)) << rate;
        // A later preparation at a good rate brings the engine back.
        f.prepare (48000, 256, 2);
        EXPECT_TRUE (f.processor->engineready);
    }
}
