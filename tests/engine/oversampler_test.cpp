// The loop's own 2x oversampler against JUCE's maximum-quality polyphase IIR oversampler with whole-sample latency,
// which it replaces: the same latency, and up, work buffer and down the same to float rounding, for every channel
// count the engine takes, on noise, a sweep and impulses, in chunks of changing length.
#include "engine/oversampler.h"

#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace
{
using source = std::function<float (int channel, int i)>;

struct signalcase
{
    const char* name;
    source value;
};

const signalcase signals[] {
    { "noise",
      [] (int ch, int i) {
          // A hash per sample: white, full scale, different on every channel.
          auto h = (uint32_t) (i * 2654435761u) ^ (uint32_t) (ch * 40503u + 1u);
          h ^= h >> 13;
          h *= 0x5bd1e995u;
          h ^= h >> 15;
          return (float) h / 2147483648.0f - 1.0f;
      } },
    { "sweep",
      [] (int ch, int i) {
          const double t = i / 48000.0;
          return (float) (0.9 * std::sin (2.0 * juce::MathConstants<double>::pi * (20.0 * t + 4000.0 * t * t) + ch));
      } },
    { "impulses", [] (int ch, int i) { return (i + 37 * ch) % 1500 == 0 ? 1.0f : 0.0f; } },
};

// Runs both oversamplers over `total` samples in chunks of varying length (at most `maxchunk`), doubling the
// work buffer in place between up and down as the engine's stages would change it, and returns the largest
// difference of the work buffers and of the outputs.
std::pair<float, float> compare (int channels, const source& value, int total, int maxchunk)
{
    juce::dsp::Oversampling<float> reference ((size_t) channels, 1,
                                              juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, false);
    reference.initProcessing ((size_t) maxchunk);
    reference.setUsingIntegerLatency (true);
    halfbandoversampler ours;
    ours.prepare (channels, maxchunk);
    EXPECT_EQ ((float) ours.latency(), reference.getLatencyInSamples());

    juce::AudioBuffer<float> a (channels, maxchunk), b (channels, maxchunk);
    float workdiff = 0.0f, outdiff = 0.0f;
    for (int start = 0, chunk = 0; start < total; ++chunk)
    {
        const int n = std::min ({ maxchunk, total - start, 1 + (chunk * 97) % maxchunk });
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < n; ++i)
                a.setSample (ch, i, value (ch, start + i));
        b.makeCopyOf (a, true);

        juce::dsp::AudioBlock<float> block (a.getArrayOfWritePointers(), (size_t) channels, (size_t) n);
        auto work = reference.processSamplesUp (block);
        ours.up (b.getArrayOfReadPointers(), n);
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < 2 * n; ++i)
            {
                workdiff = std::max (workdiff, std::abs (work.getSample (ch, i) - ours.work()[ch][i]));
                work.setSample (ch, i, work.getSample (ch, i) * 0.5f);
                ours.work()[ch][i] *= 0.5f;
            }
        reference.processSamplesDown (block);
        ours.down (b.getArrayOfWritePointers(), n);
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < n; ++i)
                outdiff = std::max (outdiff, std::abs (a.getSample (ch, i) - b.getSample (ch, i)));
        start += n;
    }
    return { workdiff, outdiff };
}
} // namespace

TEST (oversampler, matches_juce_to_float_rounding)
{
    for (const auto& s : signals)
        for (int channels = 1; channels <= 16; ++channels)
        {
            SCOPED_TRACE (std::string (s.name) + ", " + std::to_string (channels) + " channels");
            const auto [work, out] = compare (channels, s.value, 24000, 512);
            // JUCE's float cascades round at every stage; ours run in double. A few float steps of a full-scale
            // signal apart, no more.
            EXPECT_LT (work, 1.0e-6f);
            EXPECT_LT (out, 1.0e-6f);
        }
}

TEST (oversampler, reset_forgets_the_past)
{
    halfbandoversampler ours;
    ours.prepare (3, 64);
    juce::AudioBuffer<float> loud (3, 64);
    for (int ch = 0; ch < 3; ++ch)
        for (int i = 0; i < 64; ++i)
            loud.setSample (ch, i, (i % 2) ? 1.0f : -1.0f);
    ours.up (loud.getArrayOfReadPointers(), 64);
    ours.down (loud.getArrayOfWritePointers(), 64);
    ours.reset();

    juce::AudioBuffer<float> quiet (3, 64);
    quiet.clear();
    ours.up (quiet.getArrayOfReadPointers(), 64);
    for (int ch = 0; ch < 3; ++ch)
        for (int i = 0; i < 128; ++i)
            ASSERT_EQ (ours.work()[ch][i], 0.0f);
    ours.down (quiet.getArrayOfWritePointers(), 64);
    EXPECT_EQ (quiet.getMagnitude (0, 64), 0.0f);
}
