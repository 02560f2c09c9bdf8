#pragma once

// The processor as a host runs it: prepared with some knobs set, then fed 512-sample blocks of a steady signal.
#include "processor/processor.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <initializer_list>
#include <memory>

namespace running
{
constexpr int block = 512;

struct setting
{
    const char* id;
    float real;
};

// Pitch +7, oversampling, and chew, lowpass, reverse, modulation and ping-pong at 0.5.
inline const std::initializer_list<setting> fullchain { { "pitch", 7.0f },    { "oversampling", 1.0f },
                                                        { "chew", 0.5f },     { "lowpass", 0.5f },
                                                        { "reverse", 0.5f },  { "modamp", 0.5f },
                                                        { "pingpong", 0.5f }, { "pingpostfeedback", 0.0f } };

// A prepared processor, as a host has it before its first block.
inline std::unique_ptr<TWNDLAudioProcessor> prepared (double rate, int channels, std::initializer_list<setting> settings)
{
    auto processor = std::make_unique<TWNDLAudioProcessor>();
    for (const auto& s : settings)
    {
        auto* p = processor->paramtree.getParameter (s.id);
        p->setValueNotifyingHost (p->convertTo0to1 (s.real));
    }
    processor->setPlayConfigDetails (channels, channels, rate, block);
    processor->prepareToPlay (rate, block);
    return processor;
}

// A steady signal: a sine with a little noise, different on every channel.
inline juce::AudioBuffer<float> signal (int channels, int samples)
{
    juce::AudioBuffer<float> source (channels, samples);
    juce::Random noise (1);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < samples; ++i)
            source.setSample (ch, i, 0.3f * std::sin (0.031f * (float) i + (float) ch) + 0.05f * (noise.nextFloat() - 0.5f));
    return source;
}

// A processor past its first sixteen blocks; `next` runs one more.
struct processor
{
    std::unique_ptr<TWNDLAudioProcessor> engine;
    juce::AudioBuffer<float> source, buffer;
    juce::MidiBuffer midi;
    int position = 0;

    processor (double rate, int channels, std::initializer_list<setting> settings)
        : engine (prepared (rate, channels, settings)), source (signal (channels, block * 64)), buffer (channels, block)
    {
        for (int i = 0; i < 16; ++i)
            next();
    }

    void next()
    {
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            buffer.copyFrom (ch, 0, source, ch, position, block);
        position = (position + block) % source.getNumSamples();
        engine->processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
};
} // namespace running
