#pragma once

#include "engine/chew.h"
#include "engine/delayline.h"
#include "engine/delaytime.h"
#include "engine/functions/functions.h"
#include "engine/lowpass.h"
#include "engine/oversampler.h"
#include "engine/pitchstage.h"
#include "engine/ramps.h"
#include "engine/subsonic.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <vector>

// The delay engine: the feedback loop and everything on it, for one layout at one rate. A plug-in shell sizes it
// (`prepare`), sets its live values and ramps between chunks, and runs it over the host's blocks (`process`); it
// knows nothing of hosts, parameters or threads beyond that.
//
// The loop is closed through the delay line itself: the output stage writes the processed feedback signal, and
// the next chunk's feedback tap reads it back, so everything in between acts on every repeat.
// Threads: `prepare` on the thread preparing the plug-in (never during a block), or the audio thread when a block
// brings another channel count (the one place the engine allocates); everything else on the audio thread.
class delayengine
{
public:
    // The dry level summed for a meter, carried from block to block by the shell (the editor empties it).
    struct levelmeter
    {
        float sum = 0.0f;
        int count = 0;
    };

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
    const std::vector<int>& reversecounters() const noexcept { return reversecounter; }
    int linelength() const noexcept { return delay.length; }
    int linechannels() const noexcept { return delay.delaybuffer.getNumChannels(); }
    int limiterrate() const noexcept { return limiterdamp.samplerate; }
    double dccoefficient() const noexcept { return dcfilter.coefficient; }
    double shifterpitch() const noexcept { return pitch.pitchnow(); }
    int shifterrate() const noexcept { return pitch.ratenow(); }
    int shiftergroups() const noexcept { return pitch.groupcount(); }

    // The current, smoothed value of each preset row in real units, and the ramps towards their targets.
    std::array<float, presetvaluecount> live {};
    parameterramps ramps;

    // The output stage runs in passes over a chunk wherever that gives the same output; off, it goes sample by
    // sample throughout, the reference the passes are tested against.
    bool outputpasses = true;
    // The DC blocker and the lowpass ride along in the loops of the stages beside them (the oversampler's, or each
    // other's) wherever that gives the same output; off, each runs in a loop of its own, the reference the shared
    // loops are tested against.
    bool sharedloops = true;

private:
    int oversamplingfactor() const noexcept { return oversamplingactive ? 2 : 1; }

    // The stages of one chunk, one file each.
    void delaytimes (int n);
    void feedbacktap (float* const* io, int start, int n, double latencytarget);
    // The DC blocker runs here unless the oversampler ran it on the way up (`blocked`). Given the lowpass's poles,
    // the lowpass may run here too (true when it did).
    bool condition (float* const* block, int length, bool blocked, const double* poles = nullptr);
    bool blockandlowpass (float* const* block, int length, const double* poles);
    // Stage g: m frames of the loop at the shifter's rate through the shifter, or, where the bypass just changed,
    // the crossfade between its output and the plain signal.
    void shiftloop (float* const* x, int m, bool bypass);
    // The lowpass's pole for each sample of the chunk (advancing its ramp); false when it is off throughout. Then
    // the lowpass itself with those poles.
    bool lowpasspoles (int n);
    void lowpassfilter (int n);
    void outputstage (float* const* io, int start, int n, double latencytarget, levelmeter& meter);
    double reverseread (const float* line, int& counter, int writeposition, double t, double e);
    void forwardtaps (int ch, int n, double target, double& position, double& velocity);
    bool reversedpasses (int ch, int n, float* out, double target, double& position, double& velocity);
    // The bypass of the pitch shifter for this block's pitch, and the compensation the taps read with.
    double bypasschange (float pitchnow, bool& bypass);
    float glidedfrom() const;

    // Around a jump of the compensation, each tap dips out over 5 ms at its old distance and back in at the new
    // one: it holds the old distance in the dip's first half (in `latency`, for the chunk's n samples), and gives
    // its gain at sample k of the chunk; `stepdip` moves the dip on by the chunk.
    int diphalf() const noexcept { return std::max (1, samplerate / 200); }
    void holddip (size_t lane, double* latency, int n) const;
    double dipgain (size_t lane, int k) const;
    void stepdip (size_t lane, int n) { dip[lane] = std::max (0, dip[lane] - n); }

    bool engineready = false;
    int channelcount = 0;
    int samplerate = 0;
    int maxchunk = 0;
    bool firstblock = true;
    bool pitchbypassed = true;
    float lastpitch = 0.0f;
    bool oversamplingactive = true;
    // Whether the chew stage runs four samples per instruction, asked of the processor once.
    const bool widelanes = chew::haswidelanes();

    delayline delay;
    juce::AudioBuffer<float> timebuffer;
    juce::AudioBuffer<float> feedbackbuffer;
    std::vector<float*> channelpointers;
    halfbandoversampler oversampler;
    pitchstage pitch;
    delaymodulation lfo;
    // The LFO's next chunk, turned ahead in the loops of this one that wait on their recursions.
    phasor* turning = nullptr;
    chew chewstage;
    lowpass lowpassstage;
    subsonic subsonicstage;

    functions::dampendvalue timedamp;
    functions::dampendvalue postdamp;
    functions::dampendvalue moddamp;
    functions::dampendvalue limiterdamp;
    // The limiter's two springs (falling fast, recovering slowly), worked out when its rate changes.
    functions::dampendvalue::spring limiterattack, limiterrelease;
    functions::dampendvalue latencydamp;
    dc_filter dcfilter;
    std::vector<double> lowpassstate;
    // The conditioning's DC-blocked samples, needed only if the limiter would not have left the block alone, and
    // the lowpass's memories, kept only if it would have.
    juce::AudioBuffer<float> dcblocked;
    std::vector<double> lowpassahead;
    std::vector<int> reversecounter;
    // Each channel's place across the set (for ping-pong), and its last scaled time with the glide target it
    // gave, so the target is worked out again only when the time moves.
    std::vector<double> channelposition, lastscaled, lasttarget;

    // Per-sample values a stage shares between its channels, one entry per chunk sample.
    struct chunkwork
    {
        std::vector<double> base, depth, offset, latency, reverse, reversegain, forwardgain, wetgain, drygain, pole;
        std::vector<float> pingpong, post, feedback, hold, chew;
        std::vector<double> chewdeadzone, chewexponent;
        // One channel's scratch: its glide, its tap positions and what the taps read; for the reversed reader, its
        // offsets behind the write position, where it reads and what it reads, and the samples of its crossfades
        // with where and what their second reads read.
        std::vector<double> glide, backoffset, backvalue;
        std::vector<float> where, tap, backwhere, backtap, fadewhere, fadetap;
        std::vector<int> fades;
        // Knob ramps of a chunk.
        std::vector<float> time, amount, reverseknob, wetknob, lowpassknob;

        void resize (int n);
    };
    chunkwork shared;

    // Frames of the loop's crossfade at a bypass change still to come (at the shifter's rate), the copy of the plain
    // signal it needs, and each tap's dip around the compensation's jump (lanes as in latencydamp): samples to go,
    // and the compensation it keeps until the middle.
    int loopfade = 0;
    juce::AudioBuffer<float> fadecopy;
    std::array<int, 2> dip {};
    std::array<double, 2> dipheld {};

    // Gains of the equal-power mixes, kept while reverse and wet sit still.
    double lastreverse = -1.0, lastwet = -1.0;
    double reversegain = 0.0, forwardgain = 1.0, wetgain = 0.0, drygain = 1.0;
    double lastoffset = 0.0, lastdepth = 0.0;
    double blockbpm = 120.0;
};
