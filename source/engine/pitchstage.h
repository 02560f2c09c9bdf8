#pragma once

#include "engine/transposer.h"

#include <soundtouch/SoundTouch.h>

#include <array>
#include <memory>
#include <vector>

// The pitch shifter of the feedback loop: a time-stretch (SoundTouch, tempo only) that changes the length of the
// signal by the pitch factor without changing its pitch, then a band-limited reading of the stretched signal at
// that factor (`transposer`), which brings the length back and moves the pitch.
//
// The stretch works in batches: it cuts the signal into segments and puts out a whole segment once it holds the
// input the segment and its search need. So that the loop hears the shifted signal at one steady delay, an
// emptied shifter first gives silence for as long as the first batch and the reading's look-ahead take, and the
// reading starts after it; from then on the reading never waits for the stretch. That delay (what enters now comes
// out this much later, the segments' middles counted) is worked out from how the stretch cuts, which the shifter
// sets itself, and from the frames on their way through.
//
// Everything happens on the audio thread, in the chunk where it is asked for, so the sound never depends on the
// host's pace, and nothing allocates there: a new pitch is a new tempo for the stretch (lengths worked out again,
// nothing grown) and a new speed for the reading. A change of rate would grow the stretch's buffers, so there is
// none: the shifters for the host rate and for twice the host rate are both made ready by `configure`, and the
// oversampling switch only changes which of them the loop feeds.
//
// The stretch takes at most sixteen interleaved channels, so a wider layout is split into groups, each with a
// shifter of its own. The groups are set alike and fed the same frames, so their batches, and with them every
// channel's repeats, stay in step.
// Threads: the audio thread's; sizing (prepare, configure, resize) on the thread preparing the engine, never
// during a block.
class pitchstage
{
public:
    static constexpr int maxchannels = 16;

    // The rate the shifter runs at: the host rate doubled while oversampling up to 96 kHz, else the host rate
    // (at most 192 kHz).
    static int runrate (int hostrate, bool oversampling);

    // The shifters a layout of `channels` channels needs.
    static int groupsfor (int channels) noexcept
    {
        return channels <= maxchannels ? 1 : (channels + maxchannels - 1) / maxchannels;
    }

    pitchstage();

    // Sets rates, channels and pitch. Allocates, and is never called while a block runs: the interleave array
    // takes the largest chunk either oversampling setting can bring, and the shifters' own buffers are grown for
    // every pitch the loop can reach, then emptied again, so that feeding them never allocates.
    void configure (int hostrate, bool oversampling, int channels, int maxchunk, double semitones);

    // Audio thread: the shifters the loop feeds from now on. Switching empties the ones it comes to (they may
    // hold the audio of the last time they ran) and gives them the current pitch.
    void select (bool oversampling);

    // Audio thread: empties every shifter of what it holds (a host's reset), allocating nothing.
    void clear();

    // Audio thread: the new pitch, at once.
    void retune (double semitones);

    // How much later than it enters the shifter a frame of the loop comes out, in host samples, for what enters now.
    double latency() const;

    // True once the shifter gives out what it reads, rather than the silence it starts with.
    bool sounding() const { return quiet[active] == 0 && current().front()->made > 0; }

    // The length of the fades at a start or a bypass change, 5 ms, in frames at the current set's rate.
    int fadelength() const { return fadeframes (active); }

    // Shifts the first m frames of `channels` channels in place.
    void shift (float* const* channels, int numchannels, int m);

    double pitchnow() const noexcept { return tuned[active]; }
    int ratenow() const noexcept { return rates[active]; }
    int groupcount() const noexcept { return (int) current().size(); }

private:
    struct voice
    {
        soundtouch::SoundTouch stretch;
        transposer reader;
        // Frames put into the stretch, taken from it, and given out (silence included), since it was emptied.
        long long fed = 0, received = 0, made = 0;
    };
    using group = std::vector<std::unique_ptr<voice>>;

    // How the stretch cuts at a tempo and rate: segment, overlap and search lengths in frames, and the input it
    // needs before it puts out a batch. The shifter sets the segment and search lengths itself, along the curve the
    // library would choose, so that it knows them.
    struct cutting
    {
        int segmentms = 0, searchms = 0;
        int segment = 0, overlap = 0, search = 0, required = 0;
    };
    static constexpr int overlapms = 8;
    static cutting cuttingfor (double tempo, int rate);

    const group& current() const { return sets[active]; }
    // Gives a set the wanted pitch; false when it had it.
    bool tune (size_t set);
    // Empties a set and starts it over: silence first, then the reading.
    void empty (size_t set);
    // The delay of what enters a set now, from its frames on their way, and more silence first where the reading
    // would otherwise catch up with the stretch.
    void settle (size_t set);
    // Shifts one group, the first `quietframes` frames silent; returns the frames it had nothing to read for.
    int shiftgroup (voice& v, float* const* channels, int count, int m, int quietframes);

    // Index 0 runs at the host rate, 1 at twice the host rate (above 96 kHz both are the host rate, and only the
    // first is used).
    std::array<group, 2> sets;
    std::array<double, 2> tuned {};
    // Input frames the transposer reads per output frame, 2^(semitones / 12), for each set.
    std::array<double, 2> ratios { 1.0, 1.0 };
    std::array<int, 2> rates {};
    size_t active = 0;
    bool twosets = true;
    double wantedpitch = 0.0;

    std::array<cutting, 2> cuts {};
    // Per set: output frames of silence still to come before the reading starts, and the delay of what enters it
    // now, in frames at its own rate.
    std::array<int, 2> quiet {};
    std::array<double, 2> lag {};
    // Per set: frames of the fade in after silence still to come; the fade lasts 5 ms.
    std::array<int, 2> rampin {};
    int fadeframes (size_t set) const;
    int host = 44100;

    std::vector<float> interleavebuffer;
    int shiftedchannels = 0;
};
