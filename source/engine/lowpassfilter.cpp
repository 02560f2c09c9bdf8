#include "engine/delayengine.h"

#include "engine/stagemath.h"

#include <cmath>

using namespace stagemath;

// Stage 8: the lowpass; off (and its memory left alone) for any sample where the knob is at 0.
TWNDL_WIDE_STAGE bool delayengine::lowpasspoles (int n)
{
    auto& poles = shared.pole;
    bool any = false;
    const float* knob = shared.lowpassknob.data();
    // A still ramp's first sample stands for the whole chunk.
    const bool still
        = rampvalues (ramps.rows[row::lowpass], live[row::lowpass], shared.lowpassknob.data(), n);
    for (int k = 0; k < (still ? 1 : n); ++k)
    {
        const float l = knob[k];
        poles[(size_t) k] = l > 0.0f ? lowpassstage.coefficient (l, samplerate) : -1.0;
        any = any || l > 0.0f;
    }
    if (still)
        std::fill (poles.begin() + 1, poles.begin() + n, poles[0]);
    return any;
}

TWNDL_WIDE_STAGE void delayengine::lowpassfilter (int n)
{
    const double* a = shared.pole.data();
    int ch = 0;
    for (; ch + 1 < channelcount; ch += 2)
    {
        double xstate = lowpassstate[(size_t) ch], ystate = lowpassstate[(size_t) ch + 1];
        lowpass::run (feedbackbuffer.getWritePointer (ch), feedbackbuffer.getWritePointer (ch + 1), a, n, xstate, ystate);
        lowpassstate[(size_t) ch] = xstate;
        lowpassstate[(size_t) ch + 1] = ystate;
    }
    if (ch < channelcount)
        lowpass::run (feedbackbuffer.getWritePointer (ch), a, n, lowpassstate[(size_t) ch]);
}
