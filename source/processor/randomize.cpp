/*
 * Draws a random setting and sends each row that has a value to its host parameter, skipping the
 * rows without one.
 */
#include "processor/processor.h"

#include "state/randomize.h"

// Dry/wet, hold and oversampling stay as they are.
void TWNDLAudioProcessor::randomize()
{
    if (! engineready)
        return;
    const auto setting = ::randomize (rng);
    for (int r = 0; r < presetvaluecount; ++r)
        if (const auto value = setting[(size_t) r])
            setnormalized (r, *value);
}

void TWNDLAudioProcessor::setnormalized (int index, float normalized)
{
    auto* parameter = parameterobjects[(size_t) index];
    const float n = juce::jlimit (0.0f, 1.0f, normalized);
    // `setValue` alone tells no listener, so the message follows with the same clamped value.
    parameter->setValue (n);
    parameter->sendValueChangedMessageToListeners (n);
}
