#include "wavfile.h"

std::optional<wavaudio> readwav (const juce::File& file, juce::String& error)
{
    juce::WavAudioFormat format;
    auto stream = file.createInputStream();
    if (stream == nullptr)
    {
        error = "cannot open " + file.getFullPathName();
        return std::nullopt;
    }
    std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (stream.release(), true));
    if (reader == nullptr)
    {
        error = file.getFullPathName() + " is not a WAV file this can read";
        return std::nullopt;
    }
    if (reader->numChannels < 1 || reader->numChannels > 16)
    {
        error = "a WAV of 1 to 16 channels is needed; " + file.getFileName() + " has " + juce::String (reader->numChannels);
        return std::nullopt;
    }
    if (reader->lengthInSamples > (juce::int64) std::numeric_limits<int>::max() / 2 || reader->sampleRate < 1000.0)
    {
        error = file.getFileName() + " is too long, or its sample rate is not usable";
        return std::nullopt;
    }
    wavaudio audio;
    audio.rate = reader->sampleRate;
    audio.samples.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
    if (! reader->read (&audio.samples, 0, (int) reader->lengthInSamples, 0, true, true))
    {
        error = "cannot read the samples of " + file.getFullPathName();
        return std::nullopt;
    }
    return audio;
}

bool writewav (const juce::File& file, const juce::AudioBuffer<float>& samples, double rate, juce::String& error)
{
    file.deleteFile();
    auto stream = file.createOutputStream();
    if (stream == nullptr)
    {
        error = "cannot write " + file.getFullPathName();
        return false;
    }
    juce::WavAudioFormat format;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format.createWriterFor (stream.get(), rate, (unsigned) samples.getNumChannels(), 32, {}, 0));
    if (writer == nullptr)
    {
        error = "cannot write a WAV of " + juce::String (samples.getNumChannels()) + " channels at " + juce::String (rate) + " Hz";
        return false;
    }
    stream.release(); // the writer owns it now
    if (! writer->writeFromAudioSampleBuffer (samples, 0, samples.getNumSamples()))
    {
        error = "writing " + file.getFullPathName() + " failed";
        return false;
    }
    return true;
}
