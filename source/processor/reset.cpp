#include "processor/processor.h"

#include <algorithm>

// Preparation and the host's reset: the engine sized for the host's rate, block and layout, or cleared where it
// stands.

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
    // Changes still pending stay so: the next block takes them, landing on them as the first block does.
    const bool ready = channelcount >= 1 && blocksize >= 1 && supportsrate (samplerate)
                       && engine.prepare (samplerate, channelcount, blocksize, switches.oversamplingon);
    if (ready)
        glidedtime = 0.0f;
    engineready = ready;
}

void TWNDLAudioProcessor::reset()
{
    if (! engineready)
        return;
    takeparameterchanges (true);
    engine.landramps (switches.holdtarget.load());
    engine.clear();
    glidedtime = 0.0f;
}
