// The full chain against the sum of its library parts (the pitch shifter at +7 fed at 96 kHz, JUCE's 2x
// oversampler up and down, a bare interpolated delay loop), a block of each in turn in one loop. On a machine
// whose speed changes from minute to minute, figures taken seconds apart hardly compare; taken block by block,
// whatever the machine does meanwhile falls on both alike. Each block's CPU time is the thread's own (a block the
// scheduler interrupts counts only its own work), and the order alternates so that neither always finds the caches
// as the other left them.
#include "library_parts.h"
#include "running_processor.h"

#include <algorithm>
#include <ctime>
#include <vector>

namespace
{
double threadseconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + 1e-9 * (double) t.tv_nsec;
}

double median (std::vector<double> v)
{
    if (v.empty())
        return 0.0;
    std::nth_element (v.begin(), v.begin() + (std::ptrdiff_t) (v.size() / 2), v.end());
    return v[v.size() / 2];
}

// The pitch shifter works in bursts (a block now and then finishes one of its windows), so single blocks do not
// compare: the times are summed over runs of this many blocks, about a third of a second of audio.
constexpr int window = 32;

// Counters: the CPU time of a chain block and of a block of the parts on average, in microseconds, and the ratio of
// the two; `windows` is the median of that ratio over runs of `window` blocks side by side, which a moment of
// the machine being busy elsewhere cannot move.
void full_chain_against_parts (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    running::processor chain (48000, 2, running::fullchain);
    parts::juceoversampling oversampling (2);
    parts::soundtouchshift shifter (2, 48000);
    // The engine's delay line runs at the host rate.
    parts::delayloop loop (2, 48000);
    const auto runparts = [&] {
        oversampling.run();
        shifter.run();
        loop.run();
    };
    for (int i = 0; i < 16; ++i)
        runparts();

    std::vector<double> ratios;
    ratios.reserve ((size_t) state.max_iterations / window + 1);
    double chaintotal = 0.0, partstotal = 0.0, chainwindow = 0.0, partswindow = 0.0;
    int inwindow = 0;
    bool chainfirst = true;
    for (auto _ : state)
    {
        const double t0 = threadseconds();
        if (chainfirst)
            chain.next();
        else
            runparts();
        const double t1 = threadseconds();
        if (chainfirst)
            runparts();
        else
            chain.next();
        const double t2 = threadseconds();
        chainwindow += chainfirst ? t1 - t0 : t2 - t1;
        partswindow += chainfirst ? t2 - t1 : t1 - t0;
        chainfirst = ! chainfirst;
        if (++inwindow == window)
        {
            ratios.push_back (chainwindow / partswindow);
            chaintotal += chainwindow;
            partstotal += partswindow;
            chainwindow = partswindow = 0.0;
            inwindow = 0;
        }
    }
    const auto blocks = (double) (window * ratios.size());
    state.counters["chain_us"] = blocks > 0.0 ? 1e6 * chaintotal / blocks : 0.0;
    state.counters["parts_us"] = blocks > 0.0 ? 1e6 * partstotal / blocks : 0.0;
    state.counters["ratio"] = partstotal > 0.0 ? chaintotal / partstotal : 0.0;
    state.counters["windows"] = median (ratios);
}
} // namespace

BENCHMARK (full_chain_against_parts)->MinTime (2.0);
