#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>
#include <vector>

// Test signals and a simple look at them, for the engine's tests and the processor's alike.

// A copy of `input` run through `process` in blocks of `block` samples (the last may be shorter), in place.
template <typename function>
juce::AudioBuffer<float> inblocks (const juce::AudioBuffer<float>& input, int block, function&& process)
{
    juce::AudioBuffer<float> output (input);
    for (int start = 0; start < output.getNumSamples(); start += block)
    {
        const int n = std::min (block, output.getNumSamples() - start);
        juce::AudioBuffer<float> view (output.getArrayOfWritePointers(), output.getNumChannels(), start, n);
        process (view);
    }
    return output;
}

// A unit impulse on every channel at sample `at`.
inline juce::AudioBuffer<float> impulse (int channels, int samples, int at = 0, float height = 1.0f)
{
    juce::AudioBuffer<float> b (channels, samples);
    b.clear();
    for (int ch = 0; ch < channels; ++ch)
        b.setSample (ch, at, height);
    return b;
}

// Uniform white noise between -amplitude and amplitude on every channel, the same for the same seed.
inline juce::AudioBuffer<float> noise (int channels, int samples, int seed, float amplitude = 1.0f)
{
    juce::AudioBuffer<float> b (channels, samples);
    juce::Random random (seed);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < samples; ++i)
            b.setSample (ch, i, amplitude * (random.nextFloat() * 2.0f - 1.0f));
    return b;
}

// Indices of the samples of one channel whose magnitude exceeds `threshold`, in order.
inline std::vector<int> peaks (const juce::AudioBuffer<float>& b, int channel, float threshold)
{
    std::vector<int> at;
    for (int i = 0; i < b.getNumSamples(); ++i)
        if (std::abs (b.getSample (channel, i)) > threshold)
            at.push_back (i);
    return at;
}

// A burst of a sine under a squared-sine window, `length` samples long, at the start of a silent buffer.
inline juce::AudioBuffer<float> toneburst (int channels, int samples, double hz, int rate, int length, float level)
{
    juce::AudioBuffer<float> b (channels, samples);
    b.clear();
    for (int i = 0; i < length; ++i)
    {
        const double window = std::sin (juce::MathConstants<double>::pi * i / length);
        for (int ch = 0; ch < channels; ++ch)
            b.setSample (ch, i, (float) (level * window * window * std::sin (juce::MathConstants<double>::twoPi * hz * i / rate)));
    }
    return b;
}

// The root mean square of one channel over `length` samples from `from`.
inline double rms (const juce::AudioBuffer<float>& b, int channel, int from, int length)
{
    double s = 0.0;
    for (int i = from; i < from + length; ++i)
        s += (double) b.getSample (channel, i) * b.getSample (channel, i);
    return std::sqrt (s / length);
}
