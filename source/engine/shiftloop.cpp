#include "engine/delayengine.h"

#include <cmath>

// Stage g: the loop through the pitch shifter, and the crossfade where its bypass just changed.
void delayengine::shiftloop (float* const* x, int m, bool bypass)
{
    const int fading = std::min (loopfade, m);
    if (fading == 0)
    {
        pitch.shift (x, channelcount, m);
        return;
    }
    // The fade's frames as they come in.
    float* const* copy = fadecopy.getArrayOfWritePointers();
    for (int ch = 0; ch < channelcount; ++ch)
        std::copy (x[ch], x[ch] + fading, copy[ch]);
    if (bypass)
        pitch.shift (copy, channelcount, fading);
    else
        pitch.shift (x, channelcount, m);

    // Into bypass the copy went through the shifter, and its last output fades out under the plain signal; out of
    // it the plain copy fades out while the shifter starts (silent at first, then fading in itself).
    const double length = pitch.fadelength();
    const double done = length - loopfade;
    for (int ch = 0; ch < channelcount; ++ch)
        for (int i = 0; i < fading; ++i)
        {
            const double w = (done + i + 0.5) / length;
            const double rising = bypass ? w * x[ch][i] : x[ch][i];
            x[ch][i] = (float) (rising + (1.0 - w) * copy[ch][i]);
        }
    loopfade -= fading;
    if (bypass && loopfade == 0)
        pitch.clear();
}
