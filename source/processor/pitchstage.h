#pragma once

#include "processor/transposer.h"

#include <soundtouch/SoundTouch.h>

#include <array>
#include <memory>
#include <vector>

// The pitch shifter of the feedback loop: a time-stretch (SoundTouch, tempo only) that changes the length of the
// signal by the pitch factor without changing its pitch, then a band-limited reading of the stretched signal at
// that factor (`transposer`), which brings the length back and moves the pitch. Both work in batches, so whenever
// they have fewer frames ready than they were given, the rest of the chunk passes unshifted.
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

    // The engine's estimate of the shifter's latency, in host samples: the input frames the stretch consumes per
    // batch, and how far ahead of its reading the transposer's kernel looks.
    double latency() const;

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
    };
    using group = std::vector<std::unique_ptr<voice>>;

    const group& current() const { return sets[active]; }
    void tune (size_t set);
    static void empty (group& set);
    void shiftgroup (voice& v, float* const* channels, int count, int m);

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

    std::vector<float> interleavebuffer;
    int shiftedchannels = 0;
};
