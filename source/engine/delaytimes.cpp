/*
 * Turns the time, sync and ping-pong settings into a normalised delay time for each channel and
 * sample, left in timebuffer, where the feedback tap reads it as a distance behind the write
 * position. The shared base time is scaled per channel by the ping-pong and rounded to whole
 * samples; a spring glides to that target, and the LFO modulates the glided value. Springs, last
 * targets and LFO phase carry over between chunks, so this runs once per chunk, ahead of the tap.
 */
#include "engine/delayengine.h"

#include "engine/pingpong.h"
#include "engine/stagemath.h"

#include <cmath>

using namespace stagemath;

// Stage 1: the glided normalised time of every channel, modulated by the LFO. The values all channels share are
// worked out once per sample first; then each channel runs through the chunk on its own, its glide held in locals.
TWNDL_WIDE_STAGE void delayengine::delaytimes (int n)
{
    auto& specs = ramps.rows;
    auto& w = shared;
    const float* time = w.time.data();
    const float* amount = w.amount.data();
    // With time and ping-pong still, every sample of the chunk has the same scaled time.
    const bool timestill = rampvalues (specs[row::time], live[row::time], w.time.data(), n);
    // The ramp call stands left of the && so that it runs even while the time moves; skipped, it
    // would leave an earlier chunk's values in w.pingpong.
    bool still = rampvalues (specs[row::pingpong], live[row::pingpong], w.pingpong.data(), n) && timestill;
    still = rampvalues (specs[row::pingpostfeedback], live[row::pingpostfeedback], w.post.data(), n) && still;
    if (timestill)
        std::fill (w.base.begin(), w.base.begin() + n, delaytime::base (live[row::sync], blockbpm, time[0]));
    else
        for (int k = 0; k < n; ++k)
            w.base[(size_t) k] = delaytime::base (live[row::sync], blockbpm, time[k]);

    double* depth = w.depth.data();
    const bool amountstill = rampvalues (specs[row::modamp], live[row::modamp], w.amount.data(), n);
    if (firstblock)
        moddamp.position[0] = amount[0];
    // A moving amount skips springvalues, so the spring steps through each sample once, here or
    // below. If the call returns false, depth already holds the glided amounts, which the last
    // loop converts in place.
    if (amountstill && springvalues (moddamp, 0, amount[0], depth, n))
        std::fill (depth, depth + n, delaymodulation::depth (depth[0]));
    else
    {
        if (! amountstill)
            for (int k = 0; k < n; ++k)
                depth[k] = moddamp.nextvalue (amount[k], 0);
        for (int k = 0; k < n; ++k)
            depth[k] = delaymodulation::depth (depth[k]);
    }
    lfo.run (live[row::modfreq], w.depth.data(), w.offset.data(), n, samplerate);
    // Only after run: the steps ahead start from the phase it leaves at the chunk's end.
    turning = &lfo.turnahead();
    lastoffset = w.offset[(size_t) n - 1];
    lastdepth = w.depth[(size_t) n - 1];

    const auto& spring = timedamp.constants();
    const double* base = w.base.data();
    const double* offset = w.offset.data();
    const float* pp = w.pingpong.data();
    const float* post = w.post.data();
    for (int ch = 0; ch < channelcount; ++ch)
    {
        const auto c = (size_t) ch;
        const double place = channelposition[c];
        double scaledlast = lastscaled[c];
        double target = lasttarget[c];
        double position = timedamp.position[c];
        double velocity = timedamp.velocity[c];
        float* times = timebuffer.getWritePointer (ch);
        if (still)
        {
            const double scaled = base[0] * pingpong::prescale (place, channelcount, pp[0], post[0]);
            if (scaled != scaledlast)
            {
                scaledlast = scaled;
                // At 48 kHz a scaled time of 0.3333 is 960 + 95670.432 samples, so the target is
                // the time of exactly 96630.
                target = delaytime::wholesamples (scaled, samplerate);
            }
            if (firstblock)
                position = target;
        }
        if (still && velocity == 0.0 && position == target)
        {
            // Resting on its target, the glide is the target itself.
            for (int k = 0; k < n; ++k)
                times[k] = (float) (target * (1.0 - depth[k]) + offset[k]);
        }
        else
        {
            for (int k = 0; k < n; ++k)
            {
                const double scaled = base[k] * pingpong::prescale (place, channelcount, pp[k], post[k]);
                if (scaled != scaledlast)
                {
                    scaledlast = scaled;
                    target = delaytime::wholesamples (scaled, samplerate);
                }
                if (firstblock && k == 0)
                    position = target;
                const double g = functions::dampendvalue::step (target, position, velocity, spring);
                // The offset lies between 0 and the depth, so a glided time within 0..1 stays
                // there: 0.5 at depth 0.36 swings from 0.32 to 0.68.
                times[k] = (float) (g * (1.0 - depth[k]) + offset[k]);
            }
        }
        lastscaled[c] = scaledlast;
        lasttarget[c] = target;
        timedamp.position[c] = position;
        timedamp.velocity[c] = velocity;
    }
}
