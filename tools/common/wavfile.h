#pragma once

#include "audiosource.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>
#include <optional>

// A WAV read a block at a time. Its length is what the file holds: a header can claim more (a recording cut off
// before its header was finished says 0xFFFFFFFF bytes), and the frames it does not hold are not made up.
class wavreader : public audiosource
{
public:
    // Opens a WAV of any rate and 1 to 16 channels; says why when it cannot.
    static std::unique_ptr<wavreader> open (const juce::File& file, juce::String& error);

    int channels() const override { return (int) reader->numChannels; }
    double rate() const override { return reader->sampleRate; }
    juce::int64 frames() const override { return held; }
    bool read (juce::AudioBuffer<float>& block, int count) override;

    // The frames the header claims, more than `frames()` when the file was cut short.
    juce::int64 claimedframes() const { return reader->lengthInSamples; }

private:
    explicit wavreader (std::unique_ptr<juce::AudioFormatReader> r, juce::int64 frames);

    std::unique_ptr<juce::AudioFormatReader> reader;
    juce::int64 held;
    juce::int64 position = 0;
};

// A 32-bit float WAV written beside its destination and moved over it only once whole: a render that fails half
// way, a disk that fills up, or an interrupt (SIGINT, SIGTERM) leaves the destination as it was and no part-written
// file behind. The destination is a new path or a regular file (through a link to the file it names); anything
// else is refused.
class wavwriter
{
public:
    static std::unique_ptr<wavwriter> open (const juce::File& file, int channels, double rate, juce::String& error);
    ~wavwriter();

    bool write (const juce::AudioBuffer<float>& block, juce::String& error);

    // Completes the WAV and puts it in the destination's place; false, with the reason, leaves the destination.
    bool finish (juce::String& error);

private:
    explicit wavwriter (const juce::File& file);
    juce::String failed (const juce::String& doing) const;

    juce::File destination;
    juce::TemporaryFile temporary;
    std::unique_ptr<juce::AudioFormatWriter> writer;
    juce::FileOutputStream* stream = nullptr; // owned by `writer`
};

// A whole WAV read into memory, and one written from it: for files known to be small.
struct wavaudio
{
    juce::AudioBuffer<float> samples;
    double rate = 0.0;
};

std::optional<wavaudio> readwav (const juce::File& file, juce::String& error);
bool writewav (const juce::File& file, const juce::AudioBuffer<float>& samples, double rate, juce::String& error);
