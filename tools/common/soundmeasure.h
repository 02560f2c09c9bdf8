#pragma once

#include "state/sounds.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

// What a designed sound does, measured as a sound designer would: renders of a few plain inputs, mono on both
// sides, at 48 kHz and a given tempo, and figures a description can be checked against.
namespace soundmeasure
{
constexpr double rate = 48000.0;
constexpr double chordseconds = 2.0;

// A plucked 440 Hz tone at -6 dBFS (a millisecond's attack, dying away over a few tenths of a second).
juce::AudioBuffer<float> pluck();
// Four notes of a C major chord together for two seconds, at -6 dBFS.
juce::AudioBuffer<float> chord();

// The attacks heard in one channel: sample positions where the level jumps well above what it was just before.
std::vector<int> onsets (const float* samples, int count, float threshold);

struct measures
{
    // The wet signal's echoes of the pluck, in ms after the pluck, per side (empty: none heard in 8 s).
    std::vector<double> left, right;
    double pitch = 0.0;       // semitones of the first echo against the pluck (0 when it cannot be told)
    double ringing = 0.0;     // dB of the wet signal's last second, 8 s after the pluck, against the pluck's own
    double rise = 0.0;        // ms from the first echo's start to its loudest moment in that echo
    double correlation = 1.0; // of the wet signal's two sides, on the chord
    double tail = 0.0;        // s after the chord until the output stays 60 dB under its peak (the render's end: endless)
    double late = 0.0;        // dB the tail's last 4 s lie under (or over) its first 4 s
    double infrasound = 0.0;  // share of the tail's energy below 20 Hz
    double peak = 0.0;        // dBFS at the sound's own mix, on the demo phrase
    double held = 0.0;        // dB the level moves from the first 4 s after Hold is switched on to 8 s later
};

constexpr double longest = 40.0; // seconds of tail rendered: a tail this long counts as endless

measures measure (const sound& s, double bpm = 120.0);
} // namespace soundmeasure
