#pragma once

#include <vector>

// One-pole DC blocker per channel. The pole radius follows the rate so that the corner stays near 5 Hz.
class dc_filter
{
public:
    double coefficient = 0.0;
    std::vector<double> lastinput;
    std::vector<double> lastoutput;

    // Keeps the memory when the channel count is unchanged, so a rate change (oversampling on or off) does not
    // click; the engine reset clears it explicitly.
    void init (int samplerate, int channels)
    {
        coefficient = 1.0 + (-31.5 / samplerate);
        if ((int) lastinput.size() != channels || (int) lastoutput.size() != channels)
        {
            lastinput.assign ((size_t) channels, 0.0);
            lastoutput.assign ((size_t) channels, 0.0);
        }
    }

    double filter (double x, int channel)
    {
        const double y = x - lastinput[(size_t) channel] + coefficient * lastoutput[(size_t) channel];
        lastinput[(size_t) channel] = x;
        lastoutput[(size_t) channel] = y;
        return y;
    }
};
