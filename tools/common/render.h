#pragma once

#include "audiosource.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <utility>
#include <vector>

// Rendering through any audio processor, offline: the part the renderers share.
namespace render
{
// Sets each parameter by its id and the text the host would show; false (with the reason) for an unknown id.
bool setparameters (juce::AudioProcessor& processor, const std::vector<std::pair<juce::String, juce::String>>& texts,
                    juce::String& error);

// How much audio a render made, and the processor time it took (reading and writing not counted).
struct timing
{
    juce::int64 frames = 0;
    double audioseconds = 0.0;
    double cpuseconds = 0.0;

    double realtimefactor() const { return cpuseconds > 0.0 ? audioseconds / cpuseconds : 0.0; }
};

using processing = std::function<void (juce::AudioBuffer<float>& block)>;
using destination = std::function<bool (const juce::AudioBuffer<float>& block, juce::String& error)>;
using progressreport = std::function<void (double done)>;

// Runs the source and then `tail` seconds of silence through `process` in blocks of at most `block` frames, and
// hands each processed block to `sink`, reporting the fraction done now and then. Memory does not grow with the
// length of the source. False, with the reason, when the source cannot be read or the sink fails.
bool stream (audiosource& source, int block, double tail, const processing& process, const destination& sink,
             const progressreport& progress, timing& took, juce::String& error);

// Called before each block with the frame it starts at: where a render moves a control as it plays.
using cue = std::function<void (juce::int64 frame)>;

// The same through a JUCE processor, prepared for the source's channels and rate, with a transport playing from
// the start at `bpm`.
bool run (juce::AudioProcessor& processor, audiosource& source, int block, double tail, const destination& sink,
          const progressreport& progress, timing& took, juce::String& error, double bpm = 120.0, const cue& before = {});

struct result : timing
{
    juce::AudioBuffer<float> output;
};

// A render of a signal in memory into memory, for signals known to be short.
result run (juce::AudioProcessor& processor, const juce::AudioBuffer<float>& input, double rate, int block,
            double tail, const progressreport& progress, double bpm = 120.0, const cue& before = {});
} // namespace render
