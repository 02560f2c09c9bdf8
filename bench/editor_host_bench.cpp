// What a host pays for TWNDL's editor: the CPU of the whole host process (its main thread, the audio thread, the
// editor's GL thread and the software renderer's threads), as a share of one core, while a CLAP host with an X
// window runs its event loop for a while. The cases: the editor never opened; open and idle; open while the host
// runs blocks of silence (a stopped transport in most hosts); open while the demo phrase plays in real time; open in a host window that is unmapped (a minimised or hidden host window); and hidden
// through the CLAP interface. Runs under xvfb-run, where Mesa's llvmpipe draws in software as on any machine
// without a GPU driver. Not part of the test suite: the figures depend on the machine and must be taken on a quiet
// one.
#include "claphost.h"
#include "demo.h"

#include <benchmark/benchmark.h>
#include <clap/ext/gui.h>

#include <X11/Xlib.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace
{
enum class scene
{
    closed,
    idle,
    silent,
    playing,
    unmapped,
    hidden
};

double processcpu()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    const auto seconds = [] (const timeval& t) { return (double) t.tv_sec + (double) t.tv_usec / 1e6; };
    return seconds (usage.ru_utime) + seconds (usage.ru_stime);
}

// The demo phrase (or as long a silence), looped through the plug-in at the pace a sound card would ask for it.
class player
{
public:
    player (claphost::instance& p, bool sound) : plugin (p), phrase (demophrase (48000.0))
    {
        if (! sound)
            phrase.clear();
        plugin.activate (48000.0, block);
        thread = std::thread ([this] { run(); });
    }

    ~player()
    {
        running = false;
        thread.join();
        plugin.deactivate();
    }

private:
    void run()
    {
        plugin.audiothread = std::this_thread::get_id();
        std::vector<float> left (block), right (block);
        float* channels[] = { left.data(), right.data() };
        int at = 0;
        auto due = std::chrono::steady_clock::now();
        while (running)
        {
            for (int i = 0; i < block; ++i, at = (at + 1) % phrase.getNumSamples())
            {
                left[(size_t) i] = phrase.getSample (0, at);
                right[(size_t) i] = phrase.getSample (1, at);
            }
            plugin.process (channels, 2, block);
            due += std::chrono::microseconds (block * 1000000 / 48000);
            std::this_thread::sleep_until (due);
        }
    }

    static constexpr int block = 512;
    claphost::instance& plugin;
    juce::AudioBuffer<float> phrase;
    std::atomic<bool> running { true };
    std::thread thread;
};

// The host's own connection to the display, opened once: a host keeps one for its life.
Display* hostdisplay()
{
    static Display* display = [] {
        XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });
        return XOpenDisplay (nullptr);
    }();
    return display;
}

void hostcpu (benchmark::State& state, scene what)
{
    Display* display = hostdisplay();
    if (display == nullptr)
    {
        state.SkipWithError ("no X display: run under xvfb-run");
        return;
    }
    const Window window = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 600, 600, 0, 0, 0);
    XMapWindow (display, window);
    XSync (display, False);

    std::string error;
    auto module = claphost::module::load (TWNDL_CLAP_PATH, error);
    if (module == nullptr)
    {
        state.SkipWithError (error.c_str());
        return;
    }
    {
        claphost::instance plugin (*module, "com.fernlight.TWNDL", error);
        const auto* gui = plugin.extension<clap_plugin_gui_t> (CLAP_EXT_GUI);
        const bool open = what != scene::closed;
        if (open)
        {
            clap_window_t parent {};
            parent.api = CLAP_WINDOW_API_X11;
            parent.x11 = window;
            if (gui == nullptr || ! gui->create (plugin.raw(), CLAP_WINDOW_API_X11, false)
                || ! gui->set_parent (plugin.raw(), &parent) || ! gui->show (plugin.raw()))
            {
                state.SkipWithError ("the editor did not open");
                return;
            }
        }
        std::unique_ptr<player> playing;
        if (what == scene::playing || what == scene::silent)
            playing = std::make_unique<player> (plugin, what == scene::playing);
        plugin.pump (2000); // the editor's first frames and the echo settling
        if (what == scene::unmapped)
            XUnmapWindow (display, window);
        if (what == scene::hidden)
            gui->hide (plugin.raw());
        XSync (display, False);
        plugin.pump (500);

        for (auto _ : state)
        {
            const double cpu = processcpu();
            const auto start = std::chrono::steady_clock::now();
            plugin.pump (20000);
            const double wall = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
            state.counters["cpu_percent"] = 100.0 * (processcpu() - cpu) / wall;
        }
        playing.reset();
        if (open)
            gui->destroy (plugin.raw());
        plugin.pump (100);
    }
    module.reset();
    XDestroyWindow (display, window);
    XSync (display, False);
}
} // namespace

BENCHMARK_CAPTURE (hostcpu, editor_closed, scene::closed)->Iterations (1)->Unit (benchmark::kSecond);
BENCHMARK_CAPTURE (hostcpu, open_idle, scene::idle)->Iterations (1)->Unit (benchmark::kSecond);
BENCHMARK_CAPTURE (hostcpu, open_processing_silence, scene::silent)->Iterations (1)->Unit (benchmark::kSecond);
BENCHMARK_CAPTURE (hostcpu, open_playing, scene::playing)->Iterations (1)->Unit (benchmark::kSecond);
BENCHMARK_CAPTURE (hostcpu, host_window_unmapped, scene::unmapped)->Iterations (1)->Unit (benchmark::kSecond);
BENCHMARK_CAPTURE (hostcpu, editor_hidden, scene::hidden)->Iterations (1)->Unit (benchmark::kSecond);

BENCHMARK_MAIN();
