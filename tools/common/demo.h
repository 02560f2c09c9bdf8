#pragma once

#include "audiosource.h"
#include "renderoptions.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>

// The built-in demo phrase: a few plucked notes and a drum hit, about eight seconds of stereo, made here so the
// demo needs no sample file.
juce::AudioBuffer<float> demophrase (double rate);

// A plucked string added into `out` from `at` seconds (2.5 s long): a burst of `noise` circulating in a short
// delay whose average loses the highs on each trip. `pan` runs from -1 (left) to 1 (right).
void stringpluck (juce::AudioBuffer<float>& out, double rate, double at, double hz, float level, float pan,
                  juce::Random& noise);

// A setting that shows the repeats evolving: each climbs a fifth, darkens and roughens a little, and the two
// sides answer each other.
extern const char* const demosetting[][2];
extern const int demosettingcount;

// What a renderer runs through the plug-in: the input file, or the demo phrase at the asked rate. A file whose
// header claims more than it holds is read for what it holds, and `warning` says so.
std::unique_ptr<audiosource> renderinput (const renderoptions& options, juce::String& error, juce::String& warning);
