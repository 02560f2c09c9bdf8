#include "engine/delayengine.h"

#include "engine/stagemath.h"

#include <cmath>
#include <limits>

using namespace stagemath;

// Stage 2: the loop input, the dry signal plus the feedback tap, or the tap alone at unity while held.
TWNDL_WIDE_STAGE void delayengine::feedbacktap (float* const* io, int start, int n, double latencytarget)
{
    auto& w = shared;
    rampvalues (ramps.rows[row::feedback], live[row::feedback], w.feedback.data(), n);
    rampvalues (ramps.hold, w.hold.data(), n);
    if (firstblock)
    {
        latencydamp.position[0] = latencytarget;
        latencydamp.position[1] = latencytarget;
    }
    springvalues (latencydamp, 0, latencytarget, w.latency.data(), n);
    holddip (0, w.latency.data(), n);
    ramps.holdvalue = w.hold[(size_t) n - 1];

    const double length = delay.length;
    const int writeposition = delay.writeposition;
    const double* latency = w.latency.data();
    const float* feedback = w.feedback.data();
    const float* hold = w.hold.data();
    float* where = w.where.data();
    float* tap = w.tap.data();
    // Each channel in three passes, so that the arithmetic runs several samples per instruction: where the tap
    // reads, the reads, the mix.
    for (int ch = 0; ch < channelcount; ++ch)
    {
        const float* times = timebuffer.getReadPointer (ch);
        float* dry = io[ch] + start;
        float* loop = feedbackbuffer.getWritePointer (ch);
        const float* line = delay.delaybuffer.getReadPointer (ch);
        for (int k = 0; k < n; ++k)
        {
            const double distance = delaytime::tapdistance (times[k], samplerate, latency[k]);
            where[k] = (float) ((double) (writeposition + k) - distance + length);
        }
        delay.read (line, where, tap, n);
        for (int k = 0; k < n && k < dip[0]; ++k)
            tap[k] = (float) (tap[k] * dipgain (0, k));
        for (int k = 0; k < n; ++k)
        {
            // Non-finite host samples (NaN, infinity) would circulate in the loop forever: they count as silence,
            // in the loop and in the dry signal alike.
            const float d = std::abs (dry[k]) <= std::numeric_limits<float>::max() ? dry[k] : 0.0f;
            dry[k] = d;
            const float f = feedback[k];
            const float h = hold[k];
            const float in = (1.0f - h) * d + tap[k] * (1.0f - (1.0f - f) * (1.0f - h));
            loop[k] = std::min (std::max (in, -loopceiling), loopceiling);
        }
    }
    stepdip (0, n);
}

void delayengine::holddip (size_t lane, double* latency, int n) const
{
    const int held = std::min (n, dip[lane] - diphalf());
    std::fill (latency, latency + std::max (held, 0), dipheld[lane]);
}

double delayengine::dipgain (size_t lane, int k) const
{
    // A raised cosine down to silence at the middle and back up.
    const double half = diphalf();
    const double p = 2.0 * half - dip[lane] + k;
    return 0.5 + 0.5 * std::cos (quarter * 2.0 * (p < half ? p / half : 2.0 - p / half));
}
