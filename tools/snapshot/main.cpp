// twndl-snapshot: the editor as a musician sees it, written to a PNG. Parameters are set by the texts a host shows
// (the offline renderer's --set), a few seconds of the demo phrase can run through the plug-in first so the
// picture moves as it does in use, and the picture is taken after a number of frames. Needs a display (xvfb-run).
#include "../common/demo.h"
#include "../common/editorview.h"
#include "../common/render.h"

#include <iostream>

namespace
{
int fail (const juce::String& message)
{
    std::cerr << "twndl-snapshot: " << message << "\n";
    return 2;
}

const char* usage = "usage: twndl-snapshot [--set ID=TEXT ...] [--scale S] [--frames N] [--audio SECONDS] OUT.png\n"
                    "  --set ID=TEXT   set a parameter by the text a host shows for it (time=500ms, pitch=7 ...)\n"
                    "  --scale S       interface scale (default 1)\n"
                    "  --frames N      frames to render before the picture is taken (default 30)\n"
                    "  --audio SECONDS play this much of the demo phrase through the plug-in between frames\n";
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;

    std::vector<std::pair<juce::String, juce::String>> settings;
    double scale = 1.0, audio = 0.0;
    int frames = 30;
    juce::File output;
    for (int i = 1; i < argc; ++i)
    {
        const juce::String a (argv[i]);
        const bool more = i + 1 < argc;
        if (a == "--set" && more && juce::String (argv[i + 1]).contains ("="))
        {
            const juce::String s (argv[++i]);
            settings.emplace_back (s.upToFirstOccurrenceOf ("=", false, false), s.fromFirstOccurrenceOf ("=", false, false));
        }
        else if (a == "--scale" && more)
            scale = juce::String (argv[++i]).getDoubleValue();
        else if (a == "--frames" && more)
            frames = juce::String (argv[++i]).getIntValue();
        else if (a == "--audio" && more)
            audio = juce::String (argv[++i]).getDoubleValue();
        else if (a == "--help")
        {
            std::cout << usage;
            return 0;
        }
        else if (! a.startsWith ("--") && output == juce::File())
            output = juce::File::getCurrentWorkingDirectory().getChildFile (a);
        else
            return fail ("bad argument '" + a + "'\n" + usage);
    }
    if (output == juce::File() || ! (scale > 0.0 && scale <= 10.0) || frames < 1 || frames > 10000 || audio < 0.0)
        return fail (juce::String ("bad arguments\n") + usage);

    TWNDLAudioProcessor processor;
    processor.ui_scale = scale; // for this run only; the stored choice stays as it is
    juce::String error;
    if (! render::setparameters (processor, settings, error))
        return fail (error);

    const double rate = 48000.0;
    const int block = 512;
    processor.setPlayConfigDetails (2, 2, rate, block);
    processor.prepareToPlay (rate, block);
    const auto phrase = demophrase (rate);
    juce::MidiBuffer midi;
    int played = 0;
    const int toplay = (int) (audio * rate);

    editorview view (processor);
    for (int f = 0; f < frames; ++f)
    {
        // About one frame's worth of audio between frames, as a playing host would.
        for (int s = 0; s < 1600 && played < toplay; s += block, played += block)
        {
            juce::AudioBuffer<float> buffer (2, block);
            for (int ch = 0; ch < 2; ++ch)
                for (int k = 0; k < block; ++k)
                    buffer.setSample (ch, k, phrase.getSample (ch % phrase.getNumChannels(), (played + k) % phrase.getNumSamples()));
            processor.processBlock (buffer, midi);
        }
        if (! view.frames (1))
            return fail ("no frame was rendered (is there a display with OpenGL 3.2?)");
    }
    const auto picture = view.snapshot();
    if (! picture.isValid())
        return fail ("no picture was taken");

    output.deleteFile();
    juce::FileOutputStream stream (output);
    juce::PNGImageFormat png;
    if (! stream.openedOk() || ! png.writeImageToStream (picture, stream))
        return fail ("cannot write " + output.getFullPathName());
    std::cout << "wrote " << output.getFullPathName() << " (" << picture.getWidth() << " x " << picture.getHeight()
              << ")\n";
    return 0;
}
