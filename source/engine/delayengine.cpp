#include "engine/delayengine.h"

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

    times.prepare (samplerate, channelcount, maxchunk);
    compensation.prepare (samplerate);
    tap.prepare (samplerate, channelcount, maxchunk);
    conditioner.prepare (factor * samplerate, channelcount, maxchunk);
    shifter.prepare (samplerate, oversamplingactive, channelcount, maxchunk, live[row::pitch]);
    filter.prepare (samplerate, channelcount, maxchunk);
    toolkit.prepare (samplerate, channelcount, maxchunk);
    subsonicstage.prepare (samplerate, channelcount);
    output.prepare (samplerate, channelcount, maxchunk);

    delay.resize (channelcount, delayline::lengthfor (samplerate, maxchunk));
    feedbackbuffer.setSize (channelcount, maxchunk, false, false, false);
    channelpointers.assign ((size_t) channelcount, nullptr);
    oversampler.prepare (channelcount, maxchunk);

    clear();
    engineready = true;

    setoversampling (oversamplingactive);
    return true;
}

void delayengine::clear()
{
    times.reset();
    output.reset();
    conditioner.reset (oversamplingfactor() * samplerate);
    compensation.reset();
    filter.reset();
    toolkit.reset();
    subsonicstage.clear();
    shifter.reset();
    firstblock = true;

    delay.delaybuffer.clear();
    feedbackbuffer.clear();
    oversampler.reset();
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
    conditioner.setrate (factor * samplerate);
    shifter.select (on);
}

void delayengine::syncreverse()
{
    output.syncreverse (live[row::pingpong]);
}

delayengine::readouts delayengine::process (float* const* io, int samples, double tempo, levelmeter meter)
{
    readouts out;
    out.level = meter;
    if (! engineready || samples < 1)
        return out;

    // (a.) The block's one retune, before its first chunk, and the latency both taps compensate.
    const float p = live[row::pitch];
    bool bypass = true;
    const double latencytarget
        = shifter.settle (p, firstblock, oversamplingactive ? oversampler.latency() : 0, compensation, bypass);

    const double blockbpm = live[row::sync] > 0.0f ? tempo : 0.0;
    for (int start = 0, n; (n = std::min (samples - start, maxchunk)) >= 1; start += n)
    {
        // b, c. Delay times, then the loop input from the feedback tap.
        times.process (ramps, live, firstblock, blockbpm, n);
        float* const* loop = feedbackbuffer.getArrayOfWritePointers();
        tap.process (io, start, n, ramps, live, times.times(), delay, compensation, latencytarget, firstblock, loop);

        // d. The work block: the loop input, at twice the rate while oversampling.
        const bool over = oversamplingactive;
        const bool highrate = samplerate > 96000;
        phasor* turning = times.turning();
        // While oversampling, the DC blocker rides along in the upsampler's loop, and below 96 kHz the lowpass in
        // the downsampler's: the same arithmetic, but their recursions overlap the filters'.
        const auto dc = conditioner.dcblocker();
        if (over)
            oversampler.up (loop, n, sharedloops ? &dc : nullptr, sharedloops ? turning : nullptr);
        const int worklength = over ? 2 * n : n;
        for (int ch = 0; ch < channelcount; ++ch)
            channelpointers[(size_t) ch] = over ? oversampler.work()[ch] : loop[ch];

        // e. DC blocker, limiter, clip and chew, at the work rate. Where the lowpass follows at once (no
        // oversampling, the shifter idle), its poles come first, so that it can run in the same loop.
        const bool lowpassnext = sharedloops && ! over && bypass && ! shifter.fading();
        bool lowpassing = lowpassnext && filter.poles (ramps, live, n);
        const bool lowpassdone = conditioner.process (channelpointers.data(), worklength, over && sharedloops, ramps,
                                                      live, turning, lowpassing ? filter.chunkpoles() : nullptr,
                                                      filter.memory());

        // f. Above 96 kHz the shifter runs at the host rate: come down before it.
        if (over && highrate)
        {
            oversampler.down (loop, n);
            for (int ch = 0; ch < channelcount; ++ch)
                channelpointers[(size_t) ch] = loop[ch];
        }

        // g. Pitch.
        if (shifter.running (bypass))
            shifter.process (channelpointers.data(), highrate ? n : (over ? worklength : n), bypass);

        // h. Otherwise come down after it, and i. lowpass at the host rate.
        if (! lowpassnext)
            lowpassing = filter.poles (ramps, live, n);
        if (over && ! highrate)
        {
            const halfbandoversampler::lowpassing poles { filter.chunkpoles(), filter.memory() };
            oversampler.down (loop, n, lowpassing && sharedloops ? &poles : nullptr);
        }
        if (lowpassing && ! lowpassdone && ! (over && ! highrate && sharedloops))
            filter.process (loop, n);
        toolkit.loop (loop, n);
        // Below hearing kept out while the pitch goes down.
        if (p < -0.005f)
            for (int ch = 0; ch < channelcount; ++ch)
                subsonicstage.run (loop[ch], n, ch);
        else
            subsonicstage.stop();

        // j. Output mix and the write into the delay line.
        const double* duck = toolkit.duckgains (io, start, n);
        output.process (io, start, n, ramps, live, firstblock, times.times(), feedbackbuffer.getArrayOfReadPointers(),
                        delay, compensation, latencytarget, out.level, duck);

        // Only the first chunk after a reset snaps its glides.
        firstblock = false;
    }

    out.modoffset = (float) times.offset();
    out.moddepth = (float) times.depth();
    out.glidedtime = times.glidedfrom();
    return out;
}
