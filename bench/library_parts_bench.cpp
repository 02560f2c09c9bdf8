// The libraries the engine builds on, measured alone, so the share of our own code in the full chain is visible.
#include "processor/delayline.h"
#include "processor/oversampler.h"
#include "rtf.h"

#include <juce_dsp/juce_dsp.h>
#include <soundtouch/SoundTouch.h>

#include <cmath>
#include <vector>

namespace
{
constexpr int block = 512;

void fill (juce::AudioBuffer<float>& b)
{
    for (int c = 0; c < b.getNumChannels(); ++c)
        for (int i = 0; i < b.getNumSamples(); ++i)
            b.setSample (c, i, 0.5f * std::sin (0.01f * (float) (i + 7 * c)));
}

// JUCE's 2x oversampler, up and down, as the feedback chain used it before it had its own.
void oversampler_up_and_down (benchmark::State& state)
{
    const int channels = (int) state.range (0);
    const double rate = (double) state.range (1);
    juce::dsp::Oversampling<float> os ((size_t) channels, 1,
                                       juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, false);
    os.initProcessing (block);
    os.setUsingIntegerLatency (true);
    juce::AudioBuffer<float> buffer (channels, block);
    fill (buffer);
    for (auto _ : state)
    {
        juce::dsp::AudioBlock<float> b (buffer);
        auto up = os.processSamplesUp (b);
        benchmark::DoNotOptimize (up.getChannelPointer (0));
        os.processSamplesDown (b);
    }
    reportrealtimefactor (state, block / rate);
}

// The engine's own 2x oversampler (the same filters, two channels per instruction), up and down.
void own_oversampler_up_and_down (benchmark::State& state)
{
    const int channels = (int) state.range (0);
    const double rate = (double) state.range (1);
    halfbandoversampler os;
    os.prepare (channels, block);
    juce::AudioBuffer<float> buffer (channels, block);
    fill (buffer);
    for (auto _ : state)
    {
        os.up (buffer.getArrayOfReadPointers(), block);
        benchmark::DoNotOptimize (os.work()[0]);
        os.down (buffer.getArrayOfWritePointers(), block);
    }
    reportrealtimefactor (state, block / rate);
}

// The pitch shifter at the rate the loop feeds it: twice the host rate with oversampling up to 96 kHz.
void soundtouch_shift (benchmark::State& state)
{
    const int channels = (int) state.range (0);
    const int hostrate = (int) state.range (1);
    const int factor = hostrate > 96000 ? 1 : 2;
    soundtouch::SoundTouch st;
    st.setSampleRate ((unsigned) (hostrate * factor));
    st.setChannels ((unsigned) channels);
    st.setPitchSemiTones (7.0);
    const int frames = block * factor;
    std::vector<float> interleaved ((size_t) (frames * channels));
    std::vector<float> source (interleaved.size());
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = 0.5f * std::sin (0.01f * (float) i);
    for (auto _ : state)
    {
        std::copy (source.begin(), source.end(), interleaved.begin());
        st.putSamples (interleaved.data(), (unsigned) frames);
        benchmark::DoNotOptimize (st.receiveSamples (interleaved.data(), (unsigned) frames));
    }
    reportrealtimefactor (state, block / (double) hostrate);
}

// A bare interpolated delay loop over a six-second line: one read and one write per channel and sample, through
// the engine's own delay line.
void interpolated_delay_loop (benchmark::State& state)
{
    const int channels = (int) state.range (0);
    const int rate = (int) state.range (1);
    delayline line;
    line.resize (channels, delayline::lengthfor (rate, block));
    const double distance = 0.6321 * rate;
    for (auto _ : state)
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
    reportrealtimefactor (state, block / (double) rate);
}
} // namespace

BENCHMARK (oversampler_up_and_down)->Args ({ 2, 48000 })->Args ({ 2, 96000 });
BENCHMARK (own_oversampler_up_and_down)->Args ({ 2, 48000 })->Args ({ 2, 96000 });
BENCHMARK (soundtouch_shift)->Args ({ 2, 48000 })->Args ({ 2, 96000 });
BENCHMARK (interpolated_delay_loop)->Args ({ 2, 48000 })->Args ({ 2, 96000 });

BENCHMARK_MAIN();
