#pragma once

#include "engine/ramps.h"

#include <array>
#include <vector>

// Three controls a delay musician reaches for first, each 0 to 1 and ramped like the rows, each off at 0:
// - duck: the echoes step back while the dry input plays and come up in the gaps; a level follower on the dry
//   input (every channel) lowers the wet signal at the output, the loop untouched;
// - low cut: a highpass in the loop beside the lowpass (20 Hz at the bottom of its travel to 1 kHz at the top,
//   on a log scale), so each repeat gets thinner as the lowpass makes it darker;
// - bounce: cross-feed in the loop: at 1 each pass swaps the sides of every channel pair, so a source on one side
//   comes back on alternating sides; in between it blends them (never louder than it was).
// Threads: the audio thread's; `prepare` on the thread preparing the engine, never during a block.
class toolkitstage
{
public:
    enum control
    {
        duck = 0,
        lowcut,
        bounce,
        count
    };

    // Sized for the layout; the ramps land on their targets.
    void prepare (int rate, int channels, int maxchunk);
    // The filter and the follower emptied.
    void reset();
    // A control's new value: its ramp glides there, or with `atonce` lands on it.
    void settarget (int which, float value, bool atonce);
    float target (int which) const noexcept { return ramps[(size_t) which].getTargetValue(); }

    // The low cut and the bounce on n samples of the loop at the host rate, in place.
    void loop (float* const* signal, int n);
    // The ducking gain for each of the chunk's n samples from the dry input (`dry[ch] + start`), or null where
    // ducking is off throughout the chunk (every gain 1).
    const double* duckgains (const float* const* dry, int start, int n);

    // The low cut's corner in Hz for a knob value above 0.
    static double cutoffhertz (double knob);

private:
    void setcoefficient (float knob);
    // The low cut over n samples of one channel, a sample at a time, with coefficient c.
    void onepole (float* x, int n, size_t ch, double c);
    // The ducking gain for the follower's level now at a ducking depth (the knob).
    double duckgain (double depth) const;
    // A ramp's n values into `out`; false (and `out` untouched) when it rests at 0 throughout.
    bool values (int which, int n, std::vector<float>& out);

    int samplerate = 44100;
    int channelcount = 0;
    std::array<linearramp, count> ramps;
    std::vector<float> knob, amount, duckknob;
    std::vector<double> gains;
    // The low cut's memory per channel (its last input and output), and the knob its coefficient was worked out for.
    std::vector<double> lastin, lastout;
    float coefficientknob = -1.0f;
    double coefficient = 0.0;
    // The dry level's follower (mean square, every channel's largest), stepping once every `stride` samples, and
    // its attack and release factors for a step.
    static constexpr int stride = 32;
    double level = 0.0, strideattack = 0.0, striderelease = 0.0;
};
