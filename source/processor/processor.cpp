/*
 * Stands between the host's interface and `model` and `engine`. Construction hands the engine its
 * start values and then begins listening, so later changes arrive as parameter announcements. A
 * glide takes several calls: the model names an undo step through `beginstep` and asks for ticks
 * through `glidestarted`, `timerCallback` advances it until the model reports another state, and
 * `glideclose` then ends the undo step a little later.
 */
#include "processor/processor.h"

#include "editor/editor.h"
#include "engine/tail.h"
#include "state/statewriter.h"

// The processor's construction, its identity, and JUCE's program, preset and state calls passed on to the model.

juce::AudioProcessor::BusesProperties TWNDLAudioProcessor::buses()
{
    return BusesProperties()
        .withInput ("Input", juce::AudioChannelSet::stereo(), true)
        .withOutput ("Output", juce::AudioChannelSet::stereo(), true);
}

// Members are built in the order the class declares them, and that order matters: the tree creates
// the parameters, `rangedparameters` collects them, and `hostvalues` reads them for the model. The
// base gets only the tree's address, as the tree does not exist yet.
TWNDLAudioProcessor::TWNDLAudioProcessor()
    : wavekiln_dsp (buses(), &paramtree),
      paramtree (*this, &undomanager, "Parameters", create_parameters()),
      parameterobjects (rangedparameters()),
      model (*this, hostvalues())
{
    opensettings();

    for (int i = 0; i < presetvaluecount; ++i)
        engine.settarget (i, model.value (i), true);
    engine.sethold (model.switches.holdtarget.load(), true);

    for (const auto& rowinfo : parameterrows)
        listento (rowinfo.id);
    for (const int index : { holdindex, oversamplingindex, randomizeindex })
        listento (hostparameters::list[(size_t) index].id);
}

TWNDLAudioProcessor::~TWNDLAudioProcessor()
{
    // Listeners and timer end while the members still exist, since their callbacks use the model.
    stoplistening();
    stopTimer();
}

std::array<juce::RangedAudioParameter*, TWNDLAudioProcessor::parametercount> TWNDLAudioProcessor::rangedparameters() const
{
    std::array<juce::RangedAudioParameter*, parametercount> objects {};
    const auto& all = getParameters();
    // Matched by position, so the layout must create the parameters in host order. `hostvalues`
    // relies on every cast succeeding.
    for (size_t i = 0; i < objects.size(); ++i)
        objects[i] = dynamic_cast<juce::RangedAudioParameter*> (all[(int) i]);
    return objects;
}

std::array<float, TWNDLAudioProcessor::parametercount> TWNDLAudioProcessor::hostvalues() const
{
    std::array<float, parametercount> values {};
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = parameterobjects[i]->convertFrom0to1 (parameterobjects[i]->getValue());
    return values;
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
        values[i] = model.modulated ((int) i, model.value ((int) i));
    // JUCE reports a rate of 0 until the host has set one; 44100 then stands in.
    const double rate = getSampleRate() > 0.0 ? getSampleRate() : 44100.0;
    return tail::ofsetting (values, readouts.hostbpm.load(), readouts.glidedtime.load(), rate,
                            model.switches.oversamplingon, model.switches.holdtarget.load() > 0.5f);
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
    return new TWNDLAudioProcessorEditor (*this, presetvaluecount, model.current());
}

bool TWNDLAudioProcessor::supportsrate (double rate) const
{
    // Both ends are included. A NaN fails both comparisons and is refused.
    return rate >= lowestrate && rate <= highestrate;
}

bool TWNDLAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    // The pitch shifter of the feedback loop takes at most sixteen interleaved channels.
    constexpr int maxchannels = 16;
    const auto in = layouts.getMainInputChannelSet();
    const auto out = layouts.getMainOutputChannelSet();
    // Input and output must be the same layout; a disabled main bus has no channels and is
    // refused.
    return in == out && in.size() >= 1 && in.size() <= maxchannels;
}

int TWNDLAudioProcessor::getNumPrograms()
{
    return parametermodel::programcount;
}

int TWNDLAudioProcessor::getCurrentProgram()
{
    return model.currentprogram();
}

void TWNDLAudioProcessor::setCurrentProgram (int index)
{
    // Program 1003 loads sound 3; lower numbers select a program.
    if (index >= firstsoundprogram)
        model.loadsound (index - firstsoundprogram);
    else
        model.selectprogram (index);
}

const juce::String TWNDLAudioProcessor::getProgramName (int index)
{
    return model.programname (index);
}

void TWNDLAudioProcessor::changeProgramName (int index, const juce::String& newName)
{
    model.renameprogram (index, newName);
}

juce::String TWNDLAudioProcessor::get_preset (int index, char separator)
{
    return model.programtext (index, separator);
}

void TWNDLAudioProcessor::set_preset (const juce::String& text, int index, char separator, bool report)
{
    model.pasteprogram (text, index, separator, report);
}

void TWNDLAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // `false` makes the stream replace what the block held instead of appending to it.
    juce::MemoryOutputStream stream (destData, false);
    stream.writeString (statewriter::text (model.snapshot()));
}

void TWNDLAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // JUCE's formats have no way to hear of a failure; the plug-in stays as it was.
    loadstate (data, sizeInBytes);
}

bool TWNDLAudioProcessor::loadstate (const void* data, int size)
{
    if (! model.load (data, size))
        return false;
    // Set only after a successful load, so a refused state leaves the start-up choice of
    // oversampling open.
    started = true;
    return true;
}

void TWNDLAudioProcessor::timerCallback()
{
    const auto step = model.tick();
    if (step == parametermodel::gliding)
        return;
    // Every result but `gliding` ends the ticks, but only a finished glide arms the delayed close
    // of its undo step.
    stopTimer();
    if (step == parametermodel::glidefinished)
        glideclose.startTimer (100);
}

void TWNDLAudioProcessor::beginstep (const juce::String& name)
{
    // A close still pending from the last glide would otherwise fire inside this new step and
    // split it in two.
    glideclose.stopTimer();
    undomanager.beginNewTransaction (name);
}

void TWNDLAudioProcessor::glidestarted()
{
    // Starting a running timer again would restart its countdown and put off the next tick.
    if (! isTimerRunning())
        startTimer (parametermodel::glideinterval);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new TWNDLAudioProcessor();
}
