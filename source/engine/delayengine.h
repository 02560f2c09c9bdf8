#pragma once

#include "engine/latencycompensation.h"
#include "engine/conditionstage.h"
#include "engine/delayline.h"
#include "engine/delaytime.h"
#include "engine/functions/functions.h"
#include "engine/lowpassstage.h"
#include "engine/outputstage.h"
#include "engine/oversampler.h"
#include "engine/ramps.h"
#include "engine/shiftstage.h"
#include "engine/subsonic.h"
#include "engine/tapstage.h"
#include "engine/timestage.h"
#include "engine/toolkitstage.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <vector>

struct enginereference;

// The delay engine: the feedback loop and everything on it, for one layout at one rate. A plug-in shell sizes it
// (`prepare`), sets its live values and ramps between chunks, and runs it over the host's blocks (`process`); it
// knows nothing of hosts, parameters or threads beyond that. It runs each block in chunks through its stages, each
// a class with its own state: the delay times, the feedback tap, the conditioning (DC blocker, limiter, clip,
// chew) at the work rate, the pitch shifter, the lowpass, the low cut and the bounce, a subsonic filter while the
// pitch goes down, and the output (ducked where asked).
//
// The loop is closed through the delay line itself: the output stage writes the processed feedback signal, and
// the next chunk's feedback tap reads it back, so everything in between acts on every repeat.
// Threads: `prepare` on the thread preparing the plug-in (never during a block), or the audio thread when a block
// brings another channel count (the one place the engine allocates); everything else on the audio thread.
class delayengine
{
public:
    // The dry level summed for a meter, carried from block to block by the shell (the editor empties it).
    using levelmeter = outputstage::levelmeter;

    // What one block leaves for the editor and the host.
    struct readouts
    {
        levelmeter level;
        // The LFO's offset and depth at the block's last sample.
        float modoffset = 0.0f;
        float moddepth = 0.0f;
        // The longest time a delay is still gliding down from (normalised, rounded up to 1/4096), 0 once every
        // glide is on its target: the repeats it holds still come that late, whatever the knob says now.
        float glidedtime = 0.0f;
    };

    delayengine();

    // Sized and cleared for the rate, the channels and the longest block the host sends, with the oversampling
    // switch as given; the ramps land on their targets. False (and the engine unready) for a size it cannot run.
    bool prepare (int rate, int channels, int longestblock, bool oversampling);
    // Back to silence at the present size: lines, loop, shifter and filters emptied, the delay times landing on
    // their targets with the next block. Allocates nothing.
    void clear();
    // The next block starts where the values are, as the first block after a reset does: the delay times, the
    // modulation depth and the ping-pong land instead of gliding, while the line keeps what it holds.
    void land() noexcept { firstblock = true; }
    // A row's new value: its ramp glides there, or with `atonce` lands on it with the live value (a row without a
    // ramp takes it at once either way).
    void settarget (int row, float value, bool atonce);
    // Ducking, low cut or bounce (`toolkitstage::control`), 0 to 1: its ramp glides there, or with `atonce` lands.
    void settoolkit (int control, float value, bool atonce) { toolkit.settarget (control, value, atonce); }
    // The hold state's new value (0 or 1): its ramp runs there over 2 ms, or with `atonce` is there.
    void sethold (float hold, bool atonce);
    // Every ramp on its target and each live value with it, the hold ramp on `hold`.
    void landramps (float hold);
    // The loop's work rate for the oversampling switch, between chunks.
    void setoversampling (bool on);
    // Lines up the reverse cycles of all channels, taking them from the side the ping-pong leaves at full length.
    void syncreverse();

    // One host block in place: `io` holds the engine's channels, the dry input in and the mix out. `tempo` is
    // the host's tempo for synced times (ignored while the time is free). The meter goes on from `meter`.
    readouts process (float* const* io, int samples, double tempo, levelmeter meter);

    bool ready() const noexcept { return engineready; }
    // True until the first chunk after a clear or a landing has run.
    bool fresh() const noexcept { return firstblock; }
    int channels() const noexcept { return channelcount; }
    int rate() const noexcept { return samplerate; }
    // The longest chunk the block is cut into: a host block, or the tap floor where the block is longer.
    int chunk() const noexcept { return maxchunk; }
    bool oversampling() const noexcept { return oversamplingactive; }
    // What the engine is made of, for tests and meters: where each channel's reversed reader stands in its
    // period, the delay line's length and width, the rate the limiter and the DC blocker run at, and the
    // shifter's pitch, rate and groups of channels.
    const std::vector<double>& reversecounters() const noexcept { return output.reversecounters(); }
    int linelength() const noexcept { return delay.length; }
    int linechannels() const noexcept { return delay.delaybuffer.getNumChannels(); }
    int limiterrate() const noexcept { return conditioner.limiterrate(); }
    double dccoefficient() const noexcept { return conditioner.dccoefficient(); }
    double shifterpitch() const noexcept { return shifter.pitchnow(); }
    int shifterrate() const noexcept { return shifter.ratenow(); }
    int shiftergroups() const noexcept { return shifter.groupcount(); }

    // The current, smoothed value of each preset row in real units, and the ramps towards their targets.
    std::array<float, presetvaluecount> live {};
    parameterramps ramps;

private:
    friend struct enginereference;

    int oversamplingfactor() const noexcept { return oversamplingactive ? 2 : 1; }

    bool engineready = false;
    int channelcount = 0;
    int samplerate = 0;
    int maxchunk = 0;
    bool firstblock = true;
    bool oversamplingactive = true;
    // The DC blocker and the lowpass ride along in the loops of the stages beside them (the oversampler's, or each
    // other's) wherever that gives the same output; off, each runs in a loop of its own, the reference the shared
    // loops are tested against.
    bool sharedloops = true;

    delayline delay;
    // The loop signal of a chunk at the host rate, and the channels the work rate's stages run on.
    juce::AudioBuffer<float> feedbackbuffer;
    std::vector<float*> channelpointers;

    timestage times;
    latencycompensation compensation;
    tapstage tap;
    halfbandoversampler oversampler;
    conditionstage conditioner;
    shiftstage shifter;
    lowpassstage filter;
    toolkitstage toolkit;
    subsonic subsonicstage;
    outputstage output;
};
