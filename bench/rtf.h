#pragma once

#include <benchmark/benchmark.h>

// Real-time factor: seconds of audio processed per second of CPU time, reported as the counter "rtf".
inline void reportrealtimefactor (benchmark::State& state, double audiosecondsperiteration)
{
    state.counters["rtf"] = benchmark::Counter (audiosecondsperiteration * (double) state.iterations(),
                                                benchmark::Counter::kIsRate);
}
