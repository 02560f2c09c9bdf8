#include "processor/processor.h"

void TWNDLAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    const int channels = buffer.getNumChannels();
    const int samples = buffer.getNumSamples();
    if (channels == 0 || samples == 0)
        return;

    takeparameterchanges();

    if (channels != channelcount)
    {
        channelcount = channels;
        reseteverything();
    }

    started = true;

    for (int ch = getTotalNumInputChannels(); ch < channels; ++ch)
        buffer.clear (ch, 0, samples);
}
