#pragma once

#include "engine/latencycompensation.h"
#include "engine/delayline.h"
#include "engine/ramps.h"

#include <array>
#include <vector>

// The feedback tap: the loop's input for a chunk, the dry signal plus what the tap reads from the delay line at
// each channel's time, or the tap alone at unity while held.
// Threads: the audio thread's; `prepare` on the thread preparing the engine, never during a block.
class tapstage
{
public:
    void prepare (int rate, int channels, int maxchunk);
    // Samples `start` to `start + n` of the host block `io` (whose non-finite samples it silences) into `loop`,
    // advancing the feedback and hold ramps. `times` gives each channel's times for the chunk.
    void process (float* const* io, int start, int n, parameterramps& ramps, std::array<float, presetvaluecount>& live,
                  const float* const* times, const delayline& delay, latencycompensation& compensation,
                  double latencytarget, bool first, float* const* loop);

private:
    int samplerate = 0;
    int channelcount = 0;
    std::vector<float> feedback, hold, where, tap;
    std::vector<double> latency;
};
