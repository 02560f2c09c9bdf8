#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <optional>

struct wavaudio
{
    juce::AudioBuffer<float> samples;
    double rate = 0.0;
};

// Reads a WAV of any rate and 1 to 16 channels; says why when it cannot.
std::optional<wavaudio> readwav (const juce::File& file, juce::String& error);

// Writes 32-bit float samples, replacing the file.
bool writewav (const juce::File& file, const juce::AudioBuffer<float>& samples, double rate, juce::String& error);
