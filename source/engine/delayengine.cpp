#include "engine/delayengine.h"

#include "engine/pingpong.h"

#include <algorithm>
#include <cmath>

// Sizing, clearing and the block: the host tempo and the pitch-shifter bypass are settled once per block, then the
// block runs in chunks of at most `maxchunk` samples through the stages. A clear empties every echo but keeps the
// write position (wrapped), the LFO phase and the last pitch.

delayengine::delayengine()
{
    live = parameterdefaults();
    for (size_t r = 0; r < live.size(); ++r)
        ramps.rows[r].setCurrentAndTargetValue (live[r]);
}

bool delayengine::prepare (int rate, int channels, int longestblock, bool oversampling)
{
    if (channels < 1 || longestblock < 1 || rate < 1)
    {
        engineready = false;
        return false;
    }
    samplerate = rate;
    channelcount = channels;
    oversamplingactive = oversampling;
    const int factor = oversamplingfactor();

    // Giving a ramp its length also lands it on its target. Chew's ramp advances at the work rate, inside the
    // oversampled part of the loop; every other ramp at the host rate.
    for (int r = 0; r < presetvaluecount; ++r)
    {
        const auto& rowinfo = parameterrows[(size_t) r];
        if (rowinfo.ramptime <= 0.0f)
            continue;
        const bool workrate = r == row::chew;
        ramps.rows[(size_t) r].reset (workrate ? (double) factor * samplerate : (double) samplerate, rowinfo.ramptime);
    }
    ramps.hold.reset ((double) samplerate, 0.002f);

    // A host block, or the tap floor where the block is longer; the floor is what keeps the feedback tap behind
    // everything the chunk writes, whatever the block size and rate.
    maxchunk = std::min (longestblock, delaytime::nearest (samplerate));

    timebuffer.setSize (channelcount, maxchunk, false, false, false);
    shared.resize (maxchunk);

    lowpassstate.assign ((size_t) channelcount, 0.0);
    lowpassahead.assign ((size_t) channelcount, 0.0);
    dcblocked.setSize (channelcount, maxchunk, false, false, false);
    subsonicstage.prepare (samplerate, channelcount);
    channelposition.resize ((size_t) channelcount);
    for (int ch = 0; ch < channelcount; ++ch)
        channelposition[(size_t) ch] = pingpong::position (ch, channelcount);
    lastscaled.assign ((size_t) channelcount, std::nan (""));
    lasttarget.assign ((size_t) channelcount, 0.0);
    reversecounter.assign ((size_t) channelcount, 0);

    // The shifter is tuned to the pitch it is made with; a block that brings another one retunes it.
    pitch.configure (samplerate, oversamplingactive, channelcount, maxchunk, live[row::pitch]);
    lastpitch = live[row::pitch];

    delay.resize (channelcount, delayline::lengthfor (samplerate, maxchunk));
    lfo.prepare (maxchunk);

    feedbackbuffer.setSize (channelcount, maxchunk, false, false, false);
    fadecopy.setSize (channelcount, 2 * maxchunk, false, false, false);
    channelpointers.assign ((size_t) channelcount, nullptr);

    dcfilter.init (factor * samplerate, channelcount);
    oversampler.prepare (channelcount, maxchunk);

    clear();
    engineready = true;

    setoversampling (oversamplingactive);
    return true;
}

void delayengine::chunkwork::resize (int n)
{
    for (auto* v : { &glide, &backoffset, &backvalue })
        v->assign ((size_t) n, 0.0);
    for (auto* v : { &where, &tap, &backwhere, &backtap, &fadewhere, &fadetap })
        v->assign ((size_t) n, 0.0f);
    fades.assign ((size_t) n, 0);
    for (auto* v : { &time, &amount, &reverseknob, &wetknob, &lowpassknob })
        v->assign ((size_t) n, 0.0f);
    for (auto* v : { &base, &depth, &offset, &latency, &reverse, &reversegain, &forwardgain, &wetgain, &drygain, &pole })
        v->assign ((size_t) n, 0.0);
    for (auto* v : { &pingpong, &post, &feedback, &hold })
        v->assign ((size_t) n, 0.0f);
    chew.assign (2 * (size_t) n, 0.0f); // at the work rate
    chewdeadzone.assign (2 * (size_t) n, 0.0);
    chewexponent.assign (2 * (size_t) n, 0.0);
}

void delayengine::clear()
{
    const int factor = oversamplingfactor();
    timedamp.reset (0.0, 1.0, samplerate, channelcount);
    postdamp.reset (0.0, 0.3, samplerate, channelcount);
    moddamp.reset (0.0, 0.5, samplerate, 1);
    limiterdamp.reset (1.0, 0.1, factor * samplerate, channelcount);
    latencydamp.reset (0.0, 0.01, samplerate, 2);

    std::fill (lowpassstate.begin(), lowpassstate.end(), 0.0);
    subsonicstage.clear();
    std::fill (lastscaled.begin(), lastscaled.end(), std::nan (""));
    std::fill (lasttarget.begin(), lasttarget.end(), 0.0);
    std::fill (reversecounter.begin(), reversecounter.end(), 0);
    firstblock = true;
    lastreverse = lastwet = -1.0;
    loopfade = 0;
    dip = {};

    delay.delaybuffer.clear();
    feedbackbuffer.clear();
    std::fill (dcfilter.lastinput.begin(), dcfilter.lastinput.end(), 0.0);
    std::fill (dcfilter.lastoutput.begin(), dcfilter.lastoutput.end(), 0.0);
    oversampler.reset();
    pitch.clear();
}

void delayengine::settarget (int r, float value, bool atonce)
{
    const auto i = (size_t) r;
    auto& ramp = ramps.rows[i];
    if (parameterrows[i].ramptime <= 0.0f)
        live[i] = value;
    else if (atonce)
    {
        ramp.setCurrentAndTargetValue (value);
        live[i] = value;
    }
    else if (! juce::approximatelyEqual (value, ramp.getTargetValue()))
        ramp.setTargetValue (value);
}

void delayengine::sethold (float hold, bool atonce)
{
    if (atonce)
    {
        ramps.hold.setCurrentAndTargetValue (hold);
        ramps.holdvalue = hold;
    }
    else if (! juce::approximatelyEqual (hold, ramps.hold.getTargetValue()))
        ramps.hold.setTargetValue (hold);
}

void delayengine::landramps (float hold)
{
    for (size_t i = 0; i < parameterrows.size(); ++i)
    {
        if (parameterrows[i].ramptime <= 0.0f)
            continue;
        auto& ramp = ramps.rows[i];
        ramp.setCurrentAndTargetValue (ramp.getTargetValue());
        live[i] = ramp.getTargetValue();
    }
    ramps.holdvalue = hold;
    ramps.hold.setCurrentAndTargetValue (hold);
}

void delayengine::setoversampling (bool on)
{
    if (! engineready)
        return;

    if (on)
        oversampler.reset();
    oversamplingactive = on;
    const int factor = oversamplingfactor();

    ramps.rows[row::chew].reset ((double) factor * samplerate, parameterrows[row::chew].ramptime);
    limiterdamp.samplerate = factor * samplerate;
    limiterattack = functions::dampendvalue::springfor (0.01, limiterdamp.samplerate);
    limiterrelease = functions::dampendvalue::springfor (0.1, limiterdamp.samplerate);
    dcfilter.init (factor * samplerate, channelcount);

    pitch.select (on);
}

void delayengine::syncreverse()
{
    if (reversecounter.size() < 2)
        return;
    const size_t source = live[row::pingpong] > 0.0f ? 0 : reversecounter.size() - 1;
    std::fill (reversecounter.begin(), reversecounter.end(), reversecounter[source]);
}

double delayengine::bypasschange (float p, bool& bypass)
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
    const double latencytarget = (bypass ? 0.0 : pitch.latency()) + (oversamplingactive ? oversampler.latency() : 0);
    if (bypass != pitchbypassed && ! firstblock)
    {
        // The loop crossfades between the shifted and the plain signal (shiftloop). Going into bypass, the shifter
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
        // The compensation jumps; both taps dip out and back in around the jump, so that neither reads across it.
        for (size_t lane = 0; lane < 2; ++lane)
        {
            dipheld[lane] = latencydamp.position[lane];
            dip[lane] = 2 * diphalf();
        }
        latencydamp.position[0] = latencytarget;
        latencydamp.position[1] = latencytarget;
    }
    // After a reset everything starts afresh, the shifter too: nothing to fade from.
    pitchbypassed = bypass;
    return latencytarget;
}

delayengine::readouts delayengine::process (float* const* io, int samples, double tempo, levelmeter meter)
{
    readouts out;
    out.level = meter;
    if (! engineready || samples < 1)
        return out;

    const float p = live[row::pitch];
    bool bypass = true;
    const double latencytarget = bypasschange (p, bypass);

    lastoffset = 0.0;
    lastdepth = 0.0;
    blockbpm = live[row::sync] > 0.0f ? tempo : 0.0;
    for (int start = 0, n; (n = std::min (samples - start, maxchunk)) >= 1; start += n)
    {
        // (a. The retune came before the first chunk.) b, c. Delay times, then the loop input from the feedback tap.
        delaytimes (n);
        feedbacktap (io, start, n, latencytarget);

        // d. The work block: the loop input, at twice the rate while oversampling.
        const bool over = oversamplingactive;
        const bool highrate = samplerate > 96000;
        float* const* loop = feedbackbuffer.getArrayOfWritePointers();
        // While oversampling, the DC blocker rides along in the upsampler's loop, and below 96 kHz the lowpass in
        // the downsampler's: the same arithmetic, but their recursions overlap the filters'.
        const halfbandoversampler::dcblocker dc { dcfilter.coefficient, dcfilter.lastinput.data(), dcfilter.lastoutput.data() };
        if (over)
            oversampler.up (loop, n, sharedloops ? &dc : nullptr, sharedloops ? turning : nullptr);
        const int worklength = over ? 2 * n : n;
        for (int ch = 0; ch < channelcount; ++ch)
            channelpointers[(size_t) ch] = over ? oversampler.work()[ch] : loop[ch];

        // e. DC blocker, limiter, clip and chew, at the work rate. Where the lowpass follows at once (no
        // oversampling, the shifter idle), its poles come first, so that it can run in the same loop.
        const bool lowpassnext = sharedloops && ! over && bypass && loopfade == 0;
        bool lowpassing = lowpassnext && lowpasspoles (n);
        const bool lowpassdone = condition (channelpointers.data(), worklength, over && sharedloops,
                                            lowpassing ? shared.pole.data() : nullptr);

        // f. Above 96 kHz the shifter runs at the host rate: come down before it.
        if (over && highrate)
        {
            oversampler.down (loop, n);
            for (int ch = 0; ch < channelcount; ++ch)
                channelpointers[(size_t) ch] = loop[ch];
        }

        // g. Pitch.
        if (! bypass || loopfade > 0)
            shiftloop (channelpointers.data(), highrate ? n : (over ? worklength : n), bypass);

        // h. Otherwise come down after it, and i. lowpass at the host rate.
        if (! lowpassnext)
            lowpassing = lowpasspoles (n);
        if (over && ! highrate)
        {
            const halfbandoversampler::lowpassing poles { shared.pole.data(), lowpassstate.data() };
            oversampler.down (loop, n, lowpassing && sharedloops ? &poles : nullptr);
        }
        if (lowpassing && ! lowpassdone && ! (over && ! highrate && sharedloops))
            lowpassfilter (n);
        // Below hearing kept out while the pitch goes down.
        if (p < -0.005f)
            for (int ch = 0; ch < channelcount; ++ch)
                subsonicstage.run (feedbackbuffer.getWritePointer (ch), n, ch);
        else
            subsonicstage.stop();

        // j. Output mix and the write into the delay line.
        outputstage (io, start, n, latencytarget, out.level);

        // Only the first chunk after a reset snaps its glides.
        firstblock = false;
    }

    out.modoffset = (float) lastoffset;
    out.moddepth = (float) lastdepth;
    out.glidedtime = glidedfrom();
    return out;
}

float delayengine::glidedfrom() const
{
    // Rounded up to a step of 1.5 ms, so that the tail a host hears of moves in steps, not with every sample.
    double gliding = 0.0;
    for (size_t c = 0; c < lasttarget.size(); ++c)
        if (timedamp.position[c] > lasttarget[c] + 1e-6)
            gliding = std::max (gliding, timedamp.position[c]);
    return (float) (std::ceil (gliding * 4096.0) / 4096.0);
}
