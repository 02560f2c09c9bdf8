#pragma once

#include "engine/delayengine.h"
#include "signals.h"

// The engine alone, fed the way a plug-in shell feeds it: values set in real units, blocks in place.
struct enginefixture
{
    delayengine engine;

    // A row's value at once, ramp and live value alike (as a state load gives it).
    void set (int r, float real)
    {
        engine.live[(size_t) r] = real;
        if (parameterrows[(size_t) r].ramptime > 0.0f)
            engine.ramps.rows[(size_t) r].setCurrentAndTargetValue (real);
    }

    // A row moved while playing: its ramp glides there (a row without a ramp takes the value at once).
    void move (int r, float real)
    {
        if (parameterrows[(size_t) r].ramptime > 0.0f)
            engine.ramps.rows[(size_t) r].setTargetValue (real);
        else
            engine.live[(size_t) r] = real;
    }

    // A plain delay for measuring repeats: no modulation, no lowpass, everything wet.
    void plain (float time, float feedback = 0.0f)
    {
        set (row::time, time);
        set (row::feedback, feedback);
        set (row::modamp, 0.0f);
        set (row::lowpass, 0.0f);
        set (row::wet, 1.0f);
    }

    bool prepare (int rate, int block, int channels, bool oversampling = false)
    {
        return engine.prepare (rate, channels, block, oversampling);
    }

    delayengine::readouts process (juce::AudioBuffer<float>& buffer, double tempo = 120.0)
    {
        return engine.process (buffer.getArrayOfWritePointers(), buffer.getNumSamples(), tempo, {});
    }

    // A whole signal through in blocks of `block` samples.
    juce::AudioBuffer<float> render (const juce::AudioBuffer<float>& input, int block)
    {
        return inblocks (input, block, [this] (juce::AudioBuffer<float>& view) { process (view); });
    }

    juce::AudioBuffer<float> silence (int channels, int samples)
    {
        juce::AudioBuffer<float> buffer (channels, samples);
        buffer.clear();
        process (buffer);
        return buffer;
    }
};
