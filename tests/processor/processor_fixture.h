#pragma once

#include "processor/processor.h"
#include "../engine/signals.h"

#include <memory>
#include <optional>
#include <stdexcept>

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

    // A plain delay for measuring repeats: no modulation, no lowpass, no oversampling, everything wet.
    void plain (float time, float feedback = 0.0f) const
    {
        set ("time", time);
        set ("feedback", feedback);
        set ("modamp", 0.0f);
        set ("lowpass", 0.0f);
        set ("oversampling", 0.0f);
        set ("wet", 1.0f);
    }

    // Prepares the engine the way a host does: prepareToPlay, then a first block that tells the channel count.
    void prepare (double rate, int block, int channels)
    {
        processor->setPlayConfigDetails (channels, channels, rate, block);
        processor->prepareToPlay (rate, block);
    }

    void process (juce::AudioBuffer<float>& buffer) const
    {
        juce::MidiBuffer midi;
        processor->processBlock (buffer, midi);
    }

    juce::AudioBuffer<float> silence (int channels, int samples) const
    {
        juce::AudioBuffer<float> buffer (channels, samples);
        buffer.clear();
        process (buffer);
        return buffer;
    }

    // Runs a whole signal through in blocks of `block` samples and returns the output.
    juce::AudioBuffer<float> render (const juce::AudioBuffer<float>& input, int block) const
    {
        return inblocks (input, block, [this] (juce::AudioBuffer<float>& view) { process (view); });
    }
};

// A host play head that reports a fixed tempo.
struct fixedtempo : juce::AudioPlayHead
{
    explicit fixedtempo (std::optional<double> tempo) : bpm (tempo) {}

    juce::Optional<PositionInfo> getPosition() const override
    {
        ++asked;
        PositionInfo info;
        if (bpm)
            info.setBpm (*bpm);
        return info;
    }

    std::optional<double> bpm;
    mutable int asked = 0;
};

// The newest line of a processor's diagnostic log.
inline juce::String lastlog (TWNDLAudioProcessor& p)
{
    const juce::ScopedLock lock (p.debugmutex);
    return juce::StringArray::fromLines (p.debugtext)[19];
}
