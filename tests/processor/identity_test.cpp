/*
 * Checks what a freshly built processor tells its host: name, MIDI flags, latency, buses,
 * programs, the parameters it listens to, its editor and the channel layouts it accepts. Each test
 * builds its own processorfixture and neither prepares nor renders, so the expected values are
 * those that hold before any audio has run.
 */
#include "processor_fixture.h"

#include <gtest/gtest.h>

TEST (identity, answers_the_host)
{
    processorfixture f;
    auto& p = *f.processor;
    EXPECT_EQ (p.getName(), "TWNDL");
    EXPECT_FALSE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_FALSE (p.isMidiEffect());
    EXPECT_TRUE (p.hasEditor());
    EXPECT_EQ (p.getLatencySamples(), 0);

    // These two must stop the test on failure: getBus returns null for a missing bus, and the
    // lines below dereference it.
    ASSERT_EQ (p.getBusCount (true), 1);
    ASSERT_EQ (p.getBusCount (false), 1);
    EXPECT_EQ (p.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (p.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (p.getBus (true, 0)->getDefaultLayout(), juce::AudioChannelSet::stereo());
    EXPECT_EQ (p.getBus (false, 0)->getDefaultLayout(), juce::AudioChannelSet::stereo());
    EXPECT_TRUE (p.getBus (true, 0)->isEnabledByDefault());
}

TEST (identity, twenty_named_programs)
{
    processorfixture f;
    auto& p = *f.processor;
    ASSERT_EQ (p.getNumPrograms(), 20);
    EXPECT_EQ (p.getCurrentProgram(), 0);
    for (int i = 0; i < 20; ++i)
    {
        // Names count from one while indices count from zero: index 0 is "Program 1", index 19 is
        // "Program 20".
        EXPECT_EQ (p.getProgramName (i), "Program " + juce::String (i + 1));
        EXPECT_EQ (p.model.program ((size_t) i).values, pluginpreset().values);
    }
}

TEST (identity, listens_to_all_fifteen_and_stops_on_destruction)
{
    processorfixture f;
    // The comparison is sensitive to order and to duplicates. Here "oversampling" comes before
    // "randomize", the reverse of the host's parameter order.
    const juce::StringArray expected { "time", "sync", "modamp", "modfreq", "pingpong", "pingpostfeedback",
                                       "feedback", "reverse", "chew", "pitch", "lowpass", "wet",
                                       "hold", "oversampling", "randomize" };
    EXPECT_EQ (f.processor->listenedids(), expected);
    EXPECT_EQ (f.processor->ui_scale, -1.0);
}

TEST (identity, editor_can_be_created)
{
    processorfixture f;
    // The caller owns the editor. Declared after the fixture, it is destroyed first, while the
    // processor it refers to still exists.
    std::unique_ptr<juce::AudioProcessorEditor> editor (f.processor->createEditor());
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (&editor->processor, f.processor.get());
}

namespace
{
juce::AudioProcessor::BusesLayout layout (juce::AudioChannelSet in, juce::AudioChannelSet out)
{
    juce::AudioProcessor::BusesLayout l;
    l.inputBuses.add (in);
    l.outputBuses.add (out);
    return l;
}
} // namespace

TEST (identity, bus_layouts)
{
    using set = juce::AudioChannelSet;
    struct layoutcase
    {
        const char* what;
        juce::AudioProcessor::BusesLayout l;
        bool accepted;
    };

    // Has no input bus at all, unlike the "disabled input" case, whose input bus exists but
    // carries zero channels.
    juce::AudioProcessor::BusesLayout noinput;
    noinput.outputBuses.add (set::stereo());

    // The accepted cases have the same set on both sides, from 1 to 16 channels. Matching sides
    // are not enough: 17 channels and zero channels are refused too.
    const layoutcase cases[] = {
        { "mono", layout (set::mono(), set::mono()), true },
        { "stereo", layout (set::stereo(), set::stereo()), true },
        { "5.1", layout (set::create5point1(), set::create5point1()), true },
        { "first-order ambisonic", layout (set::ambisonic (1), set::ambisonic (1)), true },
        { "16 discrete", layout (set::discreteChannels (16), set::discreteChannels (16)), true },
        { "17 discrete", layout (set::discreteChannels (17), set::discreteChannels (17)), false },
        { "stereo in, mono out", layout (set::stereo(), set::mono()), false },
        { "stereo in, 5.1 out", layout (set::stereo(), set::create5point1()), false },
        { "disabled input", layout (set::disabled(), set::disabled()), false },
        { "no input bus", noinput, false },
    };

    processorfixture f;
    for (const auto& c : cases)
        EXPECT_EQ (f.processor->isBusesLayoutSupported (c.l), c.accepted) << c.what;
}
