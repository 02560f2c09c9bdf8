/*
 * Filters the loop in two steps per chunk: poles turns the knob's ramp into one pole per sample,
 * then process applies them to the channels, so poles must run first, with n no larger than
 * prepare's maxchunk.
 */
#include "engine/lowpassstage.h"

#include "engine/stagemath.h"

#include <cmath>

using namespace stagemath;

void lowpassstage::prepare (int rate, int channels, int maxchunk)
{
    samplerate = rate;
    channelcount = channels;
    state.assign ((size_t) channelcount, 0.0);
    pole.assign ((size_t) maxchunk, 0.0);
    knob.assign ((size_t) maxchunk, 0.0f);
}

// The cached coefficient may stay, as it depends only on knob and rate.
void lowpassstage::reset()
{
    std::fill (state.begin(), state.end(), 0.0);
}

TWNDL_WIDE_STAGE bool lowpassstage::poles (parameterramps& ramps, std::array<float, presetvaluecount>& live, int n)
{
    bool any = false;
    const float* knobs = knob.data();
    // A still ramp's first sample stands for the whole chunk.
    const bool still = rampvalues (ramps.rows[row::lowpass], live[row::lowpass], knob.data(), n);
    for (int k = 0; k < (still ? 1 : n); ++k)
    {
        const float l = knobs[k];
        // A real pole is an exponential, never negative, so -1 can tell lowpass::run to skip the
        // sample.
        pole[(size_t) k] = l > 0.0f ? coefficients.coefficient (l, samplerate) : -1.0;
        any = any || l > 0.0f;
    }
    if (still)
        std::fill (pole.begin() + 1, pole.begin() + n, pole[0]);
    return any;
}

TWNDL_WIDE_STAGE void lowpassstage::process (float* const* loop, int n)
{
    const double* a = pole.data();
    int ch = 0;
    // With three channels, 0 and 1 run as a pair and 2 alone below.
    for (; ch + 1 < channelcount; ch += 2)
    {
        double xstate = state[(size_t) ch], ystate = state[(size_t) ch + 1];
        lowpass::run (loop[ch], loop[ch + 1], a, n, xstate, ystate);
        state[(size_t) ch] = xstate;
        state[(size_t) ch + 1] = ystate;
    }
    if (ch < channelcount)
        lowpass::run (loop[ch], a, n, state[(size_t) ch]);
}
