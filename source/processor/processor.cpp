#include "processor/processor.h"

#include "editor/editor.h"
#include "state/programstore.h"
#include "engine/tail.h"

#include <cmath>

namespace
{
const juce::StringArray switchids { "hold", "oversampling", "randomize" };
} // namespace

juce::AudioProcessor::BusesProperties TWNDLAudioProcessor::buses()
{
    return BusesProperties()
        .withInput ("Input", juce::AudioChannelSet::stereo(), true)
        .withOutput ("Output", juce::AudioChannelSet::stereo(), true);
}

TWNDLAudioProcessor::TWNDLAudioProcessor()
    : wavekiln_dsp (buses(), &paramtree),
      paramtree (*this, &undomanager, "Parameters", create_parameters())
{
    opensettings();

    const auto& hostparameters = getParameters();
    for (size_t i = 0; i < parameterobjects.size(); ++i)
        parameterobjects[i] = dynamic_cast<juce::RangedAudioParameter*> (hostparameters[(int) i]);

    for (size_t i = 0; i < programs.size(); ++i)
        programs[i].name = "Program " + juce::String ((int) i + 1);

    for (size_t i = 0; i < parameterrows.size(); ++i)
    {
        const auto& rowinfo = parameterrows[i];
        const float normalized = parameterobjects[i]->getValue();
        const float real = rowinfo.denormalize (normalized);
        livevalues.values[i] = real;
        if (rowinfo.ramptime > 0.0f)
            ramps.rows[i].setCurrentAndTargetValue (real);
        listento (rowinfo.id);
    }

    const float hold = parameterobjects[holdindex]->getValue() > 0.5f ? 1.0f : 0.0f;
    ramps.holdvalue = hold;
    switches.holdtarget = hold;
    ramps.hold.setCurrentAndTargetValue (hold);
    switches.oversamplingon = parameterobjects[oversamplingindex]->getValue() > 0.5f;
    oversamplingactive = switches.oversamplingon;

    for (size_t i = 0; i < parameterobjects.size(); ++i)
        routed[i] = parameterobjects[i]->convertFrom0to1 (parameterobjects[i]->getValue());

    for (const auto& id : switchids)
        listento (id);
}

TWNDLAudioProcessor::~TWNDLAudioProcessor()
{
    stoplistening();
    stopTimer();
}

const juce::String TWNDLAudioProcessor::getName() const
{
    return "TWNDL";
}

void TWNDLAudioProcessor::releaseResources()
{
}

double TWNDLAudioProcessor::getTailLengthSeconds() const
{
    // From the parameters and the switches, which any thread may read; the engine's own values are the audio
    // thread's. The LFO lengthens the time by at most its depth.
    const auto real = [this] (int i) {
        return (double) parameterrows[(size_t) i].denormalize (parameterobjects[(size_t) i]->getValue());
    };
    // A delay gliding down from a longer time still has to bring what it holds at that distance.
    const double base = std::max (delaytime::base (real (row::sync), hostbpm.load(), real (row::time)),
                                  (double) glidedtime.load());
    const double depth = delaymodulation::depth (real (row::modamp));
    const bool shifted = std::abs (real (row::pitch)) > 0.005;
    const double rate = getSampleRate() > 0.0 ? getSampleRate() : 44100.0;
    const double gain = real (row::feedback) * tail::blockerpeak (switches.oversamplingon ? 2.0 * rate : rate);
    return tail::seconds (base * (1.0 - depth) + depth, gain, switches.holdtarget.load() > 0.5f, shifted);
}

bool TWNDLAudioProcessor::acceptsMidi() const
{
    return false;
}

bool TWNDLAudioProcessor::producesMidi() const
{
    return false;
}

bool TWNDLAudioProcessor::isMidiEffect() const
{
    return false;
}

bool TWNDLAudioProcessor::hasEditor() const
{
    return true;
}

juce::AudioProcessorEditor* TWNDLAudioProcessor::createEditor()
{
    pluginpreset current;
    const auto& program = programs[(size_t) programindex.load()];
    current.name = program.name;
    for (int i = 0; i < presetvaluecount; ++i)
        current.values[(size_t) i] = programstore::get (program, i);
    return new TWNDLAudioProcessorEditor (*this, presetvaluecount, current);
}

bool TWNDLAudioProcessor::supportsrate (double rate) const
{
    return rate >= lowestrate && rate <= highestrate;
}

bool TWNDLAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    // The pitch shifter of the feedback loop takes at most sixteen interleaved channels.
    constexpr int maxchannels = 16;
    const auto in = layouts.getMainInputChannelSet();
    const auto out = layouts.getMainOutputChannelSet();
    return in == out && in.size() >= 1 && in.size() <= maxchannels;
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new TWNDLAudioProcessor();
}
