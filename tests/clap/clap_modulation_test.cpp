// A host's modulation through the project's own CLAP host: an offset on top of a parameter's value that moves the
// sound through the parameter's own ramp and is no change of the value itself.
#include "clapfixture.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <set>

namespace
{
// The parameters that move smoothly, with a value and the ranges' spans: these take modulation.
struct continuous
{
    const char* id;
    double base, span;
};
// The values are binary fractions of their ranges, so that a value plus an amount (eighths of the span) is the same
// number however it is worked out.
const continuous moving[] = {
    { "time", 0.125, 1.0 },    { "modamp", 0.25, 1.0 },  { "modfreq", 0.5, 1.0 }, { "pingpong", 0.25, 2.0 },
    { "feedback", 0.625, 1.0 }, { "reverse", 0.25, 1.0 }, { "chew", 0.25, 1.0 },  { "pitch", 3.0, 48.0 },
    { "lowpass", 0.375, 1.0 }, { "wet", 0.75, 1.0 },
};
// Every render is this long: a whole number of blocks of 64, 128, 256 and 512 frames.
constexpr int length = 192 * 512;

// Events at absolute sample positions of a render.
using timeline = std::vector<claphost::paramchange>;

struct render
{
    uint32_t frames = 512;
    bool offline = false;
    timeline settings; // flushed before activation
    timeline events;
    // Deactivated and activated again after this many blocks, the transport jumping ahead there (0: never, and
    // no transport).
    int reactivateafter = 0;
};

// The whole left output, then the whole right one, of a chord-like input played through the plug-in.
std::vector<float> play (const clapfixture& f, const render& r, claphost::instance* keep = nullptr)
{
    std::unique_ptr<claphost::instance> made;
    auto* p = keep;
    if (p == nullptr)
    {
        made = f.make();
        p = made.get();
    }
    const auto* mode = p->extension<clap_plugin_render_t> (CLAP_EXT_RENDER);
    EXPECT_TRUE (mode != nullptr && mode->set (p->raw(), r.offline ? CLAP_RENDER_OFFLINE : CLAP_RENDER_REALTIME));
    p->flush (r.settings);
    EXPECT_TRUE (p->activate (48000, r.frames));
    std::vector<float> out, right;
    const int blocks = length / (int) r.frames;
    for (int b = 0; b < blocks; ++b)
    {
        if (r.reactivateafter > 0 && b == r.reactivateafter)
        {
            p->deactivate();
            EXPECT_TRUE (p->activate (48000, r.frames));
        }
        stereo buffer (r.frames);
        for (size_t i = 0; i < r.frames; ++i)
        {
            const double t = (double) (b * (int) r.frames + (int) i) / 48000.0;
            buffer.data[0][i] = (float) (0.2 * std::sin (2.0 * M_PI * 220.0 * t) + 0.1 * std::sin (2.0 * M_PI * 331.0 * t));
            buffer.data[1][i] = (float) (0.2 * std::sin (2.0 * M_PI * 277.0 * t));
        }
        timeline here;
        const uint32_t start = (uint32_t) b * r.frames;
        for (const auto& e : r.events)
            if (e.time >= start && e.time < start + r.frames)
                here.push_back ({ e.time - start, e.id, e.value, e.modulation });
        const auto transport = claphost::playing (120.0, 48000.0, (b < r.reactivateafter ? b : b + 1000) * (int64_t) r.frames);
        p->process (buffer.pointers.data(), 2, r.frames, here, r.reactivateafter > 0 ? &transport : nullptr);
        out.insert (out.end(), buffer.data[0].begin(), buffer.data[0].end());
        right.insert (right.end(), buffer.data[1].begin(), buffer.data[1].end());
    }
    p->deactivate();
    out.insert (out.end(), right.begin(), right.end());
    return out;
}

// Both channels of a render from sample `start` on.
std::vector<float> from (const std::vector<float>& out, size_t start)
{
    const size_t half = out.size() / 2;
    std::vector<float> part (out.begin() + (long) start, out.begin() + (long) half);
    part.insert (part.end(), out.begin() + (long) (half + start), out.end());
    return part;
}

// How far apart two renders are, in dB below the first one's peak (below -300 when they are equal).
double apart (const std::vector<float>& a, const std::vector<float>& b)
{
    EXPECT_EQ (a.size(), b.size());
    double peak = 0.0, worst = 0.0;
    for (size_t i = 0; i < std::min (a.size(), b.size()); ++i)
    {
        peak = std::max (peak, (double) std::abs (a[i]));
        worst = std::max (worst, (double) std::abs (a[i] - b[i]));
    }
    return 20.0 * std::log10 (std::max (worst, 1e-20) / std::max (peak, 1e-20));
}

// A second of modulation on every moving parameter at random sample positions, amounts up to half the range
// either way (some beyond its ends), ending with 0 for a few of them.
timeline randommodulation (uint32_t seed)
{
    std::mt19937 rng (seed);
    std::uniform_int_distribution<uint32_t> at (0, length - 1);
    std::uniform_real_distribution<double> amount (-0.5, 0.5);
    timeline t;
    for (const auto& m : moving)
        for (int k = 0; k < 12; ++k)
            t.push_back ({ at (rng), clapfixture::id (m.id), amount (rng) * m.span, true });
    for (const auto& m : { "wet", "feedback", "pitch" })
        t.push_back ({ length - 4000, clapfixture::id (m), 0.0, true });
    std::stable_sort (t.begin(), t.end(), [] (auto& a, auto& b) { return a.time < b.time; });
    return t;
}

timeline basesettings()
{
    timeline t;
    for (const auto& m : moving)
        t.push_back ({ 0, clapfixture::id (m.id), m.base });
    return t;
}
} // namespace

TEST_F (clapfixture, the_parameters_that_move_smoothly_take_modulation_and_no_other)
{
    std::set<clap_id> expected;
    for (const auto& m : moving)
        expected.insert (id (m.id));
    auto p = make();
    for (const auto& info : p->parameters())
    {
        const bool modulatable = (info.flags & CLAP_PARAM_IS_MODULATABLE) != 0;
        EXPECT_EQ (modulatable, expected.count (info.id) == 1) << info.name;
        EXPECT_FALSE (modulatable && (info.flags & CLAP_PARAM_IS_STEPPED)) << info.name;
    }
}

TEST_F (clapfixture, modulation_renders_the_same_live_and_offline)
{
    // Every event is made at its own sample, whatever the host's pace: a bounce sounds as the playback did.
    const auto events = randommodulation (7);
    for (const uint32_t frames : { 64u, 512u })
    {
        const auto live = play (*this, { frames, false, basesettings(), events });
        EXPECT_LT (apart (live, play (*this, { frames, true, basesettings(), events })), -100.0) << frames << " frames";
        EXPECT_GT (apart (live, play (*this, { frames, false, basesettings(), {} })), -40.0) << "the modulation moved the sound";
    }
}

TEST_F (clapfixture, modulation_sounds_as_the_values_it_adds_up_to)
{
    // Each modulation event against the value event that lands on the base plus the amount, held in the range: the
    // same ramps, the same sound.
    const auto info = make()->parameters();
    for (const auto& m : moving)
    {
        const auto it = std::find_if (info.begin(), info.end(), [&] (auto& i) { return i.id == id (m.id); });
        ASSERT_NE (it, info.end());
        timeline modulated, automated;
        const double steps[] = { 0.25, -0.125, 0.875, -1.5, 0.125 }; // in spans; two run past the range's ends
        for (size_t k = 0; k < std::size (steps); ++k)
        {
            const uint32_t at = 9000 + 15013 * (uint32_t) k;
            const double amount = steps[k] * m.span;
            modulated.push_back ({ at, id (m.id), amount, true });
            automated.push_back ({ at, id (m.id), std::clamp (m.base + amount, it->min_value, it->max_value) });
        }
        const auto a = play (*this, { 128, false, basesettings(), modulated });
        const auto b = play (*this, { 128, false, basesettings(), automated });
        EXPECT_LT (apart (b, a), -100.0) << m.id;
    }
}

TEST_F (clapfixture, a_modulation_of_zero_ends_it)
{
    // Zero throughout is no modulation at all, sample for sample.
    timeline zeros;
    for (const auto& m : moving)
        zeros.push_back ({ 1000, id (m.id), 0.0, true });
    const auto plain = play (*this, { 256, false, basesettings(), {} });
    EXPECT_EQ (play (*this, { 256, false, basesettings(), zeros }), plain);

    // The mix moved for half a second and let go: once its ramp has landed the sound is the unmodulated one.
    const auto out = play (*this, { 256, false, basesettings(),
                                    { { 2000, id ("wet"), -0.5, true }, { 26000, id ("wet"), 0.0, true } } });
    EXPECT_LT (apart (from (plain, 28000), from (out, 28000)), -100.0);
    EXPECT_GT (apart (plain, out), -20.0) << "the mix moved while modulated";
}

TEST_F (clapfixture, modulation_is_no_change_of_the_value)
{
    auto p = make();
    std::vector<uint8_t> before;
    ASSERT_TRUE (p->save (before));
    // Modulated through a deactivation, an activation and a transport jump: the value, the state, the host's
    // record of changes and its undo history (nothing marked dirty) never hear of it, and it still sounds.
    const timeline held { { 100, id ("wet"), -0.5, true }, { 100, id ("feedback"), 0.25, true } };
    render r { 512, false, { { 0, id ("wet"), 0.75 }, { 0, id ("feedback"), 0.25 } }, held };
    r.reactivateafter = 60;
    const auto out = play (*this, r, p.get());
    double wet = 0.0;
    ASSERT_TRUE (p->value (id ("wet"), wet));
    EXPECT_EQ (wet, 0.75);
    for (const auto& e : p->outputvalues)
        EXPECT_NE (e.param_id, id ("wet")) << "a modulation reported as a value";
    p->pump (200);
    std::vector<uint8_t> modulatedstate, plainstate;
    ASSERT_TRUE (p->save (modulatedstate));
    auto q = make();
    q->flush ({ { 0, id ("wet"), 0.75 }, { 0, id ("feedback"), 0.25 } });
    ASSERT_TRUE (q->save (plainstate));
    EXPECT_EQ (modulatedstate, plainstate);
    EXPECT_EQ (p->dirtymarks.load(), 0);

    // After the reactivation (no modulation sent again) it sounds as the values it adds up to.
    render same { 512, false, { { 0, id ("wet"), 0.25 }, { 0, id ("feedback"), 0.5 } }, {} };
    same.reactivateafter = 60;
    const auto expected = play (*this, same);
    EXPECT_LT (apart (from (expected, 61 * 512), from (out, 61 * 512)), -100.0);
}

TEST_F (clapfixture, modulation_that_is_no_number_or_absurd_changes_nothing_or_stops_at_the_range)
{
    // Not a number and infinities are ignored; a huge amount goes no further than the range's end; an id that names
    // nothing, and a stepped parameter, take no modulation.
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    const auto plain = play (*this, { 256, false, basesettings(), {} });
    timeline ignored { { 300, id ("wet"), nan, true },      { 300, id ("feedback"), inf, true },
                       { 300, id ("pitch"), -inf, true },    { 300, 12345, 0.5, true },
                       { 300, id ("sync"), 8.0, true },      { 300, id ("hold"), 1.0, true } };
    EXPECT_EQ (play (*this, { 256, false, basesettings(), ignored }), plain);
    const auto huge = play (*this, { 256, false, basesettings(), { { 300, id ("wet"), 1e300, true } } });
    EXPECT_EQ (huge, play (*this, { 256, false, basesettings(), { { 300, id ("wet"), 1.0 } } }));
    for (const float v : huge)
        ASSERT_TRUE (std::isfinite (v));
}
