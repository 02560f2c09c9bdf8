#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// The audio a render runs through the plug-in, handed over a block at a time so that nothing holds a whole file.
class audiosource
{
public:
    virtual ~audiosource() = default;

    virtual int channels() const = 0;
    virtual double rate() const = 0;
    virtual juce::int64 frames() const = 0;

    // The next `count` frames into the start of `block` (which has room for them); false when they cannot be read.
    virtual bool read (juce::AudioBuffer<float>& block, int count) = 0;
};

// A source over samples already in memory (the demo phrase, a test's signal).
class buffersource : public audiosource
{
public:
    buffersource (juce::AudioBuffer<float> samples, double rate);

    int channels() const override { return samples.getNumChannels(); }
    double rate() const override { return samplerate; }
    juce::int64 frames() const override { return samples.getNumSamples(); }
    bool read (juce::AudioBuffer<float>& block, int count) override;

private:
    juce::AudioBuffer<float> samples;
    double samplerate;
    int position = 0;
};
