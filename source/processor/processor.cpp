#include "processor/processor.h"

#include "editor/editor.h"
#include "state/programstore.h"
#include "engine/tail.h"

#include <cmath>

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
        const float real = parameterrows[i].denormalize (parameterobjects[i]->getValue());
        engine.settarget ((int) i, real, true);
        handover.seed ((int) i, real);
        listento (parameterrows[i].id);
    }

    const float hold = parameterobjects[holdindex]->getValue() > 0.5f ? 1.0f : 0.0f;
    switches.holdtarget = hold;
    engine.sethold (hold, true);
    switches.oversamplingon = parameterobjects[oversamplingindex]->getValue() > 0.5f;

    for (size_t i = 0; i < parameterobjects.size(); ++i)
        routed[i] = parameterobjects[i]->convertFrom0to1 (parameterobjects[i]->getValue());

    for (const int index : { holdindex, oversamplingindex, randomizeindex })
        listento (hostparameters::list[(size_t) index].id);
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
    // From the parameters as a host's modulation moves them, and the switches, which any thread may read; the
    // engine's own values are the audio thread's.
    std::array<float, presetvaluecount> values {};
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = modulated ((int) i, parameterrows[i].denormalize (parameterobjects[i]->getValue()));
    const double rate = getSampleRate() > 0.0 ? getSampleRate() : 44100.0;
    return tail::ofsetting (values, hostbpm.load(), glidedtime.load(), rate, switches.oversamplingon,
                            switches.holdtarget.load() > 0.5f);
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
    return new TWNDLAudioProcessorEditor (*this, presetvaluecount,
                                          programstore::copyof (programs[(size_t) programindex.load()]));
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
