#pragma once

#include "engine/latencycompensation.h"
#include "engine/pitchstage.h"

#include <juce_audio_basics/juce_audio_basics.h>

// The loop through the pitch shifter: bypassed at a pitch of 0, crossfaded between the shifted and the plain signal
// where the bypass changes, and retuned between blocks.
// Threads: the audio thread's; `prepare` on the thread preparing the engine, never during a block.
class shiftstage
{
public:
    void prepare (int rate, bool oversampling, int channels, int maxchunk, float semitones);
    // Emptied, no crossfade under way.
    void reset();
    // The shifter for the oversampling switch.
    void select (bool oversampling) { pitch.select (oversampling); }

    // A block's pitch `p`: retunes the shifter where it moved, and says whether it is bypassed. Returns the latency
    // the taps compensate, the shifter's and `looplatency` (the oversampler's); where the bypass changed (never on
    // the `first` block after a reset, which starts afresh) the compensation jumps and the loop starts to crossfade.
    double settle (float p, bool first, int looplatency, latencycompensation& compensation, bool& bypass);
    // Whether the loop goes through the stage this block, and whether a crossfade is still under way.
    bool running (bool bypass) const noexcept { return ! bypass || loopfade > 0; }
    bool fading() const noexcept { return loopfade > 0; }
    // m frames of the loop at the shifter's rate, in place.
    void process (float* const* x, int m, bool bypass);

    double pitchnow() const noexcept { return pitch.pitchnow(); }
    int ratenow() const noexcept { return pitch.ratenow(); }
    int groupcount() const noexcept { return pitch.groupcount(); }

private:
    pitchstage pitch;
    int channelcount = 0;
    bool pitchbypassed = true;
    float lastpitch = 0.0f;
    // Frames of the loop's crossfade at a bypass change still to come (at the shifter's rate), and the copy of the
    // plain signal it needs.
    int loopfade = 0;
    juce::AudioBuffer<float> fadecopy;
};
