#pragma once

#include "engine/delayengine.h"
#include "model/parametermodel.h"
#include "state/statewriter.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

// A parameter model with a delay engine behind it and, in front, a stand-in for the host's parameter objects: a
// value the model publishes is held and announced straight back, as the processor's parameters do. Values go in
// by id in real units, the way a host or the editor sets them.
struct modelrig : parametermodel::host
{
    modelrig (int rate = 44100, int block = 512, int channels = 2) : channels (channels), block (block)
    {
        for (int i = 0; i < presetvaluecount; ++i)
            engine.settarget (i, model.value (i), true);
        engine.sethold (model.switches.holdtarget.load(), true);
        engine.prepare (rate, channels, block, model.switches.oversamplingon);
    }

    // Sets a parameter by id, where an id turns into an index.
    void set (const char* id, float real) { model.set (hostparameters::indexof (id), real); }

    // Runs a block of silence, taking the model's changes first as the processor's block does.
    void silence (int samples)
    {
        model.take (engine, engine.fresh());
        juce::AudioBuffer<float> buffer (channels, samples);
        buffer.clear();
        meter = engine.process (buffer.getArrayOfWritePointers(), samples, 120.0, meter).level;
    }

    juce::MemoryBlock save() const
    {
        juce::MemoryBlock block;
        juce::MemoryOutputStream (block, false).writeString (statewriter::text (model.snapshot()));
        return block;
    }

    std::array<float, presetvaluecount> values (int program = 0) const { return model.program (program).values; }

    float publish (int index, float normalized) override
    {
        // A stepped row or a switch holds whole steps only.
        float real = normalized;
        if (index < presetvaluecount)
        {
            const auto& r = parameterrows[(size_t) index];
            real = r.denormalize (normalized);
            if (r.valuekind != continuous)
                real = std::round (real);
            normalized = r.normalize (real);
        }
        else
            real = normalized = normalized > 0.5f ? 1.0f : 0.0f;
        ++published;
        model.set (index, real);
        return normalized;
    }
    void beginstep (const juce::String& name) override { steps.add (name); }
    void glidestarted() override { gliding = true; }
    void glidestopped() override { gliding = false; }
    void log (const juce::String& line) override { logged.add (line); }
    bool running() const override { return true; }

    static std::array<float, hostparameters::count> defaults()
    {
        std::array<float, hostparameters::count> values {};
        for (size_t i = 0; i < values.size(); ++i)
            values[i] = hostparameters::list[i].defaultvalue;
        return values;
    }

    const int channels, block;
    int published = 0;
    bool gliding = false;
    juce::StringArray steps, logged;
    parametermodel model { *this, defaults() };
    delayengine engine;
    delayengine::levelmeter meter;
};
