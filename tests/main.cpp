#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

// The processor's parameter tree and timers expect JUCE's message machinery, as a host provides it.
int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
