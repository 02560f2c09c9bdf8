// processBlock as a host calls it: 512-sample blocks of a steady signal, after the first block has prepared the
// engine.
#include "processor/processor.h"
#include "rtf.h"

#include <cmath>
#include <memory>

namespace
{
constexpr int block = 512;

struct setting
{
    const char* id;
    float real;
};

void runprocessor (benchmark::State& state, double rate, int channels, std::initializer_list<setting> settings)
{
    juce::ScopedJuceInitialiser_GUI juce;
    auto processor = std::make_unique<TWNDLAudioProcessor>();
    for (const auto& s : settings)
    {
        auto* p = processor->paramtree.getParameter (s.id);
        p->setValueNotifyingHost (p->convertTo0to1 (s.real));
    }
    processor->setPlayConfigDetails (channels, channels, rate, block);
    processor->prepareToPlay (rate, block);

    juce::AudioBuffer<float> source (channels, block * 64), buffer (channels, block);
    juce::Random noise (1);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < source.getNumSamples(); ++i)
            source.setSample (ch, i, 0.3f * std::sin (0.031f * (float) i + (float) ch) + 0.05f * (noise.nextFloat() - 0.5f));
    juce::MidiBuffer midi;
    int position = 0;
    const auto next = [&] {
        for (int ch = 0; ch < channels; ++ch)
            buffer.copyFrom (ch, 0, source, ch, position, block);
        position = (position + block) % source.getNumSamples();
        processor->processBlock (buffer, midi);
    };
    for (int i = 0; i < 16; ++i)
        next();

    for (auto _ : state)
    {
        next();
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    reportrealtimefactor (state, block / rate);
}

const std::initializer_list<setting> fullchain { { "pitch", 7.0f },  { "oversampling", 1.0f }, { "chew", 0.5f },
                                                 { "lowpass", 0.5f }, { "reverse", 0.5f },     { "modamp", 0.5f },
                                                 { "pingpong", 0.5f }, { "pingpostfeedback", 0.0f } };

void stereo_default (benchmark::State& s) { runprocessor (s, 48000, 2, {}); }
void stereo_oversampling_off (benchmark::State& s) { runprocessor (s, 48000, 2, { { "oversampling", 0.0f } }); }
void stereo_full_chain (benchmark::State& s) { runprocessor (s, 48000, 2, fullchain); }
void stereo_full_chain_96k (benchmark::State& s) { runprocessor (s, 96000, 2, fullchain); }
void mono_default (benchmark::State& s) { runprocessor (s, 48000, 1, {}); }
void surround51_default (benchmark::State& s) { runprocessor (s, 48000, 6, {}); }
} // namespace

BENCHMARK (stereo_default);
BENCHMARK (stereo_oversampling_off);
BENCHMARK (stereo_full_chain);
BENCHMARK (stereo_full_chain_96k);
BENCHMARK (mono_default);
BENCHMARK (surround51_default);
