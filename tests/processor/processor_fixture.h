#pragma once

#include "processor/processor.h"

#include <memory>

// A processor as a host would have it, with helpers that speak in real parameter units.
struct processorfixture
{
    std::unique_ptr<TWNDLAudioProcessor> processor = std::make_unique<TWNDLAudioProcessor>();

    juce::RangedAudioParameter& parameter (const juce::String& id) const
    {
        auto* p = processor->paramtree.getParameter (id);
        if (p == nullptr)
            throw std::runtime_error ("no parameter " + id.toStdString());
        return *p;
    }

    // Sets a parameter by its real value, the way the host or the editor does.
    void set (const juce::String& id, float real) const
    {
        auto& p = parameter (id);
        p.setValueNotifyingHost (p.convertTo0to1 (real));
    }

    float real (const juce::String& id) const
    {
        auto& p = parameter (id);
        return p.convertFrom0to1 (p.getValue());
    }

    // Prepares the engine the way a host does: prepareToPlay, then a first block that tells the channel count.
    void prepare (double rate, int block, int channels)
    {
        processor->setPlayConfigDetails (channels, channels, rate, block);
        processor->prepareToPlay (rate, block);
        process (channels, block);
    }

    juce::AudioBuffer<float> process (int channels, int samples)
    {
        juce::AudioBuffer<float> buffer (channels, samples);
        buffer.clear();
        juce::MidiBuffer midi;
        processor->processBlock (buffer, midi);
        return buffer;
    }
};
