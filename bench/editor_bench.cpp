// One frame of the editor at the interface scales 1 and 2, the GPU's work included (reading pixels back not): a
// whole frame, all eight passes, as when the picture moves; and a kept frame, as when the editor is left alone and
// only the composition, the read-outs and the notice strip are drawn from the kept buffers. Needs a display with
// OpenGL 3.2: run it under xvfb-run, where Mesa's llvmpipe draws.
#include "editorview.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

namespace
{
void frame (benchmark::State& state, bool whole)
{
    juce::ScopedJuceInitialiser_GUI juce;
    TWNDLAudioProcessor processor;
    processor.ui_scale = (double) state.range (0) / 100.0;
    processor.setPlayConfigDetails (2, 2, 48000, 512);
    processor.prepareToPlay (48000, 512);
    editorview view (processor);
    auto& editor = view.editor();
    editor.pinnedclock = 0;
    editor.everypass = whole;
    if (! view.frames (whole ? 5 : 60))
    {
        state.SkipWithError ("no frames: run under xvfb-run on a display with OpenGL 3.2");
        return;
    }

    const int before = editor.foregrounddraws.load() + editor.echosteps.load(), framesbefore = editor.frames.load();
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
    state.counters["exact"] = editor.lastcomposevariant.load();
    state.counters["pixels"] = (double) (editor.getWidth() * editor.getHeight());
    // Foreground passes and echo steps a frame (the frames the editor's own timer asked for counted too): two for a
    // whole frame, none for a kept one.
    state.counters["redrawn"] = (double) (editor.foregrounddraws.load() + editor.echosteps.load() - before)
                                / std::max (1, editor.frames.load() - framesbefore);
}
} // namespace

BENCHMARK_CAPTURE (frame, whole, true)->Arg (100)->Arg (200)->UseManualTime()->Unit (benchmark::kMillisecond)->MinTime (2.0);
BENCHMARK_CAPTURE (frame, kept, false)->Arg (100)->Arg (200)->UseManualTime()->Unit (benchmark::kMillisecond)->MinTime (2.0);

BENCHMARK_MAIN();
