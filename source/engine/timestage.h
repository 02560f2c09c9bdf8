#pragma once

#include "engine/delaytime.h"
#include "engine/functions/dampendvalue.h"
#include "engine/phasor.h"
#include "engine/ramps.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <vector>

// The delay times: every channel's normalised time for each sample of a chunk, from the time (free or synced)
// and its place in the ping-pong, glided over a second where it moves, and modulated by the LFO.
// Threads: the audio thread's; `prepare` on the thread preparing the engine, never during a block.
class timestage
{
public:
    void prepare (int rate, int channels, int maxchunk);
    // Every glide lands with the next chunk; the LFO keeps its phase.
    void reset();
    // The chunk's n times, advancing the ramps of time, ping-pong and modulation amount (and their live values).
    // On the `first` chunk after a reset the glides start on their targets.
    void process (parameterramps& ramps, std::array<float, presetvaluecount>& live, bool first, double bpm, int n);

    // Each channel's times for the chunk.
    const float* const* times() const noexcept { return timebuffer.getArrayOfReadPointers(); }
    // The LFO's offset and depth at the last chunk's last sample.
    double offset() const noexcept { return lastoffset; }
    double depth() const noexcept { return lastdepth; }
    // The LFO's next chunk, which the loops of this one that wait on their recursions may turn ahead.
    phasor* turning() const noexcept { return turned; }
    // The longest time a delay is still gliding down from (rounded up to 1/4096), 0 once every glide is on its
    // target.
    float glidedfrom() const;

private:
    int samplerate = 0;
    int channelcount = 0;
    delaymodulation lfo;
    phasor* turned = nullptr;
    double lastoffset = 0.0, lastdepth = 0.0;
    functions::dampendvalue timedamp, moddamp;
    juce::AudioBuffer<float> timebuffer;
    // Each channel's place across the set (for ping-pong), and its last scaled time with the glide target it
    // gave, so the target is worked out again only when the time moves.
    std::vector<double> channelposition, lastscaled, lasttarget;
    // Per-sample values the channels share: the ramps, the free or synced time, the LFO's depth and offset.
    std::vector<float> time, amount, pingpong, post;
    std::vector<double> base, depthnow, offsetnow;
};
