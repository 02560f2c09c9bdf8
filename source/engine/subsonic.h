#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

// What a falling pitch pushes below hearing kept out of the loop: each pass an octave or a fifth down moves the
// lowest notes further down, until the repeats are energy that meters show, speakers flap at and nobody hears. A
// second-order highpass at 30 Hz (Butterworth) on the loop, only while the pitch goes down: 20 Hz loses about 8 dB
// a pass, 60 Hz a quarter of a decibel.
// Threads: the audio thread's; sizing (prepare, configure, resize) on the thread preparing the engine, never
// during a block.
class subsonic
{
public:
    static constexpr double cutoff = 30.0;

    void prepare (double rate, int channels)
    {
        const double w = 2.0 * 3.14159265358979323846 * cutoff / rate;
        const double alpha = std::sin (w) / (2.0 * 0.70710678118654752);
        const double a0 = 1.0 + alpha;
        b0 = (1.0 + std::cos (w)) / 2.0 / a0;
        b1 = -(1.0 + std::cos (w)) / a0;
        b2 = b0;
        a1 = -2.0 * std::cos (w) / a0;
        a2 = (1.0 - alpha) / a0;
        state.assign (2 * (size_t) channels, 0.0);
        running = false;
    }

    void clear()
    {
        std::fill (state.begin(), state.end(), 0.0);
    }

    // Off, and forgotten, so the filter starts afresh the next time the pitch goes down.
    void stop()
    {
        if (running)
            clear();
        running = false;
    }

    void run (float* x, int n, int channel)
    {
        running = true;
        double& s1 = state[2 * (size_t) channel];
        double& s2 = state[2 * (size_t) channel + 1];
        for (int k = 0; k < n; ++k)
        {
            const double in = x[k];
            const double y = b0 * in + s1;
            s1 = b1 * in - a1 * y + s2;
            s2 = b2 * in - a2 * y;
            x[k] = (float) y;
        }
    }

private:
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    std::vector<double> state;
    bool running = false;
};
