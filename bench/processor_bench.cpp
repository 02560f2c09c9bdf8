// processBlock as a host calls it: 512-sample blocks of a steady signal after preparation, and the first block of a
// new instance.
#include "rtf.h"
#include "running_processor.h"

#include <cmath>
#include <memory>

namespace
{
using running::block;

void runprocessor (benchmark::State& state, double rate, int channels, std::initializer_list<running::setting> settings)
{
    juce::ScopedJuceInitialiser_GUI juce;
    running::processor processor (rate, channels, settings);
    for (auto _ : state)
        processor.next();
    reportrealtimefactor (state, block / rate);
}

// One block of a new instance, timed alone: the first block after preparation, or a block whose channel count
// differs from the prepared layout, which rebuilds the engine where it arrives (the six-second line, the pitch
// shifter's warm-up, the oversampler). Making and preparing the instance is not timed: a host does that off the
// audio thread.
void runfirstblock (benchmark::State& state, int preparedchannels, int blockchannels)
{
    juce::ScopedJuceInitialiser_GUI juce;
    const auto source = running::signal (blockchannels, block);
    juce::MidiBuffer midi;
    for (auto _ : state)
    {
        state.PauseTiming();
        auto processor = running::prepared (48000, preparedchannels, {});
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

void stereo_default (benchmark::State& s) { runprocessor (s, 48000, 2, {}); }
void stereo_oversampling_off (benchmark::State& s) { runprocessor (s, 48000, 2, { { "oversampling", 0.0f } }); }
void stereo_full_chain (benchmark::State& s) { runprocessor (s, 48000, 2, running::fullchain); }
void stereo_full_chain_96k (benchmark::State& s) { runprocessor (s, 96000, 2, running::fullchain); }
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
