// The tail the plug-in reports to hosts, against how long its repeats are really heard.
#include "processor/tail.h"
#include "processor_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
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
        // Chew and the lowpass shorten the repeats in ways the tail leaves out: it stays an upper bound there.
        bool close = true;
    };
    const tailcase cases[] = {
        { "one repeat", 0.1f, 0.0f, {} },
        { "halving repeats", 0.2f, 0.5f, {} },
        { "a long decay", 0.05f, 0.9f, {} },
        { "reversed", 0.2f, 0.5f, { { "reverse", 1.0f } } },
        { "modulated", 0.2f, 0.5f, { { "modamp", 1.0f }, { "modfreq", 1.0f } } },
        { "oversampled, shifted and ping-ponged", 0.2f, 0.6f,
          { { "oversampling", 1.0f }, { "pitch", 7.0f }, { "pingpong", 0.7f }, { "pingpostfeedback", 0.0f } } },
        { "shifted, each repeat a little late", 0.1f, 0.7f, { { "pitch", 7.0f } } },
        { "chewed and darkened", 0.1f, 0.8f, { { "chew", 0.5f }, { "lowpass", 0.5f } }, false },
        { "synced to four eighths at 120 BPM", 0.9f, 0.3f, { { "sync", 4.0f } } },
    };
    constexpr int rate = 48000;
    for (const auto& c : cases)
    {
        processorfixture f;
        f.plain (c.time, c.feedback);
        for (const auto& s : c.more)
            f.set (s.id, s.real);
        f.prepare (rate, 512, 2);
        const double reported = f.processor->getTailLengthSeconds();
        ASSERT_TRUE (std::isfinite (reported)) << c.what;

        const auto out = f.render (impulse (2, (int) ((reported + 2.0) * rate)), 512);
        int last = 0;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < out.getNumSamples(); ++i)
                if (std::abs (out.getSample (ch, i)) > tail::floor)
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
