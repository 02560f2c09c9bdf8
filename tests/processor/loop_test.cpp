// What happens to the repeats on their way round the loop, and how the engine lives through resets.
#include "processor_fixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr double pi = 3.14159265358979323846;

// Frequency from rising zero crossings over a stretch of one channel.
double frequency (const juce::AudioBuffer<float>& b, int channel, int from, int length, int rate)
{
    int first = -1, last = -1, crossings = 0;
    for (int i = from + 1; i < from + length; ++i)
        if (b.getSample (channel, i - 1) < 0.0f && b.getSample (channel, i) >= 0.0f)
        {
            if (first < 0)
                first = i;
            last = i;
            ++crossings;
        }
    return crossings < 2 ? 0.0 : (double) (crossings - 1) * rate / (last - first);
}

int repeat (double time, int rate)
{
    return (int) std::lround (0.02 * rate + 5.98 * rate * time * time);
}
} // namespace

TEST (loop, lowpass_darkens_every_pass)
{
    struct passcase
    {
        double hz;
        double lossdb;
        double tolerance;
    };
    // A one-pole at 250 Hz (lowpass 1) and 44.1 kHz: about 26 dB per pass at 5 kHz, nearly nothing at 50 Hz.
    const passcase cases[] = { { 5000.0, -25.8, 1.0 }, { 50.0, 0.0, 0.3 } };
    for (const auto& c : cases)
    {
        processorfixture f;
        f.plain (0.3f, 1.0f);
        f.set ("lowpass", 1.0f);
        f.prepare (44100, 512, 1);
        const int d = repeat (0.3, 44100);
        const int burst = 8820;
        const auto out = f.render (toneburst (1, 3 * d + burst, c.hz, 44100, burst, 0.5f), 512);
        const double first = rms (out, 0, d + burst / 4, burst / 2);
        const double second = rms (out, 0, 2 * d + burst / 4, burst / 2);
        EXPECT_NEAR (20.0 * std::log10 (second / first), c.lossdb, c.tolerance) << c.hz << " Hz";
    }
}

TEST (loop, chew_gates_quiet_repeats)
{
    struct chewcase
    {
        float level;
        bool heard;
    };
    // At chew 1 the dead zone is 0.75^10 = 0.0563: a quieter repeat is silenced completely.
    const chewcase cases[] = { { 0.05f, false }, { 0.5f, true } };
    for (const auto& c : cases)
    {
        processorfixture f;
        f.plain (0.2f);
        f.set ("chew", 1.0f);
        f.prepare (44100, 512, 1);
        const int d = repeat (0.2, 44100);
        const auto out = f.render (toneburst (1, d + 4410, 300.0, 44100, 4410, c.level), 512);
        const double echo = rms (out, 0, d, 4410);
        if (c.heard)
            EXPECT_GT (echo, 0.1) << c.level;
        else
            EXPECT_EQ (echo, 0.0) << c.level;
    }
}

TEST (loop, pitch_up_an_octave_doubles_the_repeat)
{
    for (const bool oversampling : { false, true })
    {
        processorfixture f;
        f.plain (0.3f);
        f.set ("oversampling", oversampling ? 1.0f : 0.0f);
        f.set ("pitch", 12.0f);
        f.prepare (44100, 512, 2);
        const int d = repeat (0.3, 44100);
        const int burst = 22050;
        const auto out = f.render (toneburst (2, d + burst + 8000, 441.0, 44100, burst, 0.5f), 512);
        const double hz = frequency (out, 1, d + burst / 3, burst / 3, 44100);
        EXPECT_NEAR (hz, 882.0, 882.0 * 0.02) << (oversampling ? "oversampled" : "host rate");
    }
}

TEST (loop, pitched_low_tones_stay_pure)
{
    // A steady low tone, shifted once: all but a trace of its energy lies within a few hertz of the shifted pitch.
    // Splices that do not line up with the tone (a search shorter than its period, segments spliced too often)
    // spread a few per cent of it over the spectrum, heard as roughness.
    constexpr int rate = 48000;
    for (const float pitch : { 7.0f, 12.0f, 24.0f, -7.0f, -12.0f, -24.0f })
    {
        processorfixture f;
        f.plain (0.3f);
        f.set ("pitch", pitch);
        f.prepare (rate, 512, 2);
        const auto out = f.render (toneburst (2, 2 * rate, 110.0, rate, 2 * rate, 0.5f), 512);

        // A second from 0.6 s on, Hann-windowed; its spectrum in 1 Hz bins around the shifted tone.
        const int from = (int) (0.6 * rate), n = rate;
        std::vector<double> x ((size_t) n);
        double total = 0.0;
        for (int i = 0; i < n; ++i)
        {
            x[(size_t) i] = (0.5 - 0.5 * std::cos (2.0 * pi * i / n)) * out.getSample (0, from + i);
            total += x[(size_t) i] * x[(size_t) i];
        }
        const double target = 110.0 * std::exp2 (pitch / 12.0);
        double near = 0.0;
        for (int k = (int) target - 6; k <= (int) target + 6; ++k)
        {
            double re = 0.0, im = 0.0;
            for (int i = 0; i < n; ++i)
            {
                re += x[(size_t) i] * std::cos (2.0 * pi * k * i / n);
                im -= x[(size_t) i] * std::sin (2.0 * pi * k * i / n);
            }
            near += 2.0 * (re * re + im * im) / n;
        }
        EXPECT_LT (1.0 - near / total, 0.003) << "pitch " << pitch;
    }
}

TEST (loop, oversampling_switched_while_running_keeps_the_echoes)
{
    processorfixture f;
    f.plain (0.2f, 0.8f);
    f.set ("oversampling", 1.0f);
    f.prepare (48000, 256, 2);
    const int d = repeat (0.2, 48000);
    auto out = f.render (impulse (2, d / 2), 256);
    f.set ("oversampling", 0.0f);
    out = f.render (impulse (2, d, 0, 0.0f), 256);
    f.set ("oversampling", 1.0f);
    out = f.render (impulse (2, 2 * d, 0, 0.0f), 256);

    // Repeats at 2d and 3d from the start, at 0.8 and 0.64; the oversampler's filters only delay and smear them
    // by a few samples, so their energy is measured around the place.
    for (int n : { 2, 3 })
    {
        const int at = n * d - d / 2 - d;
        const double energy = rms (out, 0, at - 32, 64) * 8.0;
        EXPECT_NEAR (energy, std::pow (0.8, n - 1), 0.1) << "repeat " << n;
    }
}

TEST (loop, a_channel_count_change_clears_the_echoes)
{
    processorfixture f;
    f.plain (0.1f, 0.9f);
    f.prepare (44100, 512, 2);
    f.render (impulse (2, 512), 512);
    const auto after = f.render (juce::AudioBuffer<float> (impulse (4, 44100, 0, 0.0f)), 512);
    for (int ch = 0; ch < 4; ++ch)
        EXPECT_EQ (rms (after, ch, 0, 44100), 0.0);
    EXPECT_EQ (f.processor->channelcount, 4);
}

TEST (loop, zero_block_size_passes_audio_through)
{
    processorfixture f;
    f.prepare (44100, 0, 2);
    const auto in = noise (2, 4096, 3, 0.5f);
    const auto out = f.render (in, 512);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 4096; ++i)
            ASSERT_EQ (out.getSample (ch, i), in.getSample (ch, i));
    EXPECT_EQ (f.processor->engine.chunk(), 0);
    EXPECT_EQ (f.processor->readouts.modoffset.load(), 0.0f);
}

TEST (loop, garbage_input_never_poisons_the_loop)
{
    processorfixture f;
    f.plain (0.05f, 1.0f);
    f.set ("pitch", 3.0f);
    f.set ("oversampling", 1.0f);
    f.set ("wet", 0.5f);
    f.prepare (44100, 128, 2);
    juce::AudioBuffer<float> bad (2, 4096);
    const float garbage[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity(), 3.0e38f, -3.0e38f, 1.0e-42f };
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < bad.getNumSamples(); ++i)
            bad.setSample (ch, i, garbage[(size_t) (i + ch) % std::size (garbage)]);
    const auto out = f.render (bad, 128);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < out.getNumSamples(); ++i)
            ASSERT_TRUE (std::isfinite (out.getSample (ch, i))) << ch << " " << i;

    // Clean input afterwards is heard, and so are its repeats.
    const int d = repeat (0.05, 44100);
    const auto clean = f.render (toneburst (2, 44100, 440.0, 44100, 2000, 0.5f), 128);
    for (int ch = 0; ch < 2; ++ch)
    {
        for (int i = 0; i < clean.getNumSamples(); ++i)
            ASSERT_TRUE (std::isfinite (clean.getSample (ch, i)));
        EXPECT_GT (rms (clean, ch, 0, 2000), 0.05);
        EXPECT_LT (rms (clean, ch, 30000, 10000), 1.0);
    }
    EXPECT_GT (d, 0);
}

TEST (loop, pitch_changes_reach_the_shifter_in_their_own_block_live_or_offline)
{
    for (const bool offline : { true, false })
    {
        processorfixture f;
        f.processor->setNonRealtime (offline);
        f.prepare (48000, 256, 2);
        f.silence (2, 256);
        ASSERT_EQ (f.processor->engine.shifterpitch(), 0.0);
        for (const float semitones : { 12.0f, -7.5f, 0.25f })
        {
            f.set ("pitch", semitones);
            f.silence (2, 256);
            EXPECT_EQ (f.processor->engine.shifterpitch(), semitones) << (offline ? "offline" : "live");
        }
    }
}

TEST (loop, the_oversampling_switch_hands_the_loop_to_a_shifter_ready_at_its_rate)
{
    // The shifter must run at the rate it is fed; no rate is changed while the loop plays (that would allocate),
    // the switch picks the shifter made ready for it, at once, in real time as offline, tuned to the pitch of the
    // moment. Above 96 kHz the shifter runs at the host rate either way.
    for (const int rate : { 44100, 96000, 176400 })
        for (const bool offline : { false, true })
        {
            processorfixture f;
            f.processor->setNonRealtime (offline);
            f.set ("pitch", 5.0f);
            f.prepare (rate, 256, 2);
            for (const bool over : { false, true, false, true })
            {
                f.set ("oversampling", over ? 1.0f : 0.0f);
                f.set ("pitch", over ? -3.0f : 4.0f);
                f.silence (2, 256);
                EXPECT_EQ (f.processor->engine.shifterrate(), pitchstage::runrate (rate, over)) << rate << " " << over;
                EXPECT_EQ (f.processor->engine.shifterpitch(), over ? -3.0 : 4.0) << rate << " " << over;
            }
        }
}

TEST (loop, every_channel_of_a_wide_layout_is_shifted_and_repeats_with_the_others)
{
    // The shifter takes up to sixteen interleaved channels (third-order ambisonics); wider layouts go through
    // groups of shifters that stay in step. Each channel carries a tone of its own, so the groups' splices
    // fall where their own signals put them; every repeat must still be an octave up and land with the others.
    constexpr int rate = 44100, block = 256, length = 8820;
    for (const int channels : { 15, 16, 17 })
    {
        processorfixture f;
        f.plain (0.3f, 0.0f);
        f.set ("pitch", 12.0f);
        f.prepare (rate, block, channels);
        // Beyond the widest layout the processor agrees to, the host's bus stays stereo and the rest is silenced.
        const int layout = channels <= 16 ? channels : 2;
        juce::AudioBuffer<float> quiet (channels, rate);
        quiet.clear();
        f.render (quiet, block); // past the shifter's start-up

        juce::AudioBuffer<float> in (channels, rate);
        in.clear();
        for (int ch = 0; ch < channels; ++ch)
        {
            const auto one = toneburst (1, rate, 300.0 + 23.0 * ch, rate, length, 0.5f);
            in.copyFrom (ch, 0, one, 0, 0, rate);
        }
        const auto out = f.render (in, block);
        ASSERT_EQ (f.processor->engine.shiftergroups(), pitchstage::groupsfor (channels));

        std::vector<int> onsets;
        for (int ch = 0; ch < layout; ++ch)
        {
            float loudest = 0.0f;
            for (int i = length; i < out.getNumSamples(); ++i)
                loudest = std::max (loudest, std::abs (out.getSample (ch, i)));
            int at = length;
            while (at < out.getNumSamples() && std::abs (out.getSample (ch, at)) < 0.3f * loudest)
                ++at;
            onsets.push_back (at);
            const double hz = frequency (out, ch, at + length / 4, length / 3, rate);
            EXPECT_NEAR (hz, 2.0 * (300.0 + 23.0 * ch), 0.02 * 2.0 * (300.0 + 23.0 * ch))
                << channels << " channels: channel " << ch;
        }
        // The burst's own onset (30 % of its peak) lies about a fifth of the way in; the repeat lands a
        // shifter's batch around the set time, and all channels within a few milliseconds of each other.
        const auto [first, last] = std::minmax_element (onsets.begin(), onsets.end());
        EXPECT_NEAR (onsets[0], repeat (0.3, rate) + length / 5, rate / 20) << channels << " channels";
        EXPECT_LT (*last - *first, rate / 100) << channels << " channels: channel " << (last - onsets.begin())
                                               << " at " << *last << ", channel " << (first - onsets.begin())
                                               << " at " << *first;
    }
}

TEST (loop, blocks_longer_than_the_tap_floor_never_bring_back_old_audio)
{
    // With the pitch shifter's latency pulling the feedback tap to its floor, a chunk longer than the floor would
    // read line positions it has yet to write, which still hold the audio of one line length (six seconds)
    // before.
    struct blockcase
    {
        int rate, block;
    };
    for (const auto& c : { blockcase { 48000, 768 }, blockcase { 44100, 864 }, blockcase { 96000, 1024 } })
    {
        processorfixture f;
        f.plain (0.0f, 0.3f);
        f.set ("pitch", 12.0f);
        f.prepare (c.rate, c.block, 1);
        juce::AudioBuffer<float> in (1, c.rate * 15 / 2);
        in.clear();
        for (int i = 0; i < c.rate; ++i)
            in.setSample (0, i, 0.5f * (float) std::sin (2.0 * pi * 440.0 * i / c.rate));
        const auto out = f.render (in, c.block);

        EXPECT_GT (rms (out, 0, c.rate / 10, c.rate / 2), 0.05) << c.rate << " Hz: the repeats are there";
        float ghost = 0.0f;
        for (int i = 6 * c.rate; i < out.getNumSamples(); ++i)
            ghost = std::max (ghost, std::abs (out.getSample (0, i)));
        EXPECT_LT (ghost, 1e-5f) << c.rate << " Hz, blocks of " << c.block;
    }
}
