#pragma once

#include "engine/phasor.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

// The loop's 2x oversampler: half-band polyphase allpass filters up and down, then a first-order allpass
// (Thiran) delay that rounds the whole latency to a whole number of samples. The filters are JUCE's own design,
// with the coefficients and the latency of its maximum-quality 2x oversampler, so the output is the same to float
// rounding; the difference is speed. JUCE runs each channel through its float cascades on its own; here two
// channels share every instruction (so odd channel counts carry one silent lane), the direct and the delayed paths
// of the pair run side by side where the processor has four doubles to a register, and the fractional delay is
// folded into the down filter's loop.
// Threads: the audio thread's; sizing (prepare, configure, resize) on the thread preparing the engine, never
// during a block.
class halfbandoversampler
{
public:
    // Designs the filters and sizes the buffers for up to `maxsamples` host samples per call. Allocates: not on
    // the audio thread.
    void prepare (int channels, int maxsamples);

    // Silences every filter memory and the work buffers.
    void reset() noexcept;

    // First-order stages that can ride along in the filters' loops, so that their recursions overlap the
    // filters' instead of following them: the loop's DC blocker on every work sample on the way up, and its
    // lowpass on every host sample on the way down. The memories, one per channel, stay the caller's; the
    // arithmetic is the stages' own (`conditioning::channel::blockpair`, `lowpass::filterpair`), so running them
    // here or after gives the same samples.
    struct dcblocker
    {
        double coefficient;
        double* lastinput;
        double* lastoutput;
    };
    struct lowpassing
    {
        const double* poles; // one per host sample; negative where the lowpass is off
        double* memory;
    };

    // Upsamples n host samples per channel into the work buffer (2n samples per channel), DC-blocked if asked. A
    // phasor given steps once per host sample (while it has room), in the same loop.
    void up (const float* const* input, int n, const dcblocker* dc = nullptr, phasor* turning = nullptr) noexcept;

    // Downsamples the first 2n samples of the work buffer into n host samples per channel, lowpassed if asked.
    void down (float* const* output, int n, const lowpassing* lowpassed = nullptr) noexcept;

    // The work buffer's channels, at twice the rate.
    float* const* work() noexcept { return workpointers.data(); }

    // The whole latency at the host rate, a whole number of samples.
    int latency() const noexcept { return wholelatency; }

private:
    using pair = double __attribute__ ((vector_size (16)));

    std::vector<double> coefficientsup, coefficientsdown;
    int directup = 0, directdown = 0;

    int channelcount = 0;
    int pairs = 0;

    // Filter memories: one pair per stage and channel pair, stages of a pair side by side.
    std::vector<pair> stateup, statedown;
    // Per channel pair: the down filter's delayed-path sample, the fractional delay's last input and output.
    std::vector<pair> delayed, thiranin, thiranout;

    double thiranalpha = 0.0;
    bool thiranon = false;
    int wholelatency = 0;

    juce::AudioBuffer<float> workbuffer;
    std::vector<float*> workpointers;
    // The silent lane of an odd channel count reads zeros and writes into scratch.
    std::vector<float> silence, scratch;
};
