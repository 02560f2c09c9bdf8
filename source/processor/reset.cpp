#include "processor/processor.h"

#include "engine/pingpong.h"

#include <algorithm>
#include <cmath>

// Preparation, the engine reset, the host's reset and the oversampling switch. A reset clears every echo but keeps
// the write position (wrapped), the LFO phase and the last pitch.

void TWNDLAudioProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    // At a rate the engine cannot run at (a host that passes a non-number, zero or an absurd rate), it stays
    // unprepared and the blocks pass the input through untouched.
    if (! supportsrate (sampleRate))
    {
        engineready = false;
        samplerate = 0;
        return;
    }

    // A fresh instance at a high rate starts without oversampling, unless someone chose it; one that has run or
    // loaded a state keeps it.
    if (sampleRate > 60000.0 && ! started && ! oversamplingchosen)
    {
        switches.oversamplingon = false;
        setnormalized (oversamplingindex, 0.0f);
    }

    blocksize = samplesPerBlock;
    samplerate = (int) sampleRate;
    // The host has settled the layout by now, so the engine is built here, off the audio thread: the six-second
    // line and the pitch shifter's warm-up would otherwise stall the first block. A block with another channel
    // count still rebuilds it where it arrives.
    channelcount = std::max (getTotalNumInputChannels(), getTotalNumOutputChannels());
    reseteverything();
}

void TWNDLAudioProcessor::reseteverything()
{
    if (channelcount < 1 || blocksize < 1 || ! supportsrate (samplerate))
    {
        engineready = false;
        return;
    }

    // No block runs while the engine is rebuilt, so pending changes and the switch are taken as they are now.
    takeparameterchanges();
    oversamplingactive = switches.oversamplingon;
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
    maxchunk = std::min (blocksize, delaytime::nearest (samplerate));

    timebuffer.setSize (channelcount, maxchunk, false, false, false);
    shared.resize (maxchunk);

    lowpassstate.assign ((size_t) channelcount, 0.0);
    subsonicstage.prepare (samplerate, channelcount);
    channelposition.resize ((size_t) channelcount);
    for (int ch = 0; ch < channelcount; ++ch)
        channelposition[(size_t) ch] = pingpong::position (ch, channelcount);
    lastscaled.assign ((size_t) channelcount, std::nan (""));
    lasttarget.assign ((size_t) channelcount, 0.0);
    reversecounter.assign ((size_t) channelcount, 0);

    pitch.configure (samplerate, oversamplingactive, channelcount, maxchunk, livevalues.values[row::pitch]);

    delay.resize (channelcount, delayline::lengthfor (samplerate, maxchunk));

    feedbackbuffer.setSize (channelcount, maxchunk, false, false, false);
    fadecopy.setSize (channelcount, 2 * maxchunk, false, false, false);
    channelpointers.assign ((size_t) channelcount, nullptr);

    dcfilter.init (factor * samplerate, channelcount);
    oversampler.prepare (channelcount, maxchunk);

    clearengine();
    engineready = true;

    setoversampling (oversamplingactive);
}

void TWNDLAudioProcessor::clearengine()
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
    glidedtime = 0.0f;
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

void TWNDLAudioProcessor::reset()
{
    if (! engineready)
        return;
    takeparameterchanges (true);
    for (size_t i = 0; i < parameterrows.size(); ++i)
    {
        if (parameterrows[i].ramptime <= 0.0f)
            continue;
        auto& ramp = ramps.rows[i];
        ramp.setCurrentAndTargetValue (ramp.getTargetValue());
        livevalues.values[i] = ramp.getTargetValue();
    }
    ramps.holdvalue = switches.holdtarget.load();
    ramps.hold.setCurrentAndTargetValue (ramps.holdvalue);
    clearengine();
}

void TWNDLAudioProcessor::setoversampling (bool on)
{
    if (! engineready)
        return;

    if (on)
    {
        if (channelcount < 1)
            return;
        oversampler.reset();
    }
    oversamplingactive = on;
    const int factor = oversamplingfactor();

    ramps.rows[row::chew].reset ((double) factor * samplerate, parameterrows[row::chew].ramptime);
    limiterdamp.samplerate = factor * samplerate;
    limiterattack = functions::dampendvalue::springfor (0.01, limiterdamp.samplerate);
    limiterrelease = functions::dampendvalue::springfor (0.1, limiterdamp.samplerate);
    dcfilter.init (factor * samplerate, channelcount);

    pitch.select (on);
}
