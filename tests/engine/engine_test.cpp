// The engine on its own: how it cuts blocks, reads in passes, runs its reversed readers, and what it leaves for
// the shell.
#include "engine_fixture.h"
#include "engine/reference.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

TEST (engine, reverse_cycles_are_half_the_period_and_continuous)
{
    enginefixture f;
    f.plain (0.0f, 0.0f); // 20 ms: 882 samples at 44.1 kHz
    f.set (row::reverse, 1.0f);
    f.prepare (44100, 64, 1);

    // Fill the line with a slow sine first, then watch the reversed reading.
    const auto in = toneburst (1, 44100, 37.0, 44100, 44100, 0.5f);
    const auto out = f.render (in, 64);

    int lastwrap = -1;
    std::vector<int> cycle;
    enginefixture g;
    g.plain (0.0f, 0.0f);
    g.set (row::reverse, 1.0f);
    g.prepare (44100, 1, 1);
    for (int i = 0; i < 2000; ++i)
    {
        g.silence (1, 1);
        if (g.engine.reversecounters()[0] == 0)
        {
            if (lastwrap >= 0)
                cycle.push_back (i - lastwrap);
            lastwrap = i;
        }
    }
    ASSERT_GE (cycle.size(), 3u);
    for (int length : cycle)
        EXPECT_EQ (length, 441);

    // A reversed sine stays smooth across every restart: no step larger than the sine's own slope allows.
    float steepest = 0.0f;
    for (int i = 2000; i < out.getNumSamples() - 1; ++i)
        steepest = std::max (steepest, std::abs (out.getSample (0, i + 1) - out.getSample (0, i)));
    EXPECT_LT (steepest, 0.012f);
    EXPECT_GT (rms (out, 0, 4000, 20000), 0.1);
}

TEST (engine, long_blocks_are_cut_into_the_same_chunks)
{
    struct chunkcase
    {
        int prepared, block, pieces;
        int maxchunk;
    };
    // One long block gives exactly what its chunks give as blocks of their own.
    const chunkcase cases[] = { { 2048, 2048, 512, 512 }, { 256, 300, 256, 256 } };
    for (const auto& c : cases)
    {
        const auto in = noise (2, c.block * 40, 11, 0.5f);

        enginefixture whole, split;
        for (auto* f : { &whole, &split })
        {
            f->set (row::pitch, 5.0f);
            f->set (row::chew, 0.3f);
            f->set (row::reverse, 0.4f);
            f->set (row::time, 0.05f);
            f->prepare (44100, c.prepared, 2, true);
        }
        const auto a = whole.render (in, c.block);
        juce::AudioBuffer<float> b (in);
        for (int start = 0; start < b.getNumSamples(); start += c.block)
        {
            for (int piece = start; piece < start + c.block; piece += c.pieces)
            {
                const int n = std::min (c.pieces, start + c.block - piece);
                juce::AudioBuffer<float> view (b.getArrayOfWritePointers(), 2, piece, n);
                split.process (view);
            }
        }
        EXPECT_EQ (whole.engine.chunk(), c.maxchunk);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < in.getNumSamples(); ++i)
                ASSERT_EQ (a.getSample (ch, i), b.getSample (ch, i)) << c.block << ": " << ch << " " << i;
    }
}

TEST (engine, the_output_stage_in_passes_gives_what_it_gives_sample_by_sample)
{
    // Short times restart the reversed reader every few hundred samples, so chunks where it reaches what the chunk
    // itself writes (and goes sample by sample) alternate with chunks in passes; the reverse knob, the time and the
    // ping-pong move while it plays, the shifter's latency is compensated, and the modulation bends every tap.
    struct passcase
    {
        float reverse, pitch, pingpong;
        int rate, block, channels;
    };
    const passcase cases[] = {
        { 0.0f, 0.0f, 0.0f, 44100, 64, 2 },   { 0.4f, 5.0f, 0.5f, 44100, 64, 2 }, { 1.0f, 0.0f, -0.7f, 48000, 100, 2 },
        { 0.6f, -12.0f, 0.0f, 96000, 512, 1 }, { 0.3f, 0.0f, 0.3f, 22050, 37, 6 },
    };
    for (const auto& c : cases)
    {
        juce::AudioBuffer<float> in (c.channels, c.rate);
        juce::Random random (7);
        for (int ch = 0; ch < c.channels; ++ch)
            for (int i = 0; i < in.getNumSamples(); ++i)
                in.setSample (ch, i, i < c.rate / 3 ? random.nextFloat() - 0.5f : 0.0f);

        enginefixture passes, reference;
        enginereference::samplebysample (reference.engine);
        for (auto* f : { &passes, &reference })
        {
            f->set (row::time, 0.0f);
            f->set (row::feedback, 0.7f);
            f->set (row::reverse, c.reverse);
            f->set (row::pitch, c.pitch);
            f->set (row::pingpong, c.pingpong);
            f->set (row::modamp, 0.5f);
            f->prepare (c.rate, c.block, c.channels, c.rate <= 60000);
        }
        juce::AudioBuffer<float> a (in), b (in);
        for (int start = 0; start < in.getNumSamples(); start += c.block)
        {
            const int n = std::min (c.block, in.getNumSamples() - start);
            if (start == in.getNumSamples() / 2)
                for (auto* f : { &passes, &reference })
                {
                    f->move (row::reverse, 1.0f - c.reverse);
                    f->move (row::time, 0.01f);
                    f->move (row::pingpong, -c.pingpong);
                }
            juce::AudioBuffer<float> va (a.getArrayOfWritePointers(), c.channels, start, n);
            juce::AudioBuffer<float> vb (b.getArrayOfWritePointers(), c.channels, start, n);
            passes.process (va);
            reference.process (vb);
        }
        for (int ch = 0; ch < c.channels; ++ch)
            for (int i = 0; i < in.getNumSamples(); ++i)
                ASSERT_EQ (a.getSample (ch, i), b.getSample (ch, i)) << c.reverse << " " << c.rate << ": " << ch << " " << i;
        EXPECT_EQ (passes.engine.reversecounters(), reference.engine.reversecounters());
        EXPECT_GT (rms (a, 0, c.rate / 2, c.rate / 4), 0.01);
    }
}

TEST (engine, the_dc_blocker_and_the_lowpass_in_shared_loops_give_what_they_give_alone)
{
    // Loud enough that the loop goes beyond full scale (the limiter takes over mid-chunk), with the lowpass switched
    // on and off while it plays, with and without oversampling, above 96 kHz, with chew, a moving pitch and odd and
    // even channel counts; the LFO, which turns ahead in the same loops, bends every tap.
    struct sharedcase
    {
        bool oversampling;
        int rate, block, channels;
        float chew, pitch;
    };
    const sharedcase cases[] = {
        { false, 48000, 512, 2, 0.0f, 0.0f }, { true, 48000, 512, 2, 0.0f, 0.0f },  { false, 44100, 37, 3, 0.0f, 0.0f },
        { true, 44100, 100, 1, 0.0f, 0.0f },  { true, 192000, 256, 2, 0.0f, 0.0f }, { false, 48000, 64, 4, 0.0f, 0.0f },
        { false, 48000, 256, 2, 0.4f, 0.0f }, { true, 48000, 128, 2, 0.0f, 7.0f },  { false, 48000, 128, 2, 0.0f, -5.0f },
    };
    for (const auto& c : cases)
    {
        const int length = c.rate;
        juce::AudioBuffer<float> in (c.channels, length);
        juce::Random random (11);
        for (int ch = 0; ch < c.channels; ++ch)
            for (int i = 0; i < length; ++i)
            {
                // Soft noise, and once the lowpass is in, a loud burst: the limiter at rest until then.
                const float level = i >= length / 4 && i < length / 4 + length / 100 ? 6.0f : 0.4f;
                in.setSample (ch, i, i < length / 2 ? level * (random.nextFloat() - 0.5f) : 0.0f);
            }

        enginefixture shared, alone;
        enginereference::separateloops (alone.engine);
        for (auto* f : { &shared, &alone })
        {
            f->set (row::time, 0.05f);
            f->set (row::feedback, 0.5f);
            f->set (row::lowpass, 0.0f);
            f->set (row::chew, c.chew);
            f->set (row::pitch, c.pitch);
            f->prepare (c.rate, c.block, c.channels, c.oversampling);
        }
        juce::AudioBuffer<float> a (in), b (in);
        for (auto* f : { &shared, &alone })
            f->set (row::modamp, 0.6f);
        for (int start = 0, blocks = 0; start < length; start += c.block, ++blocks)
        {
            const int n = std::min (c.block, length - start);
            // The lowpass comes in, moves, goes out and comes back while the loop rings; the pitch and the
            // modulation's rate move too.
            if (blocks % 40 == 10)
                for (auto* f : { &shared, &alone })
                {
                    f->move (row::lowpass, (float) ((blocks / 40 + 1) % 3) * 0.4f);
                    f->move (row::modfreq, (float) ((blocks / 40) % 4) * 0.3f);
                    if (c.pitch != 0.0f)
                        f->move (row::pitch, (blocks / 40) % 2 == 0 ? c.pitch : 0.0f);
                }
            juce::AudioBuffer<float> va (a.getArrayOfWritePointers(), c.channels, start, n);
            juce::AudioBuffer<float> vb (b.getArrayOfWritePointers(), c.channels, start, n);
            shared.process (va);
            alone.process (vb);
        }
        for (int ch = 0; ch < c.channels; ++ch)
            for (int i = 0; i < length; ++i)
                ASSERT_EQ (a.getSample (ch, i), b.getSample (ch, i)) << c.rate << " " << c.channels << ": " << ch << " " << i;
        EXPECT_GT (rms (a, 0, length / 4, length / 4), 0.01);
    }
}

TEST (engine, lining_up_the_reverse_cycles_takes_the_side_the_ping_pong_leaves_whole)
{
    // Ping-pong before the loop gives each channel a time of its own, so the reversed readers drift apart; lining
    // them up copies the reader of the channel the ping-pong does not shorten.
    struct synccase
    {
        int channels;
        float pingpong;
        size_t source;
    };
    const synccase cases[] = { { 1, 0.5f, 0 }, { 2, 0.5f, 0 }, { 2, -0.5f, 1 }, { 2, 0.0f, 1 }, { 4, 1.0f, 0 }, { 4, -1.0f, 3 } };
    for (const auto& c : cases)
    {
        enginefixture f;
        f.plain (0.05f);
        f.set (row::reverse, 1.0f);
        f.set (row::pingpong, c.pingpong);
        f.set (row::pingpostfeedback, 0.0f);
        ASSERT_TRUE (f.prepare (48000, 256, c.channels));
        for (int i = 0; i < 20; ++i)
            f.silence (c.channels, 251);
        const auto before = f.engine.reversecounters();
        if (c.channels > 1 && c.pingpong != 0.0f)
        {
            ASSERT_NE (before.front(), before.back()) << "the readers drifted apart";
        }

        f.engine.syncreverse();
        EXPECT_EQ (f.engine.reversecounters(), std::vector<double> ((size_t) c.channels, before[c.source]))
            << c.channels << " channels, ping-pong " << c.pingpong;
    }
}

TEST (engine, sizes_it_cannot_run_leave_it_unready_and_the_input_untouched)
{
    struct sizecase
    {
        int rate, channels, block;
    };
    for (const auto& c : { sizecase { 0, 2, 256 }, sizecase { 44100, 0, 256 }, sizecase { 44100, 2, 0 }, sizecase { -48000, 2, 64 } })
    {
        enginefixture f;
        EXPECT_FALSE (f.prepare (c.rate, c.block, c.channels)) << c.rate << " " << c.channels << " " << c.block;
        EXPECT_FALSE (f.engine.ready());
        const auto in = noise (2, 512, 5, 0.5f);
        juce::AudioBuffer<float> out (in);
        f.process (out);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 512; ++i)
                ASSERT_EQ (out.getSample (ch, i), in.getSample (ch, i));
    }
}

TEST (engine, a_block_reports_the_level_the_modulation_and_the_glide)
{
    enginefixture f;
    f.plain (0.5f, 0.5f);
    f.set (row::modamp, 0.4f);
    ASSERT_TRUE (f.prepare (44100, 512, 2));

    // The meter goes on from what the shell hands in, and stops at two seconds' worth of samples.
    juce::AudioBuffer<float> loud (2, 512);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 512; ++i)
            loud.setSample (ch, i, 0.5f);
    auto out = f.engine.process (loud.getArrayOfWritePointers(), 512, 120.0, { 1.0f, 10 });
    EXPECT_EQ (out.level.count, 10 + 2 * 512);
    EXPECT_FLOAT_EQ (out.level.sum, 1.0f + 2 * 512 * 0.25f);
    out = f.engine.process (loud.getArrayOfWritePointers(), 512, 120.0, { 0.0f, 2 * 44100 - 3 });
    EXPECT_EQ (out.level.count, 2 * 44100);

    EXPECT_GT (out.moddepth, 0.0f);
    EXPECT_LE (out.modoffset, out.moddepth);
    EXPECT_EQ (out.glidedtime, 0.0f) << "resting on its time";

    // A shorter time glides down from the longer one, and the block says from where until it is there.
    f.move (row::time, 0.1f);
    out = f.process (loud);
    EXPECT_GT (out.glidedtime, 0.1f);
    EXPECT_LE (out.glidedtime, 0.5f + 1.0f / 4096.0f);
    // It comes down as the glide does, and is 0 once the glide has landed (the spring settles within seconds).
    for (int blocks = 0; blocks < 1000 && out.glidedtime > 0.0f; ++blocks)
    {
        const float before = out.glidedtime;
        out = f.process (loud);
        ASSERT_LE (out.glidedtime, before);
    }
    EXPECT_EQ (out.glidedtime, 0.0f) << "landed";
}
