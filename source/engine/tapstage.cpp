/*
 * Builds the signal that enters the feedback loop, one chunk at a time. The per-sample feedback,
 * hold and latency values are laid out first, since the channels share them; each channel then
 * works out where its tap reads, reads the delay line there and mixes the result with its dry
 * input. `prepare` has to size the scratch buffers before `process` runs, and n must lie between 1
 * and `maxchunk`.
 */
#include "engine/tapstage.h"

#include "engine/delaytime.h"
#include "engine/stagemath.h"

#include <cmath>
#include <limits>

using namespace stagemath;

void tapstage::prepare (int rate, int channels, int maxchunk)
{
    samplerate = rate;
    channelcount = channels;
    for (auto* v : { &feedback, &hold, &where, &tap })
        v->assign ((size_t) maxchunk, 0.0f);
    latency.assign ((size_t) maxchunk, 0.0);
}

TWNDL_WIDE_STAGE void tapstage::process (float* const* io, int start, int n, parameterramps& ramps,
                                         std::array<float, presetvaluecount>& live, const float* const* times,
                                         const delayline& delay, latencycompensation& compensation,
                                         double latencytarget, bool first, float* const* loop)
{
    rampvalues (ramps.rows[row::feedback], live[row::feedback], feedback.data(), n);
    rampvalues (ramps.hold, hold.data(), n);
    if (first)
        compensation.land (latencytarget);
    compensation.values (latencycompensation::feedbacklane, latencytarget, latency.data(), n);
    ramps.holdvalue = hold[(size_t) n - 1];

    const double length = delay.length;
    const int writeposition = delay.writeposition;
    const double* latencies = latency.data();
    const float* feedbacks = feedback.data();
    const float* holds = hold.data();
    float* wheres = where.data();
    float* taps = tap.data();
    const int dipping = compensation.dipping (latencycompensation::feedbacklane);
    // Each channel in three passes, so that the arithmetic runs several samples per instruction: where the tap
    // reads, the reads, the mix.
    for (int ch = 0; ch < channelcount; ++ch)
    {
        const float* channeltimes = times[ch];
        float* dry = io[ch] + start;
        float* in = loop[ch];
        const float* line = delay.delaybuffer.getReadPointer (ch);
        for (int k = 0; k < n; ++k)
        {
            const double distance = delaytime::tapdistance (channeltimes[k], samplerate, latencies[k]);
            // Adding the length keeps the position from going negative: write position 100,
            // distance 300 and length 1000 give 800. From write position 500 the same distance
            // gives 1200, past the end.
            wheres[k] = (float) ((double) (writeposition + k) - distance + length);
        }
        delay.read (line, wheres, taps, n);
        for (int k = 0; k < n && k < dipping; ++k)
            taps[k] = (float) (taps[k] * compensation.gain (latencycompensation::feedbacklane, k));
        for (int k = 0; k < n; ++k)
        {
            // Non-finite host samples (NaN, infinity) would circulate in the loop forever: they count as silence,
            // in the loop and in the dry signal alike.
            const float d = std::abs (dry[k]) <= std::numeric_limits<float>::max() ? dry[k] : 0.0f;
            dry[k] = d;
            const float f = feedbacks[k];
            const float h = holds[k];
            // Hold fades the input out while it raises the tap to unity: h = 0 gives d + f * tap,
            // h = 1 the tap alone, and h = 0.5 with f = 0.5 gives 0.5 d + 0.75 tap.
            const float x = (1.0f - h) * d + taps[k] * (1.0f - (1.0f - f) * (1.0f - h));
            in[k] = std::min (std::max (x, -loopceiling), loopceiling);
        }
    }
    // Once per chunk, after the last channel: stepping inside the loop would give later channels
    // different gains.
    compensation.step (latencycompensation::feedbacklane, n);
}
