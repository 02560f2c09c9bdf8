#include "processor/processor.h"

#include <algorithm>
#include <cmath>

// The audio callback: the changes posted since the last block, the layout, the host's tempo, then the engine over
// the whole block, and its read-outs published for the editor and the host. Before it, the engine sized for the
// host's rate, block and layout; between blocks, a host's reset.

void TWNDLAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    const int channels = buffer.getNumChannels();
    const int samples = buffer.getNumSamples();
    if (channels == 0 || samples == 0)
        return;

    // Values that arrive before the engine's first sample (automation at the start of playback, a state the host
    // restores after activating) are where the sound starts, not a move to glide through.
    model.take (engine, engine.fresh());

    if (channels != channelcount)
    {
        channelcount = channels;
        reseteverything();
    }
    // Unprepared (a rate the engine does not run at), the input passes through.
    if (! engineready.load (std::memory_order_relaxed))
        return;

    started = true;

    for (int ch = getTotalNumInputChannels(); ch < channels; ++ch)
        buffer.clear (ch, 0, samples);

    const double tempo = engine.live[row::sync] > 0.0f ? blocktempo (readouts.hostbpm.load()) : 0.0;
    const auto before = readouts.level.load();
    readouts.publish (engine.process (buffer.getArrayOfWritePointers(), samples, tempo, before), before);
}

double TWNDLAudioProcessor::blocktempo (double storedtempo)
{
    double tempo = 0.0;
    if (auto* head = getPlayHead())
        if (const auto position = head->getPosition())
            if (const auto bpm = position->getBpm())
                tempo = *bpm;

    // A tempo that is not a positive number is as good as none.
    if (! (std::isfinite (tempo) && tempo > 0.0))
        return storedtempo;
    if (tempo != storedtempo)
        readouts.hostbpm.exchange ((float) tempo);
    return tempo;
}

void TWNDLAudioProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    // At a rate the engine cannot run at (a host that passes a non-number, zero or an absurd rate), it stays
    // unprepared and the blocks pass the input through untouched.
    if (! supportsrate (sampleRate))
    {
        engineready = false;
        samplerate = 0;
        return;
    }

    // A fresh instance at a high rate starts without oversampling, unless someone chose it; one that has run or
    // loaded a state keeps it.
    if (sampleRate > 60000.0 && ! started && ! model.oversamplingchosen())
    {
        model.switches.oversamplingon = false;
        model.setnormalized (oversamplingindex, 0.0f);
    }

    blocksize = samplesPerBlock;
    samplerate = (int) sampleRate;
    // The host has settled the layout by now, so the engine is built here, off the audio thread: the six-second
    // line and the pitch shifter's warm-up would otherwise stall the first block. A block with another channel
    // count still rebuilds it where it arrives.
    channelcount = std::max (getTotalNumInputChannels(), getTotalNumOutputChannels());
    reseteverything();
}

void TWNDLAudioProcessor::reseteverything()
{
    // Changes still pending stay so: the next block takes them, landing on them as the first block does.
    const bool ready = channelcount >= 1 && blocksize >= 1 && supportsrate (samplerate)
                       && engine.prepare (samplerate, channelcount, blocksize, model.switches.oversamplingon);
    if (ready)
        readouts.glidedtime = 0.0f;
    engineready = ready;
}

void TWNDLAudioProcessor::reset()
{
    if (! engineready)
        return;
    model.take (engine, true);
    engine.landramps (model.switches.holdtarget.load());
    engine.clear();
    readouts.glidedtime = 0.0f;
}
