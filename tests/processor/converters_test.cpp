/*
 * Checks the texts a host shows for parameter values and the values it gets back for typed texts,
 * mostly through a processor's own parameter objects. Two tables drive the first two tests, one
 * for each direction; the third sends values to text and back and compares them in the unit shown;
 * the last feeds in malformed and overflowing texts, then calls the converters directly. The
 * tables hold real units while the parameter objects work in 0..1, so convertTo0to1 and
 * convertFrom0to1 stand between the two.
 */
#include "state/converters.h"
#include "processor_fixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
const juce::StringArray allids { "time", "sync", "modamp", "modfreq", "pingpong", "pingpostfeedback", "feedback",
                                 "reverse", "chew", "pitch", "lowpass", "wet", "hold", "randomize", "oversampling" };

struct textcase
{
    const char* id;
    float real;
    // For pitch this picks the wording and is no hard limit: 0.25 gives "0.25st" at 11 and "0.25
    // semitones" at 12, although the latter is 14 characters long.
    int maxlength;
    const char* text;
};

// What the host shows for a value, through the parameter objects themselves.
const textcase shown[] = {
    { "time", 0.0f, 1024, "20ms" },
    { "time", 0.32f, 1024, "632ms" },
    { "time", 0.5f, 1024, "1515ms" },
    { "time", 1.0f, 1024, "6000ms" },
    { "sync", 0.0f, 1024, "off" },
    { "sync", 5.0f, 1024, "5en" },
    { "modamp", 0.15f, 1024, "0.150" },
    { "feedback", 1.0f, 1024, "1.000" },
    { "modfreq", 0.0f, 1024, "0.0hz" },
    { "modfreq", 0.5f, 1024, "0.7hz" },
    { "modfreq", 1.0f, 1024, "2.4hz" },
    { "pingpong", 0.0f, 1024, "off" },
    { "pingpong", -0.5f, 1024, "-0.500" },
    { "pingpong", 1e-6f, 1024, "0.000" },
    { "pingpostfeedback", 1.0f, 1024, "post" },
    { "pingpostfeedback", 0.0f, 1024, "pre" },
    { "pitch", 0.0f, 1024, "off" },
    { "pitch", 12.0f, 11, "12st" },
    { "pitch", 7.5f, 8, "7.5st" },
    { "pitch", 0.25f, 11, "0.25st" },
    { "pitch", 0.25f, 12, "0.25 semitones" },
    { "pitch", -24.0f, 1024, "-24 semitones" },
    { "lowpass", 0.0f, 1024, "off" },
    { "lowpass", 1.0f, 1024, "250hz" },
    { "lowpass", 0.3f, 1024, "5372hz" },
    { "lowpass", 1e-7f, 1024, "20000hz" },
    { "hold", 1.0f, 1024, "on" },
    { "oversampling", 0.0f, 1024, "off" },
};

struct readcase
{
    const char* id;
    const char* text;
    double real;
};

double seconds (double s)
{
    return std::sqrt ((s - 0.02) / 5.98);
}

// Solves 250 * 80^(1 - v) for v, a knob that turns downwards: 20 kHz is 0, 250 Hz is 1 and 1 kHz
// is about 0.684.
double cutoff (double hz)
{
    return 1.0 - (std::log10 (hz) - std::log10 (250.0)) / std::log10 (80.0);
}

// What a typed text becomes, in real units.
const readcase typed[] = {
    { "time", "500", seconds (0.5) },
    { "time", "500ms", seconds (0.5) },
    { "time", "2", seconds (2.0) },
    { "time", "2s", seconds (2.0) },
    { "time", "0.5s", seconds (0.5) },
    { "time", "0.5", 0.5 },
    { "time", "15ms", 0.0 },
    { "time", "7", 0.0 },
    { "time", "6", 1.0 },
    { "time", "9000", 1.0 },
    { "sync", "off", 0.0 },
    { "sync", "OFF", 0.0 },
    { "sync", "17en", 16.0 },
    { "sync", "-3", 0.0 },
    { "sync", "4", 4.0 },
    { "modfreq", "0.7hz", (std::sqrt (0.7) - 0.15) / 1.4 },
    { "modfreq", "0.4", 0.4 },
    { "modfreq", "2", (std::sqrt (2.0) - 0.15) / 1.4 },
    { "modfreq", "-1hz", 0.0 },
    { "pingpong", "Off", 0.0 },
    { "pingpong", "-0.25", -0.25 },
    { "pingpong", "3", 1.0 },
    { "pingpostfeedback", "post", 1.0 },
    { "pingpostfeedback", "pre", 0.0 },
    { "pingpostfeedback", "on", 1.0 },
    { "pingpostfeedback", "off", 0.0 },
    { "pitch", "off", 0.0 },
    { "pitch", "-30", -24.0 },
    { "pitch", "0.25", 0.25 },
    { "pitch", "7 semitones", 7.0 },
    { "lowpass", "off", 0.0 },
    { "lowpass", "1k", cutoff (1000.0) },
    { "lowpass", "1khz", cutoff (1000.0) },
    { "lowpass", "1000", cutoff (1000.0) },
    { "lowpass", "1000hz", cutoff (1000.0) },
    { "lowpass", "5", cutoff (5000.0) },
    { "lowpass", "0.6", 0.6 },
    { "lowpass", "0hz", 1.0 },
    { "lowpass", "-50hz", 1.0 },
    { "lowpass", "50000", 0.0 },
    { "wet", "0.25", 0.25 },
    { "wet", "2", 1.0 },
    { "hold", "on", 1.0 },
    { "hold", "off", 0.0 },
    { "hold", "1", 1.0 },
    { "hold", "0", 0.0 },
    { "hold", "yes", 1.0 },
    { "hold", "false", 0.0 },
    { "hold", "", 1.0 },
};

// A value in the unit its text shows, and half the last digit of that text: what a text round trip may lose.
struct shownvalue
{
    double value, tolerance;
};

// Both ends of a round trip go through here, so the tolerance is in the unit the text shows and
// holds along the whole of a curved knob, where one tolerance in 0..1 would not. The small added
// terms leave room for rounding in the arithmetic.
shownvalue inunits (const juce::String& id, double real)
{
    if (id == "time")
        return { (real * real * 5.98 + 0.02) * 1000.0, 0.5 + 1e-3 };
    if (id == "modfreq")
        return { (real * 1.4 + 0.15) * (real * 1.4 + 0.15), 0.05 + 1e-6 };
    // 0 reads "off" and counts as 0 here, not as the 20000 Hz the formula would give, so a round
    // trip that turns one into the other fails.
    if (id == "lowpass")
        return { real <= 0.0 ? 0.0 : 250.0 * std::pow (80.0, 1.0 - real), 0.5 + 1e-3 };
    if (id == "pitch")
        return { real, 1e-4 };
    // Three decimals are shown, so half of 0.001. A parameter that moves in whole steps, such as
    // sync, can't slip by a step within that.
    return { real, 0.0005 + 1e-6 };
}
} // namespace

TEST (converters, host_texts_for_values)
{
    processorfixture f;
    for (const auto& c : shown)
    {
        auto& p = f.parameter (c.id);
        EXPECT_EQ (p.getText (p.convertTo0to1 (c.real), c.maxlength), juce::String (c.text)) << c.id << " " << c.real;
    }
}

TEST (converters, typed_texts_become_values)
{
    processorfixture f;
    for (const auto& c : typed)
    {
        auto& p = f.parameter (c.id);
        const double got = p.convertFrom0to1 (p.getValueForText (c.text));
        EXPECT_NEAR (got, c.real, 2e-6 * std::max (1.0, std::abs (c.real))) << c.id << " '" << c.text << "'";
    }
}

TEST (converters, every_value_survives_its_own_text)
{
    processorfixture f;
    for (const auto& id : allids)
    {
        auto& p = f.parameter (id);
        // A parameter with fewer than 1000 steps is tried at each of them, n steps making n - 1
        // intervals; a finer one is sampled at 998 evenly spaced points, both ends included.
        const int steps = p.getNumSteps() < 1000 ? p.getNumSteps() - 1 : 997;
        for (int i = 0; i <= steps; ++i)
        {
            const float n = (float) i / (float) steps;
            const double real = p.convertFrom0to1 (n);
            const auto text = p.getText (n, 1024);
            const float back = p.getValueForText (text);
            // Equal texts alone would not show how far the value moved, hence the comparison of
            // values below.
            ASSERT_EQ (p.getText (back, 1024), text) << id << " at " << real;
            const auto expected = inunits (id, real);
            ASSERT_NEAR (inunits (id, p.convertFrom0to1 (back)).value, expected.value, expected.tolerance)
                << id << " text " << text;
        }
    }
}

TEST (converters, bad_text_stays_in_range)
{
    // Some numbers are chosen to overflow: 2147483648 is one more than a 32-bit int holds, and the
    // long rows of digits exceed 64 bits.
    const char* bad[] = { "", " ", "garbage", "nan", "NaN hz", "inf", "-inf", "infms", "-infhz", "1e400", "-1e400",
                          "1e400ms", "-1e400k", "99999999999999999999999", "-99999999999999999999en", "\xc3\xa9",
                          "--5", ".", "e5", "0x10", "1,5", "  -0.000001s", "1e99999999999", "-1e-99999999999hz",
                          "7e2147483648ms" };
    processorfixture f;
    for (const auto& id : allids)
    {
        auto& p = f.parameter (id);
        for (const char* text : bad)
        {
            const float n = p.getValueForText (juce::String::fromUTF8 (text));
            EXPECT_TRUE (std::isfinite (n)) << id << " '" << text << "'";
            EXPECT_GE (n, 0.0f) << id << " '" << text << "'";
            EXPECT_LE (n, 1.0f) << id << " '" << text << "'";
        }
    }
    // The converters themselves, before any parameter limits them.
    EXPECT_EQ (fromlength ("nan"), 0.0f);
    EXPECT_EQ (fromlength ("-infs"), 0.0f);
    EXPECT_EQ (fromlength ("infms"), 1.0f);
    EXPECT_EQ (fromspeed ("-4hz"), 0.0f);
    // The cutoff knob runs downwards, so a negative frequency ends at 1, the 250 Hz end, and an
    // infinite one at 0.
    EXPECT_EQ (fromcutoff ("-4hz"), 1.0f);
    EXPECT_EQ (fromcutoff ("infk"), 0.0f);
    // fromen and frompitch return steps and semitones instead of 0..1, so their upper limits
    // appear as 16 and 24.
    EXPECT_EQ (fromen ("99999999999999999999"), 16);
    EXPECT_EQ (frompitch ("nan"), 0.0f);
    EXPECT_EQ (frompitch ("1e99999999999"), 24.0f);
    EXPECT_EQ (frompitch ("-1e-99999999999"), 0.0f);
    EXPECT_EQ (frompitch ("  +1.5e1st"), 15.0f);
}
