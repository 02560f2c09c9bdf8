/*
 * Holds the plugin's parameters to one expected table, seen from two sides: as the host finds
 * them, and as the rows that presets and the engine work from. A further test compares the two
 * sides' conversions between normalized and real values. The last one follows a value from the
 * host through the parameter, the engine's smoother and the current program, and checks that
 * announcing it later has no second effect.
 */
#include "processor_fixture.h"

#include <gtest/gtest.h>

namespace
{
// Selects which JUCE parameter class the host test expects behind the base pointer.
enum kind
{
    floatkind,
    intkind,
    boolkind
};

struct expected
{
    const char* id;
    const char* name;
    kind type;
    // Real values, not normalized ones: pitch runs from -24 to 24 with default 0.
    float lo, hi, defaultreal;
    int row;            // preset row, -1 for the three switches
    int valuekind;      // 0 continuous, 1 stepped, 2 toggle
    float ramptime;
};

// The host-visible parameters in host order.
const expected table[] = {
    { "time", "Time (MS)", floatkind, 0, 1, 0.32f, 0, 0, 0.001f },
    { "sync", "Time (Eighth note)", intkind, 0, 16, 0, 1, 1, 0 },
    { "modamp", "Mod Amount", floatkind, 0, 1, 0.15f, 2, 0, 0.001f },
    { "modfreq", "Mod Frequency", floatkind, 0, 1, 0.5f, 3, 0, 0 },
    { "pingpong", "Ping Pong", floatkind, -1, 1, 0, 4, 0, 0.001f },
    { "pingpostfeedback", "Ping Post Feedback", boolkind, 0, 1, 1, 5, 2, 0.001f },
    { "feedback", "Feedback", floatkind, 0, 1, 0.5f, 6, 0, 0.002f },
    { "reverse", "Reverse", floatkind, 0, 1, 0, 7, 0, 0.002f },
    { "chew", "Chew", floatkind, 0, 1, 0, 8, 0, 0.001f },
    { "pitch", "Pitch", floatkind, -24, 24, 0, 9, 0, 0 },
    { "lowpass", "Lowpass", floatkind, 0, 1, 0.3f, 10, 0, 0.001f },
    { "wet", "Dry/Wet", floatkind, 0, 1, 0.4f, 11, 0, 0.002f },
    { "hold", "Hold", boolkind, 0, 1, 0, -1, 0, 0 },
    { "randomize", "Randomize", boolkind, 0, 1, 0, -1, 0, 0 },
    { "oversampling", "Over-Sampling", boolkind, 0, 1, 1, -1, 0, 0 },
};
} // namespace

TEST (parameters, host_sees_the_fifteen_in_order)
{
    processorfixture f;
    const auto& params = f.processor->getParameters();
    // Guards the loop below, which indexes both the host's list and the table up to 14.
    ASSERT_EQ (params.size(), 15);

    for (int i = 0; i < 15; ++i)
    {
        const auto& e = table[i];
        // getParameters hands out base pointers; the range and the conversions checked below need
        // the ranged type.
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (params[i]);
        ASSERT_NE (p, nullptr);
        SCOPED_TRACE (e.id);
        EXPECT_EQ (p->getParameterID(), e.id);
        EXPECT_EQ (p->getName (100), e.name);
        EXPECT_EQ (p->getVersionHint(), 1);
        EXPECT_TRUE (p->getLabel().isEmpty());
        EXPECT_EQ (p->getCategory(), juce::AudioProcessorParameter::genericParameter);
        EXPECT_TRUE (p->isAutomatable());
        EXPECT_FALSE (p->isMetaParameter());
        EXPECT_FALSE (p->isOrientationInverted());

        const auto& range = p->getNormalisableRange();
        EXPECT_EQ (range.start, e.lo);
        EXPECT_EQ (range.end, e.hi);
        // The host's default is normalized, so it is converted before comparing. For pitch, 0.5
        // becomes -24 + 0.5 * 48 = 0.
        EXPECT_FLOAT_EQ (p->convertFrom0to1 (p->getDefaultValue()), e.defaultreal);
        EXPECT_FLOAT_EQ (f.real (e.id), e.defaultreal);

        switch (e.type)
        {
            case floatkind:
                ASSERT_NE (dynamic_cast<juce::AudioParameterFloat*> (p), nullptr);
                // Interval 0 means no snapping to steps, and skew 1 a linear mapping.
                EXPECT_EQ (range.interval, 0.0f);
                EXPECT_EQ (range.skew, 1.0f);
                EXPECT_FALSE (range.symmetricSkew);
                break;
            case intkind:
                ASSERT_NE (dynamic_cast<juce::AudioParameterInt*> (p), nullptr);
                // Both ends count: 0 to 16 makes 17 steps.
                EXPECT_EQ (p->getNumSteps(), 17);
                break;
            case boolkind:
                ASSERT_NE (dynamic_cast<juce::AudioParameterBool*> (p), nullptr);
                break;
        }
    }
}

TEST (parameters, preset_rows_describe_the_same_parameters)
{
    processorfixture f;
    const auto& specs = parameterrows;
    for (const auto& e : table)
    {
        // The switches have no preset row, so findrow must answer with a negative number. Leaving
        // here also keeps -1 from being cast to size_t below, where it would become a huge index.
        if (e.row < 0)
        {
            EXPECT_LT (findrow (e.id), 0) << e.id;
            continue;
        }
        SCOPED_TRACE (e.id);
        const auto& s = specs[(size_t) e.row];
        EXPECT_EQ (findrow (e.id), e.row);
        EXPECT_EQ (juce::String (s.name), e.name);
        EXPECT_EQ (s.rangemin, e.lo);
        EXPECT_EQ (s.rangemax, e.hi);
        EXPECT_EQ (s.defaultval, e.defaultreal);
        EXPECT_EQ (s.valuekind, e.valuekind);
        EXPECT_EQ (s.ramptime, e.ramptime);
        EXPECT_EQ (f.processor->engine.live[(size_t) e.row], e.defaultreal);
        // Only rows with a ramp time have their smoother checked; sync, modfreq and pitch have 0
        // and are compared through the live value alone.
        if (s.ramptime > 0)
        {
            EXPECT_EQ (f.processor->engine.ramps.rows[(size_t) e.row].getCurrentValue(), e.defaultreal);
        }
    }
    EXPECT_TRUE (f.processor->model.switches.oversamplingon);
    EXPECT_EQ (f.processor->engine.ramps.holdvalue, 0.0f);
}

TEST (parameters, normalisation_matches_the_rows)
{
    processorfixture f;
    for (const auto& s : parameterrows)
    {
        auto& p = f.parameter (s.id);
        // These points suit the stepped row as well: for sync they give 0, 4, 8 and 16, all whole
        // steps, so the round trip below is exact.
        for (float n : { 0.0f, 0.25f, 0.5f, 1.0f })
        {
            // A toggle has only its two ends, so a value in between could not survive the round
            // trip.
            if (s.valuekind == toggle && n != 0.0f && n != 1.0f)
                continue;
            EXPECT_FLOAT_EQ (s.denormalize (n), p.convertFrom0to1 (n)) << s.id;
            EXPECT_NEAR (s.normalize (s.denormalize (n)), n, 1e-6f) << s.id;
        }
    }
}

TEST (parameters, a_host_value_taken_without_announcement_acts_once)
{
    // A CLAP host's value is handed to the processor on the audio thread and announced to the listeners later, on
    // the main thread.
    processorfixture f;
    // The engine has to be prepared and have run a block, so that the smoother has settled on the
    // default before the host's value arrives.
    f.prepare (44100.0, 512, 2);
    f.silence (2, 512);
    auto& p = *f.processor;
    auto& smoother = p.engine.ramps.rows[row::time];
    const float before = f.real ("time");
    p.sethostvalue (row::time, 0.8f);
    // The parameter already reads the new value before any block is rendered; the smoother is
    // checked only after the next one.
    EXPECT_FLOAT_EQ (f.real ("time"), 0.8f);
    f.silence (2, 32);
    // Looks at the target rather than the current value, since the ramp may still be under way
    // after so short a block.
    EXPECT_FLOAT_EQ (smoother.getTargetValue(), 0.8f);
    EXPECT_FLOAT_EQ (p.model.program (0).values[row::time], 0.8f);

    // A knob set back to where it stood before reaches the engine, though the parameter tree never heard of 0.8.
    f.set ("time", before);
    f.silence (2, 32);
    EXPECT_FLOAT_EQ (smoother.getTargetValue(), before);

    // The later announcement of a value already taken changes nothing: the switch randomizes once.
    p.model.rng.setSeed (5);
    p.sethostvalue (TWNDLAudioProcessor::randomizeindex, 1.0f);
    // A copy, not a reference, so that it can be compared with the program after the announcement.
    const auto first = p.model.program (0).values;
    // Proves that the switch did act; without this, the equality at the end would also hold if
    // nothing had ever been randomized.
    EXPECT_NE (first[row::time], before);
    // Calls the listeners directly without setting the parameter, as the late announcement would.
    // A second randomization would draw further numbers from the generator and change the program.
    f.parameter ("randomize").sendValueChangedMessageToListeners (1.0f);
    EXPECT_EQ (p.model.program (0).values, first);
}
