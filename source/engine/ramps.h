#pragma once

#include "state/parameterrows.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

using linearramp = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

// The engine's ramps: one per row towards its newest value, and the hold ramp with the hold state it runs from.
// Threads: the audio thread's (and the preparing thread's, which never overlaps a block).
struct parameterramps
{
    std::array<linearramp, presetvaluecount> rows;
    linearramp hold;
    float holdvalue = 0.0f;
};
