// processBlock as a host calls it: 512-sample blocks of a steady signal after preparation, and the first block of a
// new instance.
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

// A prepared processor, as a host has it before its first block.
std::unique_ptr<TWNDLAudioProcessor> prepared (double rate, int channels, std::initializer_list<setting> settings)
{
    auto processor = std::make_unique<TWNDLAudioProcessor>();
    for (const auto& s : settings)
    {
        auto* p = processor->paramtree.getParameter (s.id);
        p->setValueNotifyingHost (p->convertTo0to1 (s.real));
    }
    processor->setPlayConfigDetails (channels, channels, rate, block);
    processor->prepareToPlay (rate, block);
    return processor;
}

// A steady signal: a sine with a little noise, different on every channel.
juce::AudioBuffer<float> signal (int channels, int samples)
{
    juce::AudioBuffer<float> source (channels, samples);
    juce::Random noise (1);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < samples; ++i)
            source.setSample (ch, i, 0.3f * std::sin (0.031f * (float) i + (float) ch) + 0.05f * (noise.nextFloat() - 0.5f));
    return source;
}

void runprocessor (benchmark::State& state, double rate, int channels, std::initializer_list<setting> settings)
{
    juce::ScopedJuceInitialiser_GUI juce;
    auto processor = prepared (rate, channels, settings);
    const auto source = signal (channels, block * 64);
    juce::AudioBuffer<float> buffer (channels, block);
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

// One block of a new instance, timed alone: the first block after preparation, or a block whose channel count
// differs from the prepared layout, which rebuilds the engine where it arrives (the six-second line, the pitch
// shifter's warm-up, the oversampler). Making and preparing the instance is not timed: a host does that off the
// audio thread.
void runfirstblock (benchmark::State& state, int preparedchannels, int blockchannels)
{
    juce::ScopedJuceInitialiser_GUI juce;
    const auto source = signal (blockchannels, block);
    juce::MidiBuffer midi;
    for (auto _ : state)
    {
        state.PauseTiming();
        auto processor = prepared (48000, preparedchannels, {});
        juce::AudioBuffer<float> buffer (source);
        state.ResumeTiming();
        processor->processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        state.PauseTiming();
        processor.reset();
        state.ResumeTiming();
    }
    reportrealtimefactor (state, block / 48000.0);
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
void stereo_first_block (benchmark::State& s) { runfirstblock (s, 2, 2); }
void stereo_block_of_another_layout (benchmark::State& s) { runfirstblock (s, 1, 2); }
} // namespace

BENCHMARK (stereo_default);
BENCHMARK (stereo_oversampling_off);
BENCHMARK (stereo_full_chain);
BENCHMARK (stereo_full_chain_96k);
BENCHMARK (mono_default);
BENCHMARK (surround51_default);
// Each iteration makes and prepares an instance (untimed, tens of milliseconds): a fixed count keeps the run short.
BENCHMARK (stereo_first_block)->Iterations (40);
BENCHMARK (stereo_block_of_another_layout)->Iterations (40);
