// The delay engine alone, without the plug-in shell: blocks of a steady signal (512 samples unless a case says
// otherwise), as the shell hands them on. Beside the processor's own figures, the difference is what the shell
// costs.
#include "engine/delayengine.h"
#include "rtf.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <initializer_list>
#include <utility>

namespace
{
constexpr int usualblock = 512;

using values = std::initializer_list<std::pair<int, float>>;

// Pitch +7, chew, lowpass, reverse, modulation and ping-pong at 0.5, the ping-pong before the loop (oversampling is
// the engine's switch, given with the rate).
const values fullchain { { row::pitch, 7.0f },   { row::chew, 0.5f },     { row::lowpass, 0.5f },
                         { row::reverse, 0.5f }, { row::modamp, 0.5f },   { row::pingpong, 0.5f },
                         { row::pingpostfeedback, 0.0f } };

// Ducking, low cut and bounce all on, half way or more.
const values toolkit { { toolkitstage::duck, 1.0f }, { toolkitstage::lowcut, 0.5f }, { toolkitstage::bounce, 0.5f } };
// The plug-in's default program, as its rows hold it.
const values defaultprogram { { row::time, 0.32f },    { row::modamp, 0.15f }, { row::modfreq, 0.5f },
                              { row::feedback, 0.5f }, { row::lowpass, 0.3f }, { row::wet, 0.4f },
                              { row::pingpostfeedback, 1.0f } };

void runengine (benchmark::State& state, int rate, int channels, bool oversampling, values settings,
                int block = usualblock, values extras = {})
{
    delayengine engine;
    for (const auto& [r, v] : settings)
    {
        engine.live[(size_t) r] = v;
        engine.ramps.rows[(size_t) r].setCurrentAndTargetValue (v);
    }
    if (! engine.prepare (rate, channels, block, oversampling))
    {
        state.SkipWithError ("the engine did not prepare");
        return;
    }
    for (const auto& [control, v] : extras)
        engine.settoolkit (control, v, true);
    // A sine with a little noise, different on every channel, 64 blocks long.
    juce::AudioBuffer<float> source (channels, 64 * block), buffer (channels, block);
    juce::Random noise (1);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < source.getNumSamples(); ++i)
            source.setSample (ch, i, 0.3f * std::sin (0.031f * (float) i + (float) ch) + 0.05f * (noise.nextFloat() - 0.5f));
    int position = 0;
    delayengine::levelmeter meter;
    const auto next = [&] {
        for (int ch = 0; ch < channels; ++ch)
            buffer.copyFrom (ch, 0, source, ch, position, block);
        position = (position + block) % source.getNumSamples();
        // The meter carried on as the shell carries it; with no editor to empty it, it fills and rests.
        meter = engine.process (buffer.getArrayOfWritePointers(), block, 120.0, meter).level;
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    };
    for (int i = 0; i < 16; ++i)
        next();
    for (auto _ : state)
        next();
    benchmark::DoNotOptimize (meter);
    reportrealtimefactor (state, block / (double) rate);
}

void engine_stereo_default (benchmark::State& s) { runengine (s, 48000, 2, true, {}); }
void engine_stereo_oversampling_off (benchmark::State& s) { runengine (s, 48000, 2, false, {}); }
void engine_stereo_toolkit (benchmark::State& s) { runengine (s, 48000, 2, true, {}, usualblock, toolkit); }
void engine_stereo_default_program (benchmark::State& s) { runengine (s, 48000, 2, true, defaultprogram); }
void engine_stereo_default_program_toolkit (benchmark::State& s)
{
    runengine (s, 48000, 2, true, defaultprogram, usualblock, toolkit);
}
void engine_stereo_full_chain (benchmark::State& s) { runengine (s, 48000, 2, true, fullchain); }
void engine_stereo_full_chain_96k (benchmark::State& s) { runengine (s, 96000, 2, true, fullchain); }
void engine_surround51_default (benchmark::State& s) { runengine (s, 48000, 6, true, {}); }
// Small blocks, as a host set for low latency hands them: what a block's fixed work costs against its samples.
void engine_stereo_default_64 (benchmark::State& s) { runengine (s, 48000, 2, true, {}, 64); }
void engine_stereo_oversampling_off_64 (benchmark::State& s) { runengine (s, 48000, 2, false, {}, 64); }
} // namespace

BENCHMARK (engine_stereo_default);
BENCHMARK (engine_stereo_oversampling_off);
BENCHMARK (engine_stereo_toolkit);
BENCHMARK (engine_stereo_default_program);
BENCHMARK (engine_stereo_default_program_toolkit);
BENCHMARK (engine_stereo_full_chain);
BENCHMARK (engine_stereo_full_chain_96k);
BENCHMARK (engine_surround51_default);
BENCHMARK (engine_stereo_default_64);
BENCHMARK (engine_stereo_oversampling_off_64);
