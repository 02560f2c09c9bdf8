#include "processor/processor.h"

void TWNDLAudioProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    // A fresh instance at a high rate starts without oversampling; one that has run or loaded a state keeps it.
    if (sampleRate > 60000.0 && ! started)
    {
        paramtable.oversamplingon = false;
        setnormalized ("oversampling", 0.0f);
    }

    blocksize = samplesPerBlock;
    samplerate = (int) sampleRate;
    reseteverything();
}

void TWNDLAudioProcessor::reseteverything()
{
    if (channelcount < 1 || blocksize < 1)
        return;

    // No block runs while the engine is rebuilt, so the switches can be taken as they are now.
    takeparameterchanges();
    oversamplingactive = paramtable.oversamplingon;
    const int factor = oversamplingfactor();

    for (auto& spec : paramtable.specs)
    {
        if (spec.ramptime <= 0.0f)
            continue;
        const bool workrate = spec.id == "chew";
        spec.smoother.reset (workrate ? (double) factor * samplerate : (double) samplerate, spec.ramptime);
    }
    paramtable.holdsmooth.reset ((double) samplerate, 0.002f);

    maxchunk = blocksize < 0.02 * samplerate ? blocksize : 512;

    timedamp.reset (0.0, 1.0, samplerate, channelcount);
    postdamp.reset (0.0, 0.3, samplerate, channelcount);
    moddamp.reset (0.0, 0.5, samplerate, 1);
    limiterdamp.reset (1.0, 0.1, factor * samplerate, channelcount);
    latencydamp.reset (0.0, 0.01, samplerate, 2);

    lowpassstate.assign ((size_t) channelcount, 0.0);
    reversecounter.assign ((size_t) channelcount, 0);
    firstblock = true;

    dcfilter.init (factor * samplerate, channelcount);
    std::fill (dcfilter.lastinput.begin(), dcfilter.lastinput.end(), 0.0);
    std::fill (dcfilter.lastoutput.begin(), dcfilter.lastoutput.end(), 0.0);

    engineready = true;
    setoversampling (oversamplingactive);
}

void TWNDLAudioProcessor::setoversampling (bool on)
{
    if (! engineready)
        return;
    if (on && channelcount < 1)
        return;

    oversamplingactive = on;
    const int factor = oversamplingfactor();

    auto& chew = paramtable.specs[row::chew];
    chew.smoother.reset ((double) factor * samplerate, chew.ramptime);
    limiterdamp.samplerate = factor * samplerate;
    dcfilter.init (factor * samplerate, channelcount);
}
