// One whole frame of the editor (all eight passes, the GPU's work included, reading pixels back not), at the
// interface scales 1 and 2. Needs a display with OpenGL 3.2: run it under xvfb-run, where Mesa's llvmpipe draws.
#include "editorview.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace
{
void frame (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    TWNDLAudioProcessor processor;
    processor.ui_scale = (double) state.range (0) / 100.0;
    processor.setPlayConfigDetails (2, 2, 48000, 512);
    processor.prepareToPlay (48000, 512);
    editorview view (processor);
    if (! view.frames (5))
    {
        state.SkipWithError ("no frames: run under xvfb-run on a display with OpenGL 3.2");
        return;
    }

    auto& editor = view.editor();
    for (auto _ : state)
    {
        double seconds = 0.0;
        editor.context.executeOnGLThread (
            [&] (juce::OpenGLContext&) {
                const auto start = std::chrono::steady_clock::now();
                editor.renderOpenGL();
                juce::gl::glFinish();
                seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
            },
            true);
        state.SetIterationTime (seconds);
    }
    state.counters["pixels"] = (double) (editor.getWidth() * editor.getHeight());
}
} // namespace

BENCHMARK (frame)->Arg (100)->Arg (200)->UseManualTime()->Unit (benchmark::kMillisecond)->MinTime (2.0);

BENCHMARK_MAIN();
