#pragma once

// The libraries the engine builds on, each as one 512-sample host block's worth of the work the full chain gives
// it, so that a benchmark can run them alone or beside the engine.
#include "engine/delayline.h"

#include <benchmark/benchmark.h>

#include <juce_dsp/juce_dsp.h>
#include <soundtouch/SoundTouch.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace parts
{
constexpr int block = 512;

inline void fill (juce::AudioBuffer<float>& b)
{
    for (int c = 0; c < b.getNumChannels(); ++c)
        for (int i = 0; i < b.getNumSamples(); ++i)
            b.setSample (c, i, 0.5f * std::sin (0.01f * (float) (i + 7 * c)));
}

// JUCE's 2x oversampler, up and down, as the feedback chain used it before it had its own.
struct juceoversampling
{
    juce::dsp::Oversampling<float> os;
    juce::AudioBuffer<float> buffer;

    explicit juceoversampling (int channels)
        : os ((size_t) channels, 1, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, false),
          buffer (channels, block)
    {
        os.initProcessing (block);
        os.setUsingIntegerLatency (true);
        fill (buffer);
    }

    void run()
    {
        juce::dsp::AudioBlock<float> b (buffer);
        auto up = os.processSamplesUp (b);
        benchmark::DoNotOptimize (up.getChannelPointer (0));
        os.processSamplesDown (b);
    }
};

// The library's own pitch shift at +7 semitones at the rate the loop feeds its shifter: twice the host rate with
// oversampling, up to 96 kHz. (The loop takes only the library's time-stretch and reads the result back at the
// new pitch itself; this is what the library would cost doing all of it.)
struct soundtouchshift
{
    soundtouch::SoundTouch st;
    int frames;
    std::vector<float> interleaved, source;

    soundtouchshift (int channels, int hostrate)
    {
        const int factor = hostrate > 96000 ? 1 : 2;
        st.setSampleRate ((unsigned) (hostrate * factor));
        st.setChannels ((unsigned) channels);
        st.setPitchSemiTones (7.0);
        frames = block * factor;
        interleaved.resize ((size_t) (frames * channels));
        source.resize (interleaved.size());
        for (size_t i = 0; i < source.size(); ++i)
            source[i] = 0.5f * std::sin (0.01f * (float) i);
    }

    void run()
    {
        std::copy (source.begin(), source.end(), interleaved.begin());
        st.putSamples (interleaved.data(), (unsigned) frames);
        benchmark::DoNotOptimize (st.receiveSamples (interleaved.data(), (unsigned) frames));
    }
};

// A bare interpolated delay loop over a six-second line: one read and one write per channel and sample, through
// the engine's own delay line, for a block at `rate`.
struct delayloop
{
    int channels;
    delayline line;
    double distance;

    delayloop (int channelcount, int rate) : channels (channelcount), distance (0.6321 * rate)
    {
        line.resize (channels, delayline::lengthfor (rate, block));
    }

    void run()
    {
        for (int k = 0; k < block; ++k)
        {
            for (int ch = 0; ch < channels; ++ch)
            {
                const float v = line.read (ch, (float) ((double) line.writeposition - distance + line.length));
                line.write (ch, 0.5f * v + 0.1f);
            }
            line.advance();
        }
        benchmark::ClobberMemory();
    }
};
} // namespace parts
