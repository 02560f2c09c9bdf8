#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdlib>
#include <string>

// The processor's parameter tree and timers expect JUCE's message machinery, as a host provides it. Every
// processor reads (and the tests write) the per-user settings file: keep it in a folder of this run, never in the
// real user's.
int main (int argc, char** argv)
{
    char folder[] = "/tmp/twndl-tests-XXXXXX";
    if (mkdtemp (folder) == nullptr)
        return 2;
    setenv ("HOME", folder, 1);
    setenv ("XDG_CONFIG_HOME", (std::string (folder) + "/.config").c_str(), 1);

    testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    const int result = RUN_ALL_TESTS();
    juce::File (folder).deleteRecursively();
    return result;
}
