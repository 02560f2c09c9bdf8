#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

// The delay line: one circular buffer per channel holding the processed feedback signal, written once per sample
// at a position shared by all channels. Six seconds plus one chunk plus 257 samples long, so that the longest read
// never reaches samples of the chunk being produced.
class delayline
{
public:
    juce::AudioBuffer<float> delaybuffer;
    int writeposition = 0;
    int length = 0;

    static int lengthfor (int samplerate, int maxchunk)
    {
        return (int) ((double) samplerate * 6.0 + (double) maxchunk + 257.0);
    }

    // Sizes and silences the line; the write position is kept, wrapped into the new length.
    void resize (int channels, int newlength)
    {
        length = newlength;
        positionlimit = 2.0f * (float) newlength;
        delaybuffer.setSize (channels, newlength, false, false, false);
        delaybuffer.clear();
        writeposition = length > 0 ? writeposition % length : 0;
    }

    // Linear interpolation at a position in samples. Positions are floats on purpose: every reader forms its
    // position the same way, and the repeat times depend on that rounding. Callers keep 0 <= p < 2 * length, which
    // makes the truncations below the floor, the ceiling and the fraction of p, computed without divisions; any
    // other position is wrapped into the line first.
    float read (const float* channeldata, float p) const noexcept
    {
        if (! (p >= 0.0f && p < positionlimit))
            p = wrapped (p);
        int i0 = (int) p;
        const float f = p - (float) i0;
        int i1 = f > 0.0f ? i0 + 1 : i0;
        i0 = wrap (i0);
        i1 = wrap (i1);
        return channeldata[i0] * (1.0f - f) + channeldata[i1] * f;
    }

    float read (int channel, float p) const noexcept { return read (delaybuffer.getReadPointer (channel), p); }

    void write (int channel, float v) noexcept { delaybuffer.getWritePointer (channel)[writeposition] = v; }

    void advance() noexcept
    {
        if (++writeposition >= length)
            writeposition = 0;
    }

private:
    float positionlimit = 0.0f;

    // A position modulo the length (one that is not a number reads the start of the line).
    float wrapped (float p) const noexcept
    {
        if (! std::isfinite (p) || length <= 0)
            return 0.0f;
        // fmod is exact, however far out p lies.
        double r = std::fmod ((double) p, (double) length);
        if (r < 0.0)
            r += length;
        return (float) r;
    }

    int wrap (int i) const noexcept
    {
        while (i >= length)
            i -= length;
        return i;
    }
};
