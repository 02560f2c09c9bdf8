#pragma once

#include <soundtouch/SoundTouch.h>

#include <atomic>
#include <vector>

// The pitch shifter of the feedback loop. It consumes and delivers frames in batches, so whenever it has fewer
// frames ready than it was given, the rest of the chunk passes unshifted.
//
// The shifter allocates memory whenever its pitch or rate changes, which the audio thread must never do while it
// plays. So in real time those changes are made by a service thread (shifterservice), which takes the shifter
// only while no block holds it; the audio thread takes it at the start of each block and skips it for a block in
// the rare case that the service thread is busy with it. Offline the changes are made at once, where they are
// asked for, so an offline render never depends on timing.
class pitchstage
{
public:
    // The shifter's multichannel filter takes at most fifteen interleaved channels (it stops the program at
    // sixteen); further channels pass it unshifted.
    static constexpr int maxchannels = 15;
    static constexpr bool shifts (int channel) noexcept { return channel < maxchannels; }

    pitchstage();
    ~pitchstage();

    // The rate the shifter runs at: the host rate doubled while oversampling up to 96 kHz, else the host rate
    // (at most 192 kHz).
    static int runrate (int hostrate, bool oversampling);

    // Sets rate, channels and pitch at once. Allocates, and is never called while a block runs: the interleave
    // array takes the largest chunk either oversampling setting can bring, and the shifter's own buffers are
    // grown for every rate and pitch the loop can reach, then emptied again, so that feeding it never allocates.
    void configure (int hostrate, bool oversampling, int channels, int maxchunk, double semitones);

    // Audio thread, first thing in a block: takes the shifter for the block. False while the service thread is
    // changing it; the block then leaves the shifter alone.
    bool acquire() noexcept;
    void release() noexcept;
    bool held() const noexcept { return holding; }

    // Audio thread. `now` makes the change at once (offline); otherwise the service thread makes it soon.
    void retune (double semitones, bool now);
    void setrate (int rate, bool now);

    // The shifter may only be fed at the rate it is set for.
    bool usable() const noexcept { return holding && tunedrate == wantedrate.load (std::memory_order_relaxed); }

    // Input frames the shifter consumes per batch: the engine's estimate of its latency, in host samples.
    double latency() { return (double) pitchshifter.getSetting (SETTING_NOMINAL_INPUT_SEQUENCE); }

    // Shifts the first m frames of `channels` channels in place.
    void shift (float* const* channels, int numchannels, int m);

    // Service thread: makes the changes asked for, if the shifter is free.
    void service();

    double pitchnow() const noexcept { return tunedpitch; }
    bool waiting() const noexcept { return pending.load (std::memory_order_acquire); }

private:
    enum owners : int
    {
        nobody,
        audio,
        servicethread
    };

    void change (bool now, bool moved);
    void apply();

    soundtouch::SoundTouch pitchshifter;
    std::vector<float> interleavebuffer;
    int shiftedchannels = 0;

    std::atomic<int> owner { nobody };
    bool holding = false;

    std::atomic<double> wantedpitch { 0.0 };
    std::atomic<int> wantedrate { 0 };
    std::atomic<bool> pending { false };

    // What the shifter is set to; touched only by whoever holds it.
    double tunedpitch = 0.0;
    int tunedrate = 0;
};
