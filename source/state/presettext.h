#pragma once

#include "state/parameterrows.h"

#include <juce_core/juce_core.h>

#include <array>

// A preset text: the state version, then the twelve values in row order, each ending at the separator.
// Threads: pure (any thread).
namespace presettext
{
// The twelve values of `text`, or false with the failure's description (the standard conversions' own text, which
// may be empty) when a field is missing or not a number.
bool read (const juce::String& text, char separator, std::array<float, presetvaluecount>& values, juce::String& failure);

// The text of `values`, each written exactly, so that reading it gives the same floats.
juce::String write (const std::array<float, presetvaluecount>& values, char separator, int version);
} // namespace presettext
