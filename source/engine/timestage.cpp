/*
 * Turns the ramped time, ping-pong and modulation settings into a delay time per channel and
 * sample. A chunk's shared values come first: the base time, then the modulation depth, then the
 * LFO offset that needs that depth. Each channel scales the base by its ping-pong place, lets a
 * spring glide towards the result and applies the modulation. `prepare` sizes the buffers, and
 * `reset` must follow it before the first `process`, because it sets up the springs with the rate
 * and channel count stored there.
 */
#include "engine/timestage.h"

#include "engine/pingpong.h"
#include "engine/stagemath.h"

#include <cmath>

using namespace stagemath;

void timestage::prepare (int rate, int channels, int maxchunk)
{
    samplerate = rate;
    channelcount = channels;
    channelposition = pingpong::positions (channelcount);
    // NaN differs from every number, itself included, so the first comparison with a scaled time
    // always works out a target.
    lastscaled.assign ((size_t) channelcount, std::nan (""));
    lasttarget.assign ((size_t) channelcount, 0.0);
    lfo.prepare (maxchunk);
    timebuffer.setSize (channelcount, maxchunk, false, false, false);
    for (auto* v : { &time, &amount, &pingpong, &post })
        v->assign ((size_t) maxchunk, 0.0f);
    for (auto* v : { &base, &depthnow, &offsetnow })
        v->assign ((size_t) maxchunk, 0.0);
}

void timestage::reset()
{
    timedamp.reset (0.0, 1.0, samplerate, channelcount);
    moddamp.reset (0.0, 0.5, samplerate, 1);
    std::fill (lastscaled.begin(), lastscaled.end(), std::nan (""));
    std::fill (lasttarget.begin(), lasttarget.end(), 0.0);
}

// The values all channels share are worked out once per sample first; then each channel runs through the chunk on
// its own, its glide held in locals.
TWNDL_WIDE_STAGE void timestage::process (parameterramps& ramps, std::array<float, presetvaluecount>& live, bool first,
                                          double bpm, int n)
{
    auto& specs = ramps.rows;
    const float* times = time.data();
    const float* amounts = amount.data();
    // With time and ping-pong still, every sample of the chunk has the same scaled time.
    const bool timestill = rampvalues (specs[row::time], live[row::time], time.data(), n);
    // The ramp call stands left of `&&` on purpose: with `timestill` first, a moving time would
    // skip the call and leave the ping-pong values of this chunk unfilled. The next line keeps the
    // same order.
    bool still = rampvalues (specs[row::pingpong], live[row::pingpong], pingpong.data(), n) && timestill;
    still = rampvalues (specs[row::pingpostfeedback], live[row::pingpostfeedback], post.data(), n) && still;
    if (timestill)
        std::fill (base.begin(), base.begin() + n, delaytime::base (live[row::sync], bpm, times[0]));
    else
        for (int k = 0; k < n; ++k)
            base[(size_t) k] = delaytime::base (live[row::sync], bpm, times[k]);

    double* depth = depthnow.data();
    const bool amountstill = rampvalues (specs[row::modamp], live[row::modamp], amount.data(), n);
    if (first)
        moddamp.position[0] = amounts[0];
    // When this succeeds, one depth serves the whole chunk. When it fails with the amount still,
    // the spring's values are already in `depth` and only need mapping below; drawing them again
    // would advance the spring twice.
    if (amountstill && springvalues (moddamp, 0, amounts[0], depth, n))
        std::fill (depth, depth + n, delaymodulation::depth (depth[0]));
    else
    {
        if (! amountstill)
            for (int k = 0; k < n; ++k)
                depth[k] = moddamp.nextvalue (amounts[k], 0);
        for (int k = 0; k < n; ++k)
            depth[k] = delaymodulation::depth (depth[k]);
    }
    lfo.run (live[row::modfreq], depthnow.data(), offsetnow.data(), n, samplerate);
    turned = &lfo.turnahead();
    lastoffset = offsetnow[(size_t) n - 1];
    lastdepth = depthnow[(size_t) n - 1];

    const auto& spring = timedamp.constants();
    const double* bases = base.data();
    const double* offset = offsetnow.data();
    const float* pp = pingpong.data();
    const float* posts = post.data();
    for (int ch = 0; ch < channelcount; ++ch)
    {
        const auto c = (size_t) ch;
        const double place = channelposition[c];
        double scaledlast = lastscaled[c];
        double target = lasttarget[c];
        double position = timedamp.position[c];
        double velocity = timedamp.velocity[c];
        float* out = timebuffer.getWritePointer (ch);
        if (still)
        {
            const double scaled = bases[0] * pingpong::prescale (place, channelcount, pp[0], posts[0]);
            if (scaled != scaledlast)
            {
                scaledlast = scaled;
                target = delaytime::wholesamples (scaled, samplerate);
            }
            if (first)
                position = target;
        }
        // The comparisons are exact, so a glide that is merely close keeps stepping until it truly
        // lands. The LFO still moves the output here, sample by sample.
        if (still && velocity == 0.0 && position == target)
        {
            // Resting on its target, the glide is the target itself.
            for (int k = 0; k < n; ++k)
                out[k] = (float) (target * (1.0 - depth[k]) + offset[k]);
        }
        else
        {
            for (int k = 0; k < n; ++k)
            {
                const double scaled = bases[k] * pingpong::prescale (place, channelcount, pp[k], posts[k]);
                if (scaled != scaledlast)
                {
                    scaledlast = scaled;
                    target = delaytime::wholesamples (scaled, samplerate);
                }
                // This has to follow the target's update above, or the glide would start from the
                // target of before.
                if (first && k == 0)
                    position = target;
                const double g = functions::dampendvalue::step (target, position, velocity, spring);
                // Scaling the glide down leaves room for the LFO: at depth 0.2 a glide of 0.5
                // contributes 0.4, and the offset comes on top.
                out[k] = (float) (g * (1.0 - depth[k]) + offset[k]);
            }
        }
        // The next chunk carries on from these; without them every glide would start over at each
        // chunk.
        lastscaled[c] = scaledlast;
        lasttarget[c] = target;
        timedamp.position[c] = position;
        timedamp.velocity[c] = velocity;
    }
}

float timestage::glidedfrom() const
{
    // Rounded up to a step of 1.5 ms, so that the tail a host hears of moves in steps, not with every sample.
    double gliding = 0.0;
    // Glides towards a longer time don't count, as their position lies below the target. The
    // margin lets a glide that has all but arrived count as landed.
    for (size_t c = 0; c < lasttarget.size(); ++c)
        if (timedamp.position[c] > lasttarget[c] + 1e-6)
            gliding = std::max (gliding, timedamp.position[c]);
    // For example, 0.3 becomes 1228.8 steps, rounds up to 1229 and returns about 0.30005; with
    // nothing gliding down the result stays exactly 0.
    return (float) (std::ceil (gliding * 4096.0) / 4096.0);
}
