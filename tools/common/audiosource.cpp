/*
 * Hands out samples held in memory from front to back, moving a position on by each block
 * delivered.
 */
#include "audiosource.h"

buffersource::buffersource (juce::AudioBuffer<float> s, double rate) : samples (std::move (s)), samplerate (rate)
{
}

bool buffersource::read (juce::AudioBuffer<float>& block, int count)
{
    // With 100 frames left, a request for 128 fails and moves nothing.
    if (count > samples.getNumSamples() - position)
        return false;
    for (int ch = 0; ch < samples.getNumChannels(); ++ch)
        block.copyFrom (ch, 0, samples, ch, position, count);
    position += count;
    return true;
}
