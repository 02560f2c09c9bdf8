// Each designed sound does what its description says, as far as a measurement can tell: where its echoes fall
// (at the song's tempo for the synced ones), how wide and how long they are, the pitch they step by, whether they
// come back reversed and whether Hold freezes them. And across the library: most sounds are wide, and no tail
// holds sound below hearing.
#include "state/sounds.h"
#include "soundmeasure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <mutex>

namespace
{
enum class width
{
    wide, // the wet signal's sides correlate below 0.7 from a mono source
    mono, // above 0.95: one signal on both sides, for a mono part
};

enum class tail
{
    brief,   // gone within 2 s of the chord's end
    medium,  // 2 to 6 s
    long_,   // 6 to 30 s
    endless, // still sounding 40 s on
};

constexpr double none = std::numeric_limits<double>::quiet_NaN();

struct claim
{
    const char* key;
    double left, right; // first echo in ms at 120 BPM on each side; NaN where the description names no time
    int eighths;        // synced: the left side's first echo is this many eighth notes at any tempo (0: free)
    width w;
    tail t;
    double pitch = 0.0;     // semitones each pass steps by (0: not a pitched sound)
    bool reversed = false;  // the echoes swell in backwards
    bool freezes = false;   // Hold keeps the tail at its level
    bool sustains = false;  // the tail holds within 10 dB of its start for half a minute, and one pluck rings on
};

// clang-format off
const claim claims[] = {
    // Classic
    { "slapback",          110,  110,  0, width::mono, tail::brief },
    { "vocal-slap",         85,   85,  0, width::mono, tail::brief },
    { "quarter-echo",      500,  486,  2, width::wide, tail::medium },
    { "eighth-echo",       250,  238,  1, width::wide, tail::brief },
    { "flutter-echo",       60,   52,  0, width::wide, tail::brief },
    { "canyon",           1100,  830,  0, width::wide, tail::long_ },
    // Rhythmic
    { "dotted-echo",       750,  375,  3, width::wide, tail::medium },
    { "triplet-shuffle",   500,  333,  2, width::wide, tail::medium },
    { "three-over-two",   1000,  667,  4, width::wide, tail::long_ },
    { "dub-ping-pong",    1000,  500,  4, width::wide, tail::long_ },
    { "sixteenth-stutter", 250,  135,  1, width::wide, tail::medium },
    { "bar-loop",         2000, 1960,  8, width::wide, tail::endless },
    // Stereo
    { "stereo-spread",      45,   25,  0, width::wide, tail::brief },
    { "doubler",          none, none,  0, width::wide, tail::brief },
    { "ping-pong",         400,  210,  0, width::wide, tail::medium },
    { "lead-delay",        480,  427,  0, width::wide, tail::medium },
    { "small-room",       none, none,  0, width::wide, tail::brief },
    // Modulated
    { "tape-wobble",      none, none,  0, width::wide, tail::medium },
    { "seasick",          none, none,  0, width::wide, tail::medium },
    { "ensemble",         none, none,  0, width::wide, tail::brief },
    { "warble",           none, none,  0, width::wide, tail::medium },
    // Pitch
    { "octave-climb",     none, none,  0, width::wide, tail::medium, 12 },
    { "octave-fall",      none, none,  0, width::wide, tail::medium, -12 },
    { "rising-fifths",     250, none,  1, width::wide, tail::medium, 7 },
    { "falling-fifths",   none, none,  0, width::wide, tail::medium, -7 },
    { "fifth-harmony",    none, none,  0, width::wide, tail::brief, 7 },
    { "sub-octave",       none, none,  0, width::mono, tail::brief, -12 },
    // Reverse
    { "reverse-swell",    none, none,  0, width::wide, tail::long_, 0, true },
    { "reverse-quarter",  none, none,  0, width::wide, tail::medium, 0, true },
    { "reverse-shimmer",  none, none,  0, width::wide, tail::medium, 12, true },
    { "mirror",           none, none,  0, width::wide, tail::medium, 0, true },
    // Ambient and freeze
    { "ambient-trail",    1602,  811,  0, width::wide, tail::endless },
    { "freeze-pad",       2500, 2252,  0, width::wide, tail::endless, 0, false, true },
    { "glacier-hold",     none, none,  0, width::wide, tail::endless, 0, true, true },
    { "octave-shimmer",   none, none,  0, width::wide, tail::long_, 12 },
    { "bright-wash",       100,  163,  0, width::wide, tail::long_ },
    { "dark-wash",         203,  130,  0, width::wide, tail::long_ },
    // Lo-fi and broken
    { "lo-fi-repeats",    none, none,  0, width::wide, tail::medium },
    { "broken-gate",      none, none,  0, width::wide, tail::long_ },
    { "runaway",          none, none,  0, width::wide, tail::endless, 0, false, false, true },
    { "dying-battery",    none, none,  0, width::wide, tail::brief },
};
// clang-format on

// Named by its sound in the test's listing.
void PrintTo (const claim& c, std::ostream* out)
{
    *out << c.key;
}

tail classof (double seconds)
{
    return seconds >= soundmeasure::longest - 1.0 ? tail::endless
           : seconds >= 6.0                       ? tail::long_
           : seconds >= 2.0                       ? tail::medium
                                                  : tail::brief;
}

const char* nameof (tail t)
{
    return t == tail::brief ? "brief" : t == tail::medium ? "medium" : t == tail::long_ ? "long" : "endless";
}

// Each sound measured once, for its own test and the library's.
const soundmeasure::measures& measured (const sound& s)
{
    static std::mutex lock;
    static std::map<juce::String, soundmeasure::measures> done;
    std::lock_guard<std::mutex> held (lock);
    auto found = done.find (s.key);
    if (found == done.end())
        found = done.emplace (s.key, soundmeasure::measure (s)).first;
    return found->second;
}

const sound& soundkeyed (const char* key)
{
    const int index = sounds::find (key);
    if (index < 0)
        throw std::runtime_error (std::string ("no sound keyed ") + key);
    return sounds::library()[(size_t) index];
}

bool near (double measuredms, double claimedms)
{
    return std::abs (measuredms - claimedms) <= 3.0 + 0.01 * claimedms;
}

struct soundclaim : testing::TestWithParam<claim>
{
};
} // namespace

TEST (soundclaims, every_sound_has_its_claims_and_none_is_claimed_twice)
{
    std::map<juce::String, int> seen;
    for (const auto& c : claims)
        ++seen[c.key];
    for (const auto& s : sounds::library())
        EXPECT_EQ (seen[s.key], 1) << s.name;
    EXPECT_EQ (seen.size(), sounds::library().size()) << "a claim for a sound the library lacks";
}

TEST_P (soundclaim, the_sound_does_what_its_description_says)
{
    const auto& c = GetParam();
    const auto& s = soundkeyed (c.key);
    const auto& m = measured (s);
    SCOPED_TRACE (s.name.toStdString());

    if (! std::isnan (c.left))
    {
        ASSERT_FALSE (m.left.empty());
        EXPECT_TRUE (near (m.left.front(), c.left)) << "left's first echo at " << m.left.front() << " ms";
    }
    if (! std::isnan (c.right))
    {
        ASSERT_FALSE (m.right.empty());
        EXPECT_TRUE (near (m.right.front(), c.right)) << "right's first echo at " << m.right.front() << " ms";
    }
    if (c.eighths > 0)
        for (const double bpm : { 90.0, 140.0 })
        {
            const auto other = soundmeasure::measure (s, bpm);
            const double expected = c.eighths * 30000.0 / bpm;
            ASSERT_FALSE (other.left.empty());
            EXPECT_TRUE (near (other.left.front(), expected))
                << "at " << bpm << " BPM the first echo is at " << other.left.front() << " ms, not " << expected;
        }

    if (c.w == width::wide)
    {
        EXPECT_LT (m.correlation, 0.7) << "the sides are not apart";
    }
    else
    {
        EXPECT_GT (m.correlation, 0.95) << "a mono sound with two sides";
    }
    EXPECT_STREQ (nameof (classof (m.tail)), nameof (c.t)) << "a tail of " << m.tail << " s";

    if (c.pitch != 0.0)
    {
        EXPECT_NEAR (m.pitch, c.pitch, 0.25) << "the first echo's pitch";
    }
    if (c.reversed)
    {
        EXPECT_GT (m.rise, 30.0) << "the first echo does not swell in";
    }
    else
    {
        EXPECT_LT (m.rise, 30.0) << "the first echo swells in";
    }
    if (c.freezes)
    {
        EXPECT_NEAR (m.held, 0.0, 3.0) << "under Hold";
    }
    if (c.sustains)
    {
        EXPECT_GT (m.late, -10.0) << "the tail fades";
        EXPECT_GT (m.ringing, -40.0) << "a pluck dies away";
    }
}

INSTANTIATE_TEST_SUITE_P (sounds, soundclaim, testing::ValuesIn (claims),
                          [] (const testing::TestParamInfo<claim>& info) {
                              std::string name;
                              for (const char* k = info.param.key; *k != 0; ++k)
                                  name += *k == '-' ? '_' : *k;
                              return name;
                          });

TEST (soundclaims, most_sounds_are_wide_the_mono_ones_say_so_and_nothing_lies_below_hearing)
{
    int wide = 0;
    for (const auto& s : sounds::library())
    {
        const auto& m = measured (s);
        if (m.correlation < 0.7)
            ++wide;
        else
            EXPECT_TRUE (s.description.contains ("mono")) << s.name << " is narrow without saying so";
        EXPECT_LT (m.infrasound, 0.01) << s.name << "'s tail below 20 Hz";
        EXPECT_LT (m.peak, -1.0) << s.name << " on the demo phrase";
    }
    EXPECT_GE (4 * wide, 3 * (int) sounds::library().size());
}
