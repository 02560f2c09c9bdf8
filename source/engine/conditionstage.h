#pragma once

#include "engine/chew.h"
#include "engine/functions/dampendvalue.h"
#include "engine/functions/dc_filter.h"
#include "engine/oversampler.h"
#include "engine/phasor.h"
#include "engine/ramps.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <vector>

// The loop's conditioning at the work rate (twice the host rate while oversampling): the DC blocker, the limiter
// and the clip, then chew, in place on the work block.
// Threads: the audio thread's; `prepare` on the thread preparing the engine, never during a block.
class conditionstage
{
public:
    void prepare (int workrate, int channels, int maxchunk);
    // The DC blocker's memories emptied, the limiter at rest at unity, at this work rate.
    void reset (int workrate);
    // The rate the stage runs at from the next block (the oversampling switch); the DC blocker keeps its memories.
    void setrate (int workrate);

    // The work block of `length` samples, advancing the chew ramp; the DC blocker is left out where `blocked` (the
    // oversampler ran it on the way up). Given the lowpass's poles and its memories (the lowpass comes next, at this
    // rate), the lowpass may run here too: true when it did. `turning` may step along in the loops.
    bool process (float* const* block, int length, bool blocked, parameterramps& ramps,
                  std::array<float, presetvaluecount>& live, phasor* turning, const double* poles = nullptr,
                  double* lowpassmemory = nullptr);

    // The DC blocker as the oversampler runs it on the way up.
    halfbandoversampler::dcblocker dcblocker() noexcept
    {
        return { dcfilter.coefficient, dcfilter.lastinput.data(), dcfilter.lastoutput.data() };
    }
    int limiterrate() const noexcept { return limiterdamp.samplerate; }
    double dccoefficient() const noexcept { return dcfilter.coefficient; }

private:
    bool blockandlowpass (float* const* block, int length, const double* poles, double* lowpassmemory, phasor* turning);

    int channelcount = 0;
    // Whether the chew stage runs four samples per instruction, asked of the processor once.
    const bool widelanes = chew::haswidelanes();
    chew chewstage;
    dc_filter dcfilter;
    functions::dampendvalue limiterdamp;
    // The limiter's two springs (falling fast, recovering slowly), worked out when its rate changes.
    functions::dampendvalue::spring limiterattack, limiterrelease;
    // The DC-blocked samples, needed only if the limiter would not have left the block alone, and the lowpass's
    // memories, kept only if it would have.
    juce::AudioBuffer<float> dcblocked;
    std::vector<double> lowpassahead;
    // The chew ramp's values and what they make, at the work rate.
    std::vector<float> amounts;
    std::vector<double> deadzones, exponents;
};
