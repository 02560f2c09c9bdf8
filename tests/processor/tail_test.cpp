// The tail the plug-in reports to hosts, against how long its repeats are really heard.
#include "engine/tail.h"
#include "processor_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
const float minus90dB = 3.1622777e-05f;

struct setting
{
    const char* id;
    float real;
};
} // namespace

TEST (tail, covers_every_audible_repeat_and_not_much_more)
{
    struct tailcase
    {
        const char* what;
        float time, feedback;
        std::vector<setting> more;
        // Chew, the lowpass, the pitch shifter (whose repeats leave the band or meet the DC blocker) and the LFO
        // shorten the repeats in ways the tail leaves out: it stays an upper bound there.
        bool close = true;
        int rate = 48000;
        // A burst of full-scale noise instead of the impulse, for what the loop does to every frequency at once.
        bool noise = false;
    };
    const tailcase cases[] = {
        { "one repeat", 0.1f, 0.0f, {} },
        { "halving repeats", 0.2f, 0.5f, {} },
        { "a long decay", 0.05f, 0.9f, {} },
        { "reversed", 0.2f, 0.5f, { { "reverse", 1.0f } } },
        // Counted with the LFO at its longest throughout, here more than twice the time itself.
        { "modulated", 0.2f, 0.5f, { { "modamp", 1.0f }, { "modfreq", 1.0f } }, false },
        { "oversampled, shifted and ping-ponged", 0.2f, 0.6f,
          { { "oversampling", 1.0f }, { "pitch", 7.0f }, { "pingpong", 0.7f }, { "pingpostfeedback", 0.0f } }, false },
        { "shifted, each repeat a little late", 0.1f, 0.7f, { { "pitch", 7.0f } }, false },
        { "chewed and darkened", 0.1f, 0.8f, { { "chew", 0.5f }, { "lowpass", 0.5f } }, false },
        { "synced to four eighths at 120 BPM", 0.9f, 0.3f, { { "sync", 4.0f } } },
        // The DC blocker lifts the top of the band a little on every pass, which a feedback just below 1 does not
        // make up for.
        { "nearly sustaining, oversampled", 0.0f, 0.999f, { { "oversampling", 1.0f } }, true, 48000, true },
        { "nearly sustaining at 44.1 kHz", 0.0f, 0.998f, {}, true, 44100, true },
        // The shortest time with the shifter: the taps sit on their floor and every repeat is a batch late.
        { "shifted a little at the shortest time", 0.0f, 0.9f, { { "pitch", -0.5f } }, false },
        { "shifted down an octave, oversampled", 0.1f, 0.9f, { { "pitch", -12.0f }, { "oversampling", 1.0f } }, false, 44100 },
        { "shifted down two octaves at 96 kHz", 0.1f, 0.9f, { { "pitch", -24.0f } }, false, 96000 },
    };
    for (const auto& c : cases)
    {
        const int rate = c.rate;
        processorfixture f;
        f.plain (c.time, c.feedback);
        for (const auto& s : c.more)
            f.set (s.id, s.real);
        f.prepare (rate, 512, 2);
        const double reported = f.processor->getTailLengthSeconds();
        ASSERT_TRUE (std::isfinite (reported)) << c.what;

        auto in = impulse (2, (int) ((reported + 2.0) * rate));
        if (c.noise)
        {
            juce::Random random (11);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < rate / 100; ++i)
                    in.setSample (ch, i, random.nextBool() ? 1.0f : -1.0f);
        }
        const auto out = f.render (in, 512);
        // What a host may cut after the reported tail stays below -90 dBFS.
        int last = 0;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < out.getNumSamples(); ++i)
                if (std::abs (out.getSample (ch, i)) > minus90dB)
                    last = std::max (last, i);
        const double heard = (double) last / rate;
        EXPECT_GT (heard, 0.02) << c.what;
        EXPECT_LE (heard, reported) << c.what;
        if (c.close)
        {
            EXPECT_LT (reported, 4.0 * heard + 0.5) << c.what;
        }
    }
}

TEST (tail, a_delay_gliding_down_keeps_the_tail_of_the_time_it_comes_from)
{
    // Six seconds, an impulse, then the shortest time a tenth of a second later: the repeat the line holds still
    // comes (about 1.5 s in, where the gliding tap meets it), so the tail reported once the knob has moved must
    // reach past it; and once the glide has settled the tail is the short one again.
    constexpr int rate = 48000;
    processorfixture f;
    f.plain (1.0f, 0.0f);
    f.prepare (rate, 512, 2);
    f.render (impulse (2, rate / 10), 512);
    f.set ("time", 0.0f);
    f.silence (2, 512);
    const double reported = f.processor->getTailLengthSeconds();
    const auto out = f.render (impulse (2, 4 * rate, 0, 0.0f), 512);
    int last = 0;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < out.getNumSamples(); ++i)
            if (std::abs (out.getSample (ch, i)) > minus90dB)
                last = std::max (last, i);
    EXPECT_GT (last, rate) << "the repeat comes after a second";
    EXPECT_LE ((double) last / rate, reported);

    f.render (impulse (2, 30 * rate, 0, 0.0f), 512);
    EXPECT_NEAR (f.processor->getTailLengthSeconds(), 0.04 + tail::ringing, 1e-9);
}

TEST (tail, endless_while_the_repeats_can_sustain_themselves)
{
    struct endlesscase
    {
        const char* what;
        std::vector<setting> settings;
    };
    const endlesscase cases[] = {
        { "held", { { "feedback", 0.0f }, { "hold", 1.0f } } },
        { "full feedback", { { "feedback", 1.0f } } },
        { "longer than an hour to die away", { { "time", 1.0f }, { "feedback", 0.999f } } },
    };
    for (const auto& c : cases)
    {
        processorfixture f;
        for (const auto& s : c.settings)
            f.set (s.id, s.real);
        EXPECT_EQ (f.processor->getTailLengthSeconds(), std::numeric_limits<double>::infinity()) << c.what;
    }
    processorfixture f;
    f.set ("feedback", 0.999f);
    f.set ("time", 0.0f);
    EXPECT_TRUE (std::isfinite (f.processor->getTailLengthSeconds())) << "short repeats die away within the hour";
}
