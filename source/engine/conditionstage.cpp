#include "engine/conditionstage.h"

#include "engine/conditioning.h"
#include "engine/lowpass.h"
#include "engine/stagemath.h"

#include <algorithm>
#include <cmath>

using namespace stagemath;

void conditionstage::prepare (int workrate, int channels, int maxchunk)
{
    channelcount = channels;
    dcfilter.init (workrate, channelcount);
    dcblocked.setSize (channelcount, maxchunk, false, false, false);
    lowpassahead.assign ((size_t) channelcount, 0.0);
    // At the work rate.
    amounts.assign (2 * (size_t) maxchunk, 0.0f);
    deadzones.assign (2 * (size_t) maxchunk, 0.0);
    exponents.assign (2 * (size_t) maxchunk, 0.0);
}

void conditionstage::reset (int workrate)
{
    limiterdamp.reset (1.0, 0.1, workrate, channelcount);
    std::fill (dcfilter.lastinput.begin(), dcfilter.lastinput.end(), 0.0);
    std::fill (dcfilter.lastoutput.begin(), dcfilter.lastoutput.end(), 0.0);
}

void conditionstage::setrate (int workrate)
{
    limiterdamp.samplerate = workrate;
    limiterattack = functions::dampendvalue::springfor (0.01, limiterdamp.samplerate);
    limiterrelease = functions::dampendvalue::springfor (0.1, limiterdamp.samplerate);
    dcfilter.init (workrate, channelcount);
}

// DC blocker (unless the oversampler ran it), limiter and clip, then chew, in place on the work block.
// The channels are independent: they run in pairs, whose recursions the processor overlaps, with their memories in
// locals. Given the lowpass's poles (the lowpass comes next, at this rate), it may run the lowpass too, and says so.
TWNDL_WIDE_STAGE bool conditionstage::process (float* const* block, int length, bool blocked, parameterramps& ramps,
                                               std::array<float, presetvaluecount>& live, phasor* turning,
                                               const double* poles, double* lowpassmemory)
{
    auto& chewramp = ramps.rows[row::chew];
    bool chewing = false;
    // A still ramp's first sample stands for the whole block.
    const bool still = rampvalues (chewramp, live[row::chew], amounts.data(), length);
    for (int j = 0; j < (still ? 1 : length); ++j)
    {
        const float c = amounts[(size_t) j];
        if (c > 0.0f)
        {
            chewstage.setamount (c);
            deadzones[(size_t) j] = chewstage.deadzone();
            exponents[(size_t) j] = chewstage.exponent();
            chewing = true;
        }
    }
    if (still && chewing)
    {
        std::fill (deadzones.begin(), deadzones.begin() + length, deadzones[0]);
        std::fill (exponents.begin(), exponents.begin() + length, exponents[0]);
    }

    const auto& attack = limiterattack;
    const auto& release = limiterrelease;
    const auto state = [this] (int ch) {
        const auto c = (size_t) ch;
        return conditioning::channel { dcfilter.coefficient, dcfilter.lastinput[c], dcfilter.lastoutput[c],
                                       limiterdamp.position[c], limiterdamp.velocity[c] };
    };
    const auto keep = [this] (int ch, const conditioning::channel& s) {
        const auto c = (size_t) ch;
        dcfilter.lastinput[c] = s.lastinput;
        dcfilter.lastoutput[c] = s.lastoutput;
        limiterdamp.position[c] = s.gain;
        limiterdamp.velocity[c] = s.gainvelocity;
    };
    const auto resting = [this] {
        for (int ch = 0; ch < channelcount; ++ch)
            if (limiterdamp.position[(size_t) ch] != 1.0 || limiterdamp.velocity[(size_t) ch] != 0.0)
                return false;
        return true;
    };
    if (poles != nullptr && lowpassmemory != nullptr && ! chewing && ! blocked && channelcount % 2 == 0 && resting())
    {
        if (blockandlowpass (block, length, poles, lowpassmemory, turning))
            return true;
        // The DC blocker has run; the limiter takes it from there.
        blocked = true;
    }

    int ch = 0;
    if (blocked)
        for (; ch < channelcount; ++ch)
        {
            auto a = state (ch);
            a.limitfrom (block[ch], length, attack, release);
            keep (ch, a);
        }
    for (; ch + 1 < channelcount; ch += 2)
    {
        auto a = state (ch), b = state (ch + 1);
        conditioning::channel::run (a, b, block[ch], block[ch + 1], length, attack, release);
        keep (ch, a);
        keep (ch + 1, b);
    }
    if (ch < channelcount)
    {
        auto a = state (ch);
        a.run (block[ch], length, attack, release);
        keep (ch, a);
    }

    if (chewing)
        for (ch = 0; ch < channelcount; ++ch)
            chew::shapeblock (block[ch], amounts.data(), deadzones.data(), exponents.data(), length, widelanes);
    return false;
}

// With chew off and the limiter at rest, the DC blocker and the lowpass run in one loop, so that their recursions
// overlap instead of following each other. The lowpassed samples go into the block and the DC-blocked ones aside:
// if every DC-blocked sample lies within full scale, the limiter and the clip would have left them as they are, and
// the lowpassed ones stand; otherwise the DC-blocked ones come back, the lowpass's memory stays where it was, and
// the stages run one after the other from the DC-blocked samples. Either way, the samples the stages give one after
// the other. Two channels at a time (an even channel count). False when the lowpass's samples were not kept: the
// DC blocker has run either way.
TWNDL_WIDE_STAGE bool conditionstage::blockandlowpass (float* const* block, int length, const double* poles,
                                                       double* lowpassmemory, phasor* turning)
{
    const double coefficient = dcfilter.coefficient;
    bool within = true;
    // The LFO's next chunk turns along in the first pair's loop.
    phasor::rider turn {};
    if (turning != nullptr)
        turn = turning->ride();
    for (int ch = 0; ch < channelcount; ch += 2)
    {
        float* x = block[ch];
        float* y = block[ch + 1];
        float* xd = dcblocked.getWritePointer (ch);
        float* yd = dcblocked.getWritePointer (ch + 1);
        const auto inputs = memorypair::of (dcfilter.lastinput.data(), ch, false);
        const auto outputs = memorypair::of (dcfilter.lastoutput.data(), ch, false);
        __m128d lastinput = inputs.load(), lastoutput = outputs.load();
        __m128d memory = memorypair::of (lowpassmemory, ch, false).load();
        const __m128 magnitude = _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff));
        const __m128 one = _mm_set1_ps (1.0f);
        __m128 beyond = _mm_setzero_ps();
        for (int k = 0; k < length; ++k)
        {
            const __m128 d = conditioning::channel::blockpair (_mm_set_ps (0.0f, 0.0f, y[k], x[k]), coefficient,
                                                              lastinput, lastoutput);
            // Not a number counts as beyond full scale, as the limiter's own test has it.
            beyond = _mm_or_ps (beyond, _mm_cmpnle_ps (_mm_and_ps (d, magnitude), one));
            const __m128 l = poles[k] >= 0.0 ? lowpass::filterpair (d, poles[k], memory) : d;
            x[k] = _mm_cvtss_f32 (l);
            y[k] = _mm_cvtss_f32 (_mm_shuffle_ps (l, l, 1));
            xd[k] = _mm_cvtss_f32 (d);
            yd[k] = _mm_cvtss_f32 (_mm_shuffle_ps (d, d, 1));
            turn.step();
        }
        if (turning != nullptr && ch == 0)
            turning->keep (turn);
        turn = {};
        inputs.store (lastinput);
        outputs.store (lastoutput);
        // The lowpass's memory is kept only if its samples are.
        memorypair::of (lowpassahead.data(), ch, false).store (memory);
        within = within && (_mm_movemask_ps (beyond) & 3) == 0;
    }
    if (within)
    {
        for (int ch = 0; ch < channelcount; ++ch)
            lowpassmemory[(size_t) ch] = lowpassahead[(size_t) ch];
        return true;
    }
    for (int ch = 0; ch < channelcount; ++ch)
    {
        const float* from = dcblocked.getReadPointer (ch);
        std::copy (from, from + length, block[ch]);
    }
    return false;
}
