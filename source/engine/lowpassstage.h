#pragma once

#include "engine/lowpass.h"
#include "engine/ramps.h"

#include <array>
#include <vector>

// The loop's lowpass at the host rate, off (and its memory left alone) for any sample where the knob is at 0. Its
// poles for a chunk come first, so that a stage before it may run it in its own loop (the conditioning, the
// oversampler's way down) with the same arithmetic.
// Threads: the audio thread's; `prepare` on the thread preparing the engine, never during a block.
class lowpassstage
{
public:
    void prepare (int rate, int channels, int maxchunk);
    void reset();
    // The pole for each of the chunk's n samples (negative where it is off), advancing the lowpass ramp; false
    // when it is off throughout.
    bool poles (parameterramps& ramps, std::array<float, presetvaluecount>& live, int n);
    const double* chunkpoles() const noexcept { return pole.data(); }
    // One memory per channel.
    double* memory() noexcept { return state.data(); }
    // The lowpass itself over n samples of `loop`, with the chunk's poles.
    void process (float* const* loop, int n);

private:
    int samplerate = 0;
    int channelcount = 0;
    lowpass coefficients;
    std::vector<double> state, pole;
    std::vector<float> knob;
};
