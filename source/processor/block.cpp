#include "processor/processor.h"

#include <cmath>

// The audio callback: the changes posted since the last block, the layout, the host's tempo, then the engine over
// the whole block, and its read-outs published for the editor and the host.

void TWNDLAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    const int channels = buffer.getNumChannels();
    const int samples = buffer.getNumSamples();
    if (channels == 0 || samples == 0)
        return;

    // Values that arrive before the engine's first sample (automation at the start of playback, a state the host
    // restores after activating) are where the sound starts, not a move to glide through.
    takeparameterchanges (engine.fresh());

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

    const double tempo = engine.live[row::sync] > 0.0f ? blocktempo (hostbpm.load()) : 0.0;
    const auto before = level.load();
    const auto out = engine.process (buffer.getArrayOfWritePointers(), samples, tempo, before);

    // Only the editor changes the level between blocks, emptying it: then this block's own part starts it again.
    if (auto expected = before; ! level.compare_exchange_strong (expected, out.level))
        level.store ({ out.level.sum - before.sum, out.level.count - before.count });
    modoffset.exchange (out.modoffset);
    moddepth.exchange (out.moddepth);
    if (out.glidedtime != glidedtime.load (std::memory_order_relaxed))
        glidedtime.store (out.glidedtime, std::memory_order_relaxed);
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
        hostbpm.exchange ((float) tempo);
    return tempo;
}
