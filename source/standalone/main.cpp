// The standalone application's entry point: the command line is read before JUCE starts (no display is needed to
// ask for help), then JUCE's own standalone application runs the plug-in.
#include <juce_audio_plugin_client/juce_audio_plugin_client.h>

#include <cstdio>
#include <cstring>

juce::JUCEApplicationBase* juce_CreateApplication();

namespace
{
const char* const usage =
    "usage: TWNDL [--help] [--version]\n"
    "Runs the plug-in as an application of its own: it plays what comes in at the audio input through the delay.\n"
    "Options... in the window chooses the audio devices (JACK or ALSA); the choice and the plug-in's settings are\n"
    "kept in ~/.config/TWNDL.settings.\n"
    "  --help      this text\n"
    "  --version   the version\n";
} // namespace

extern "C" int main (int argc, char* argv[])
{
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp (argv[i], "--help") == 0 || std::strcmp (argv[i], "-h") == 0)
        {
            std::fputs (usage, stdout);
            return 0;
        }
        if (std::strcmp (argv[i], "--version") == 0)
        {
            std::printf ("%s %s\n", JucePlugin_Name, JucePlugin_VersionString);
            return 0;
        }
        std::fprintf (stderr, "TWNDL: unknown argument '%s' (TWNDL --help lists the options)\n", argv[i]);
        return 2;
    }
    juce::JUCEApplicationBase::createInstance = &juce_CreateApplication;
    return juce::JUCEApplicationBase::main (argc, (const char**) argv);
}
