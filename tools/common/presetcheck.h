#pragma once

#include "processor/processor.h"

// What keeps the processor from taking a preset text, in words a user can act on (which number, and what is wrong
// with it); empty when it takes the text.
juce::String presetproblem (TWNDLAudioProcessor& processor, const juce::String& text);
