#pragma once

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

struct result
{
    juce::AudioBuffer<float> output;
    double audioseconds = 0.0;
    double cpuseconds = 0.0;

    double realtimefactor() const { return cpuseconds > 0.0 ? audioseconds / cpuseconds : 0.0; }
};

// Prepares the processor for the input's channels, runs the input and `tail` seconds of silence through it in
// blocks, and reports the fraction done now and then.
result run (juce::AudioProcessor& processor, const juce::AudioBuffer<float>& input, double rate, int block,
            double tail, const std::function<void (double)>& progress);
} // namespace render
