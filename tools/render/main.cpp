// twndl-render: runs a WAV file, or the built-in demo phrase, through TWNDL offline.
#include "../common/demo.h"
#include "../common/presetcheck.h"
#include "../common/render.h"
#include "../common/renderoptions.h"
#include "../common/wavfile.h"
#include "processor/processor.h"
#include "state/sounds.h"

#include <iostream>

namespace
{
// Returns the exit code so that callers can report and leave in one statement.
int fail (const juce::String& message)
{
    std::cerr << "twndl-render: " << message << "\n";
    return 2;
}
} // namespace

// Settings are layered from general to specific: the demo's own, then a named sound, then a preset
// text, then single parameters, so a later layer wins wherever it touches the same value.
int main (int argc, char** argv)
{
    // Declared first so that it is destroyed last, after the processor that needs JUCE running.
    juce::ScopedJuceInitialiser_GUI juce;

    juce::String error;
    const auto options = parserenderoptions (std::vector<std::string> (argv + 1, argv + argc), error);
    if (! options)
        return fail (error + "\n" + renderusage ("twndl-render", true));
    // Asked-for help goes to standard output with exit code 0, while a usage error goes to
    // standard error with 2.
    if (options->help)
    {
        std::cout << renderusage ("twndl-render", true);
        return 0;
    }
    if (! checkrenderfiles (*options, error))
        return fail (error);

    // A warning does not stop the run; only a null source does.
    juce::String warning;
    auto source = renderinput (*options, error, warning);
    if (source == nullptr)
        return fail (error);
    if (warning.isNotEmpty())
        std::cerr << "twndl-render: warning: " << warning << "\n";

    TWNDLAudioProcessor processor;
    // The processor runs at the source's own rate, and the output is written at it too, so an
    // unsupported rate has to end the run here.
    if (! processor.supportsrate (source->rate()))
        return fail (options->input.getFileName() + " is at " + juce::String (source->rate()) + " Hz; TWNDL runs at "
                     + juce::String (TWNDLAudioProcessor::lowestrate) + " to " + juce::String (TWNDLAudioProcessor::highestrate) + " Hz");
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
        // Checked before it is applied, so a bad preset ends the run with its problem named
        // instead of being rendered.
        const auto problem = presetproblem (processor, *options->preset);
        if (problem.isNotEmpty())
            return fail ("--preset: " + problem);
        processor.set_preset (*options->preset, processor.getCurrentProgram(), ',', false);
    }
    if (! render::setparameters (processor, options->set, error))
        return fail (error);

    // Opened only once every setting has been accepted, so a mistyped parameter ends the run
    // before the output file is involved.
    auto output = wavwriter::open (options->output, source->channels(), source->rate(), error);
    if (output == nullptr)
        return fail (error);
    // Progress is shown only for more than 20 seconds of sound, tail included: 720000 frames at
    // 48000 Hz with a 6 second tail make 21 and report. The cast keeps the division from dropping
    // fractions of a second.
    const bool report = ! options->quiet && (double) source->frames() / source->rate() + options->tail > 20.0;
    render::timing took;
    // Each block goes to the file as it is rendered, and a failed write hands its reason back
    // through `why`. Progress goes to standard error, leaving standard output to the summary.
    const bool rendered = render::run (
        processor, *source, options->block, options->tail,
        [&output] (const juce::AudioBuffer<float>& block, juce::String& why) { return output->write (block, why); },
        [report] (double done) {
            if (report)
                std::cerr << "  " << juce::roundToInt (done * 100.0) << " %\n";
        },
        took, error, options->bpm);
    // The file is finished only after a complete render, and failing to finish it fails the run
    // too.
    if (! rendered || ! output->finish (error))
        return fail (error);

    // Quiet drops the progress and this summary, but not warnings or errors.
    if (! options->quiet)
        std::cout << "rendered " << (options->demo() ? juce::String ("the demo") : options->input.getFileName())
                  << " into " << options->output.getFullPathName() << ": " << source->channels() << " channels at "
                  << source->rate() << " Hz, " << juce::String (took.audioseconds, 2) << " s of audio in "
                  << juce::String (took.cpuseconds, 3) << " s of CPU (real-time factor "
                  << juce::String (took.realtimefactor(), 1) << ")\n";
    return 0;
}
