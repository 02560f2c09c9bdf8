#pragma once

#include "wavfile.h"

#include <algorithm>

// A WAV holding `frames` stereo frames of a ramp (frame i is (i + 1) / frames on the left, its negative on the
// right), whose data chunk claims `claimedbytes`: a recording cut off before its header was finished claims
// 0xFFFFFFFF. Nothing when it cannot be written.
inline std::optional<juce::File> writeshortwav (const juce::File& file, int frames, juce::uint32 claimedbytes)
{
    juce::AudioBuffer<float> ramp (2, frames);
    for (int i = 0; i < frames; ++i)
    {
        ramp.setSample (0, i, (float) (i + 1) / (float) frames);
        ramp.setSample (1, i, -(float) (i + 1) / (float) frames);
    }
    juce::String error;
    juce::MemoryBlock bytes;
    if (! writewav (file, ramp, 48000.0, error) || ! file.loadFileAsData (bytes))
        return std::nullopt;
    auto* begin = static_cast<char*> (bytes.getData());
    const char tag[] = "data";
    auto* at = std::search (begin, begin + bytes.getSize(), tag, tag + 4);
    if (at + 8 > begin + bytes.getSize())
        return std::nullopt;
    for (int b = 0; b < 4; ++b)
        at[4 + b] = (char) ((claimedbytes >> (8 * b)) & 0xff);
    if (! file.replaceWithData (bytes.getData(), bytes.getSize()))
        return std::nullopt;
    return file;
}
