// The libraries the engine builds on, measured alone, so the share of our own code in the full chain is visible.
#include "library_parts.h"
#include "engine/oversampler.h"
#include "rtf.h"

namespace
{
using parts::block;

void oversampler_up_and_down (benchmark::State& state)
{
    parts::juceoversampling part ((int) state.range (0));
    for (auto _ : state)
        part.run();
    reportrealtimefactor (state, block / (double) state.range (1));
}

// The engine's own 2x oversampler (the same filters, two channels per instruction), up and down.
void own_oversampler_up_and_down (benchmark::State& state)
{
    const int channels = (int) state.range (0);
    halfbandoversampler os;
    os.prepare (channels, block);
    juce::AudioBuffer<float> buffer (channels, block);
    parts::fill (buffer);
    for (auto _ : state)
    {
        os.up (buffer.getArrayOfReadPointers(), block);
        benchmark::DoNotOptimize (os.work()[0]);
        os.down (buffer.getArrayOfWritePointers(), block);
    }
    reportrealtimefactor (state, block / (double) state.range (1));
}

void soundtouch_shift (benchmark::State& state)
{
    parts::soundtouchshift part ((int) state.range (0), (int) state.range (1));
    for (auto _ : state)
        part.run();
    reportrealtimefactor (state, block / (double) state.range (1));
}

void interpolated_delay_loop (benchmark::State& state)
{
    parts::delayloop part ((int) state.range (0), (int) state.range (1));
    for (auto _ : state)
        part.run();
    reportrealtimefactor (state, block / (double) state.range (1));
}
} // namespace

BENCHMARK (oversampler_up_and_down)->Args ({ 2, 48000 })->Args ({ 2, 96000 });
BENCHMARK (own_oversampler_up_and_down)->Args ({ 2, 48000 })->Args ({ 2, 96000 });
BENCHMARK (soundtouch_shift)->Args ({ 2, 48000 })->Args ({ 2, 96000 });
BENCHMARK (interpolated_delay_loop)->Args ({ 2, 48000 })->Args ({ 2, 96000 });

BENCHMARK_MAIN();
