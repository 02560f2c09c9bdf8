// One frame of the editor at the interface scales 1 and 2, the GPU's work included (reading pixels back not): a
// whole frame, all eight passes, as when the picture moves; and a kept frame, as when the editor is left alone and
// only the composition, the read-outs and the notice strip are drawn from the kept buffers. And the editor's
// opening: from the host's asking for it to its first complete frame, in a process of its own each time (the first
// editor of a process pays for what later ones find ready). Needs a display with OpenGL 3.2: run it under
// xvfb-run, where Mesa's llvmpipe draws.
#include "editorview.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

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

// In this process: JUCE and the plug-in as a host has them before it asks for the editor, then the editor created
// and put on the screen, up to its first complete frame. Milliseconds; negative if no frame came.
double openonce()
{
    juce::ScopedJuceInitialiser_GUI juce;
    TWNDLAudioProcessor processor;
    processor.ui_scale = 1.0;
    processor.setPlayConfigDetails (2, 2, 48000, 512);
    processor.prepareToPlay (48000, 512);
    const auto start = std::chrono::steady_clock::now();
    editorview view (processor);
    if (! view.frames (1))
        return -1.0;
    return std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
}

std::string self;

void opening (benchmark::State& state)
{
    for (auto _ : state)
    {
        double ms = -1.0;
        if (auto* child = popen ((self + " --open-once").c_str(), "r"))
        {
            if (std::fscanf (child, "%lf", &ms) != 1)
                ms = -1.0;
            pclose (child);
        }
        if (ms < 0.0)
        {
            state.SkipWithError ("no frames: run under xvfb-run on a display with OpenGL 3.2");
            return;
        }
        state.SetIterationTime (ms / 1000.0);
    }
}
} // namespace

BENCHMARK (opening)->Iterations (1)->Repetitions (10)->ReportAggregatesOnly (true)->UseManualTime()->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (frame, whole, true)->Arg (100)->Arg (200)->UseManualTime()->Unit (benchmark::kMillisecond)->MinTime (2.0);
BENCHMARK_CAPTURE (frame, kept, false)->Arg (100)->Arg (200)->UseManualTime()->Unit (benchmark::kMillisecond)->MinTime (2.0);

int main (int argc, char** argv)
{
    if (argc > 1 && std::strcmp (argv[1], "--open-once") == 0)
    {
        std::printf ("%.3f\n", openonce());
        return 0;
    }
    self = "/proc/self/exe";
    if (char* path = realpath ("/proc/self/exe", nullptr))
    {
        self = path;
        std::free (path);
    }
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
