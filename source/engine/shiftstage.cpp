#include "engine/shiftstage.h"

#include <algorithm>
#include <cmath>

void shiftstage::prepare (int rate, bool oversampling, int channels, int maxchunk, float semitones)
{
    channelcount = channels;
    // The shifter is tuned to the pitch it is made with; a block that brings another one retunes it.
    pitch.configure (rate, oversampling, channels, maxchunk, semitones);
    lastpitch = semitones;
    fadecopy.setSize (channels, 2 * maxchunk, false, false, false);
}

void shiftstage::reset()
{
    loopfade = 0;
    pitch.clear();
}

double shiftstage::settle (float p, bool first, int looplatency, latencycompensation& compensation, bool& bypass)
{
    // The pitch has no ramp: it changes only between blocks, so the block's one retune happens here, before its
    // first chunk, and the latency estimate is the new pitch's. A pitch back at 0 bypasses the shifter in the same
    // block: audio sent into a shifter that is about to be emptied would never come out.
    bypass = p <= 0.005f && p >= -0.005f;
    if (p != lastpitch)
    {
        lastpitch = p;
        // Going into bypass, the shifter fades out as it is.
        if (! bypass)
            pitch.retune (lastpitch);
    }
    // The loop's processing delays the repeats: the shifter, and the oversampler's filters up and down. Both taps
    // read that much closer, so the repeats keep the set time.
    const double latencytarget = (bypass ? 0.0 : pitch.latency()) + looplatency;
    if (bypass != pitchbypassed && ! first)
    {
        // The loop crossfades between the shifted and the plain signal (`process`). Going into bypass, the shifter
        // lets go of what it held once that fade is done (at once if it has only given silence so far): it would
        // otherwise come back when the pitch leaves 0 again, however long ago it was played. Leaving bypass, it
        // starts afresh, also in the middle of that fade.
        if (bypass)
        {
            loopfade = pitch.sounding() ? pitch.fadelength() : 0;
            if (loopfade == 0)
                pitch.clear();
        }
        else
        {
            if (loopfade > 0)
                pitch.clear();
            loopfade = pitch.fadelength();
        }
        compensation.jump (latencytarget);
    }
    // After a reset everything starts afresh, the shifter too: nothing to fade from.
    pitchbypassed = bypass;
    return latencytarget;
}

void shiftstage::process (float* const* x, int m, bool bypass)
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
