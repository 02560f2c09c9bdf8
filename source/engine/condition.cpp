/*
 * Works out the chew curve's inputs for the block, runs the channels' recursions, and shapes the
 * samples last. That order matters: chew takes the limiter's output, already clipped to -1..1. The
 * filter and limiter memories are copied out of the members, advanced over the block and copied
 * back.
 */
#include "engine/delayengine.h"

#include "engine/conditioning.h"
#include "engine/stagemath.h"

#include <cmath>

using namespace stagemath;

// Stage 4: DC blocker, limiter and clip, then chew, in place on the work block. The channels are independent:
// they run in pairs, whose recursions the processor overlaps, with their memories in locals.
void delayengine::condition (float* const* block, int length)
{
    auto& chewramp = ramps.rows[row::chew];
    auto& w = shared;
    bool chewing = false;
    // A still ramp's first sample stands for the whole block.
    const bool still = rampvalues (chewramp, live[row::chew], w.chew.data(), length);
    for (int j = 0; j < (still ? 1 : length); ++j)
    {
        const float c = w.chew[(size_t) j];
        if (c > 0.0f)
        {
            // At 0.5 this gives a dead zone of 0.375^10, about 0.000055, and an exponent of 3 /
            // 0.635 - 3, about 1.72. Entries at amount 0 keep old values, which is harmless
            // because shapeblock leaves those samples untouched.
            chewstage.setamount (c);
            w.chewdeadzone[(size_t) j] = chewstage.deadzone();
            w.chewexponent[(size_t) j] = chewstage.exponent();
            chewing = true;
        }
    }
    // Only entry 0 was worked out, but shapeblock reads one per sample.
    if (still && chewing)
    {
        std::fill (w.chewdeadzone.begin(), w.chewdeadzone.begin() + length, w.chewdeadzone[0]);
        std::fill (w.chewexponent.begin(), w.chewexponent.begin() + length, w.chewexponent[0]);
    }

    const auto& attack = limiterattack;
    const auto& release = limiterrelease;
    const auto state = [this] (int ch) {
        const auto c = (size_t) ch;
        return conditioning::channel { dcfilter.coefficient, dcfilter.lastinput[c], dcfilter.lastoutput[c],
                                       limiterdamp.position[c], limiterdamp.velocity[c] };
    };
    // Without this write-back the next block would start from outdated memories.
    const auto keep = [this] (int ch, const conditioning::channel& s) {
        const auto c = (size_t) ch;
        dcfilter.lastinput[c] = s.lastinput;
        dcfilter.lastoutput[c] = s.lastoutput;
        limiterdamp.position[c] = s.gain;
        limiterdamp.velocity[c] = s.gainvelocity;
    };
    int ch = 0;
    for (; ch + 1 < channelcount; ch += 2)
    {
        auto a = state (ch), b = state (ch + 1);
        conditioning::channel::run (a, b, block[ch], block[ch + 1], length, attack, release);
        keep (ch, a);
        keep (ch + 1, b);
    }
    // With three channels the loop stops at ch = 2, which runs alone here.
    if (ch < channelcount)
    {
        auto a = state (ch);
        a.run (block[ch], length, attack, release);
        keep (ch, a);
    }

    if (chewing)
        for (ch = 0; ch < channelcount; ++ch)
            chew::shapeblock (block[ch], w.chew.data(), w.chewdeadzone.data(), w.chewexponent.data(), length,
                              widelanes);
}
