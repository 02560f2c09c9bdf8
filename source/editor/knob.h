#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

// One round control on the editor. `value` follows the parameter from whichever thread changes it, and `offset` is
// written by the render pass and read by the hit test, so both are atomic; the rest is fixed once the table is built.
struct knob
{
    float x = 0.0f;          // left edge of the knob's square, fraction of the design width
    float y = 0.0f;          // bottom edge, fraction of the design height, from the top
    float size = 0.0f;       // side of the square, fraction of the design height
    float thickness = 0.1f;  // rim
    float lineheight = 0.63f; // pointer length
    float key = 0.0f;        // the knob's region in the background map
    std::atomic<float> offset { 0.0f }; // bounce, fraction of the design height
    int paramindex = -1;     // host index (= preset row) of the parameter; -1 for none
    juce::String id, name, description;
    std::atomic<float> value { 0.5f }; // normalized position
    float rangemin = 0.0f, rangemax = 1.0f;
    float resetvalue = 0.0f; // normalized default
};
