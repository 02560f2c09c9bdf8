// twndl-render: runs a WAV file, or the built-in demo phrase, through TWNDL offline.
#include "../common/demo.h"
#include "../common/render.h"
#include "../common/renderoptions.h"
#include "../common/wavfile.h"
#include "processor/processor.h"
#include "processor/sounds.h"

#include <iostream>

namespace
{
int fail (const juce::String& message)
{
    std::cerr << "twndl-render: " << message << "\n";
    return 2;
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;

    juce::String error;
    const auto options = parserenderoptions (std::vector<std::string> (argv + 1, argv + argc), error);
    if (! options)
        return fail (error + "\n" + renderusage ("twndl-render"));
    if (options->help)
    {
        std::cout << renderusage ("twndl-render");
        return 0;
    }

    auto input = renderinput (*options, error);
    if (! input)
        return fail (error);
    auto& source = *input;

    TWNDLAudioProcessor processor;
    if (options->demo())
    {
        std::vector<std::pair<juce::String, juce::String>> setting;
        for (int i = 0; i < demosettingcount; ++i)
            setting.emplace_back (demosetting[i][0], demosetting[i][1]);
        render::setparameters (processor, setting, error);
    }
    if (options->sound)
    {
        const int index = sounds::find (*options->sound);
        if (index < 0)
        {
            juce::StringArray names;
            for (const auto& s : sounds::library())
                names.add (s.name);
            return fail ("no sound named '" + *options->sound + "'; the sounds are: " + names.joinIntoString (", "));
        }
        processor.set_preset (sounds::library()[(size_t) index].preset, processor.getCurrentProgram(), ',', false);
    }
    if (options->preset)
    {
        const auto before = processor.debugtext;
        if (! processor.is_valid_preset_string (*options->preset, ','))
            return fail ("not a preset text: '" + *options->preset + "'");
        processor.set_preset (*options->preset, processor.getCurrentProgram(), ',', true);
        if (processor.debugtext != before)
            return fail ("the preset text could not be read: " + processor.debugtext.fromLastOccurrenceOf ("\n", false, false));
    }
    if (! render::setparameters (processor, options->set, error))
        return fail (error);

    const double seconds = source.samples.getNumSamples() / source.rate + options->tail;
    const bool report = ! options->quiet && seconds > 20.0;
    const auto rendered = render::run (processor, source.samples, source.rate, options->block, options->tail,
                                       [report] (double done) {
                                           if (report)
                                               std::cerr << "  " << juce::roundToInt (done * 100.0) << " %\n";
                                       });

    if (! writewav (options->output, rendered.output, source.rate, error))
        return fail (error);

    if (! options->quiet)
        std::cout << "rendered " << (options->demo() ? juce::String ("the demo") : options->input.getFileName())
                  << " into " << options->output.getFullPathName() << ": " << rendered.output.getNumChannels()
                  << " channels at " << source.rate << " Hz, " << juce::String (rendered.audioseconds, 2)
                  << " s of audio in " << juce::String (rendered.cpuseconds, 3) << " s of CPU (real-time factor "
                  << juce::String (rendered.realtimefactor(), 1) << ")\n";
    return 0;
}
